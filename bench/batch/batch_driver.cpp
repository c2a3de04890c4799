// batch_driver: one batch without a window, through exactly the code the window runs: the
// destination check, the batch engine, and the commit of each entry into the picture list
// and the job state on the event loop's thread.
//
//   batch_driver SOURCE DEST W H [WORKERS [BUDGET_MIB]]
//
// SOURCE is a folder (its own pictures are listed, as discovery lists them) or a text file
// with one picture path per line. WORKERS 0 or absent: one per core. BUDGET_MIB 0 or
// absent: the default memory budget. Prints the summary and "pictures=N failed=F seconds=S
// per_second=R workers=K budget_mib=B reserved_peak_mib=P"; the time runs from the start of
// the batch to its last commit.
#include <sys/stat.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/picture_heap.h"
#include "job/batch_commit.h"
#include "job/batch_engine.h"
#include "job/destination_check.h"
#include "job/discovery.h"
#include "job/picture_list.h"
#include "job/process_state.h"
#include "platform/posix_folder_service.h"

using namespace picresize;

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: batch_driver SOURCE DEST W H [WORKERS [BUDGET_MIB]]\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  ReusePictureHeap();
  const std::string source = argv[1];
  const std::string dest = argv[2];
  const double W = std::atof(argv[3]);
  const auto H = static_cast<std::int32_t>(std::atoi(argv[4]));
  const unsigned workers = argc > 5 ? static_cast<unsigned>(std::atoi(argv[5])) : 0U;
  const std::uint64_t budgetMiB = argc > 6 ? std::strtoull(argv[6], nullptr, 10) : 0U;

  PosixFolderService folders;
  std::vector<std::string> paths;
  std::string sourceFolder;
  if (IsFolder(source)) {
    Result<job::DiscoveredPictures> found = job::DetectPictureFiles(folders, source, false);
    if (!found) {
      std::fprintf(stderr, "%s\n", found.failure().Text(picresize::Language::kChinese).c_str());
      return 1;
    }
    paths = std::move(found).value().pictures;
    sourceFolder = source;
  } else {
    std::ifstream list(source);
    for (std::string line; std::getline(list, line);) {
      if (!line.empty()) paths.push_back(line);
    }
  }

  if (const auto refusal = job::CheckDestination(folders, dest, sourceFolder, paths)) {
    std::fprintf(stderr, "%s\n", refusal->reason.Text(picresize::Language::kEnglish).c_str());
    return 1;
  }

  job::PictureList list;
  list.SetPaths(paths);
  job::ProcessState state;
  state.intPictureCount = static_cast<std::int32_t>(list.size());

  const auto start = std::chrono::steady_clock::now();
  double seconds = 0;
  job::BeginBatch(state);
  job::BatchJob job{paths, dest, W, H};
  job.memoryBudget = budgetMiB << 20;
  job::BatchEngine engine(
      std::move(job), workers,
      [&](std::size_t index, const job::EntryResult& r) { list.SetText(index, job::CommitBatchEntry(state, index, list.at(index).text(), r.ok)); },
      [&] {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        QCoreApplication::quit();
      });
  if (const Status started = engine.Start(); !started) {
    std::fprintf(stderr, "%s\n", started.failure().Text(picresize::Language::kChinese).c_str());
    return 1;
  }
  QCoreApplication::exec();

  constexpr double kMiB = 1 << 20;
  std::printf("pictures=%d failed=%d seconds=%.3f per_second=%.1f workers=%u budget_mib=%.0f reserved_peak_mib=%.0f\n",
              state.intProcessedCount, state.intErrorCount, seconds,
              seconds > 0 ? state.intProcessedCount / seconds : 0.0, engine.Workers(),
              static_cast<double>(engine.Memory().LimitBytes()) / kMiB,
              static_cast<double>(engine.Memory().Snapshot().peakBytes) / kMiB);
  return state.intErrorCount == 0 ? 0 : 1;
}
