// picresize-batch: the window's batch on the command line, on the same engine, no window.
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <unistd.h>

#include "cli/batch_preparation.h"
#include "job/picture_extensions.h"
#include "cli/batch_run.h"
#include "cli/dry_run.h"
#include "cli/cli_options.h"
#include "cli/argument_text.h"
#include "cli/json_writer.h"
#include "cli/folder_report.h"
#include "cli/cli_texts.h"
#include "cli/message_language.h"
#include "cli/report_streams.h"
#include "cli/worker_fit.h"
#include "platform/picture_heap.h"
#include "platform/posix_folder_service.h"
#include "platform/stop_signals.h"

namespace {

using namespace picresize;
using namespace picresize::cli;

std::string Utf8(const QString& text) { return text.toStdString(); }

// A refusal before the batch: its line on standard error, and under --json its object on
// standard output, so that a program reading the JSON learns why nothing was done.
int Refuse(ReportStreams& report, const CliTexts& texts, bool json, std::string_view code, const QString& message) {
  if (json) report.Out(RefusalJson(code, RawArgument(message)));
  report.Err(Utf8(ErrorLine(texts.language(), message)));
  return kExitRefused;
}

int Run(int argc, char* argv[], const CliTexts& texts, ReportStreams& report) {
  // Before any thread exists, so that every thread inherits the blocked signals.
  // A hang-up (a closed terminal, a dropped ssh session) and a quit stop the batch as an
  // interrupt and a termination do: cleanly, with the summary.
  StopSignals stopSignals;
  if (const Status blocked = stopSignals.Block({SIGINT, SIGTERM, SIGHUP, SIGQUIT}); !blocked) {
    report.Err(Utf8(ErrorLine(texts.language(), QString::fromStdString(blocked.failure().Text(texts.language())))));
    return kExitRefused;
  }

  const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv, argv + argc), texts);
  if (const auto* exit = std::get_if<CliExit>(&parsed)) {
    if (exit->json && !exit->code.empty()) report.Out(RefusalJson(exit->code, RawArgument(exit->message)));
    report.Out(Utf8(exit->out));
    report.Err(Utf8(exit->err));
    return exit->status;
  }
  const CliOptions& options = std::get<CliOptions>(parsed);

  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(kProgramName);
  ReusePictureHeap();

  // Until the batch starts nothing is written, so the stop signals may end the program at
  // once, even in the middle of the walk of a large tree.
  stopSignals.AllowOnThisThread(true);
  PosixFolderService folders;
  std::vector<job::UnreadableFolder> unreadableFolders;
  std::size_t otherPictureNames = 0;
  Preparation prepared = PrepareBatch(options, folders, unreadableFolders, texts, otherPictureNames);
  stopSignals.AllowOnThisThread(false);
  if (otherPictureNames > 0 && !options.quiet) {
    // One line, whatever follows: a folder of .jpeg or .heic files otherwise reads as empty.
    report.Err(Utf8(ErrorLine(texts.language(),
                              texts(QT_TRANSLATE_NOOP("picresize-batch",
                                                      "%1 files of other picture types left out (--ext=LIST "
                                                      "lists them, such as --ext=%2)"))
                                  .arg(otherPictureNames)
                                  .arg(QString::fromUtf8(job::ReadableExtensions().data(),
                                                         static_cast<qsizetype>(job::ReadableExtensions().size()))))));
  }
  const bool told = ReportUnreadableFolders(unreadableFolders, options.json, options.quiet, texts.language(), report);
  if (const auto* refusal = std::get_if<Refusal>(&prepared)) {
    return Refuse(report, texts, options.json, refusal->code, refusal->message);
  }
  // A report lost already could not account for the batch: none is started.
  if (!told) return kExitSomeFailed;

  if (options.dryRun) {
    return ReportDryRun(std::get<PreparedBatch>(prepared), options.json, options.quiet, texts, report);
  }

  RunDisplay display;
  display.json = options.json;
  display.skipExisting = options.skipExisting;
  display.quality = options.save.maxBytes != 0;
  display.quiet = options.quiet;
  display.progress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
  display.workers = FitAskedWorkers(options.jobs, options.json, options.quiet, texts, report, ReadProcessShare());
  BatchRun run(std::move(std::get<PreparedBatch>(prepared)), display, texts, report,
               [](int status) { QCoreApplication::exit(status); });
  stopSignals.Watch([&run](int) { run.Stop(); });
  if (const Status started = run.Start(); !started) {
    return Refuse(report, texts, options.json, started.failure().code(),
                  QString::fromStdString(started.failure().Text(texts.language())));
  }
  return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  // A reader that has gone away shows as EPIPE on the write, a lost report, not as death.
  std::signal(SIGPIPE, SIG_IGN);
  // A write over RLIMIT_FSIZE (ulimit -f) then fails with EFBIG, and only that picture
  // fails, instead of the whole batch dying.
  std::signal(SIGXFSZ, SIG_IGN);
  TakeClosedStandardDescriptors();
  // The messages follow the locale; the window's never do.
  const Language language = EnvironmentLanguage();
  const CliTexts texts(language);
  ReportStreams report(stdout, stderr, language);
  const int status = Run(argc, argv, texts, report);
  // After the run and its threads are gone, as GNU's close_stdout: a report that did not
  // reach its streams whole fails the run, help and version too; a refusal stays one.
  if (!report.Close() && status != kExitRefused) return kExitSomeFailed;
  return status;
}
