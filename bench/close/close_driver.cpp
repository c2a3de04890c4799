// close_driver: a batch without a window that is stopped part way, as closing the window
// stops it: the engine's Stop() on the event loop's thread, then the program ends.
//
//   close_driver SOURCE DEST W H WORKERS STOP_MS
//
// SOURCE is a folder (its own pictures, as discovery lists them). STOP_MS after the start
// the batch is stopped. Prints "stop_at_ns=T" (steady clock, flushed before the stop, so that
// a caller can time the stop to the process's end) and, at the end, how long Stop() itself
// took and how many entries had been committed.
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "job/batch_engine.h"
#include "job/discovery.h"
#include "platform/picture_heap.h"
#include "platform/posix_folder_service.h"

using namespace picresize;

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: close_driver SOURCE DEST W H WORKERS STOP_MS\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  picresize::ReusePictureHeap();
  const std::string source = argv[1];
  const std::string dest = argv[2];
  const double W = std::atof(argv[3]);
  const auto H = static_cast<std::int32_t>(std::atoi(argv[4]));
  const auto workers = static_cast<unsigned>(std::atoi(argv[5]));
  const int stopMs = std::atoi(argv[6]);

  PosixFolderService folders;
  Result<job::DiscoveredPictures> found = job::DetectPictureFiles(folders, source, false);
  if (!found) {
    std::fprintf(stderr, "%s\n", found.failure().Text(picresize::Language::kChinese).c_str());
    return 1;
  }

  std::size_t commits = 0;
  bool finished = false;
  job::BatchEngine engine(
      job::BatchJob{std::move(found).value().pictures, dest, W, H}, workers, [&](std::size_t, const job::EntryResult&) { ++commits; },
      [&] {
        finished = true;
        QCoreApplication::quit();
      });
  if (const Status started = engine.Start(); !started) {
    std::fprintf(stderr, "%s\n", started.failure().Text(picresize::Language::kChinese).c_str());
    return 1;
  }
  double stopSeconds = 0;
  QTimer::singleShot(stopMs, [&] {
    const auto at = std::chrono::steady_clock::now();
    std::printf("stop_at_ns=%lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count()));
    std::fflush(stdout);
    engine.Stop();
    stopSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - at).count();
    QCoreApplication::quit();
  });
  QCoreApplication::exec();
  std::printf("stop_ms=%.1f commits=%zu finished=%d\n", stopSeconds * 1000, commits, finished ? 1 : 0);
  return 0;
}
