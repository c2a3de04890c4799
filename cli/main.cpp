// picresize-batch: the window's batch on the command line, on the same engine, no window.
#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <unistd.h>

#include "cli/batch_preparation.h"
#include "cli/batch_run.h"
#include "cli/cli_options.h"
#include "cli/stop_signals.h"
#include "imaging/decode/image_readers.h"
#include "platform/picture_heap.h"
#include "platform/posix_folder_service.h"

namespace {

using namespace picresize;
using namespace picresize::cli;

void Print(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before any thread exists, so that every thread inherits the blocked signals.
  StopSignals stopSignals;
  if (const Status blocked = stopSignals.Block(); !blocked) {
    Print(stderr, ErrorLine(QString::fromStdString(blocked.failure().description)));
    return kExitRefused;
  }

  const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv, argv + argc));
  if (const auto* exit = std::get_if<CliExit>(&parsed)) {
    Print(stdout, exit->out);
    Print(stderr, exit->err);
    return exit->status;
  }
  const CliOptions& options = std::get<CliOptions>(parsed);

  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(kProgramName);
  imaging::ConfigureImageReaders();
  ReusePictureHeap();

  // Until the batch starts nothing is written, so the two signals may end the program at
  // once, even in the middle of the walk of a large tree.
  stopSignals.AllowOnThisThread(true);
  PosixFolderService folders;
  Preparation prepared = PrepareBatch(options, folders);
  stopSignals.AllowOnThisThread(false);
  if (const auto* refusal = std::get_if<QString>(&prepared)) {
    Print(stderr, ErrorLine(*refusal));
    return kExitRefused;
  }

  RunDisplay display;
  display.json = options.json;
  display.quiet = options.quiet;
  display.progress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
  display.workers = options.jobs;
  BatchRun run(std::move(std::get<PreparedBatch>(prepared)), display, stdout, stderr,
               [](int status) { QCoreApplication::exit(status); });
  stopSignals.Watch([&run](int) { run.Stop(); });
  if (const Status started = run.Start(); !started) {
    Print(stderr, ErrorLine(QString::fromStdString(started.failure().description)));
    return kExitRefused;
  }
  return QCoreApplication::exec();
}
