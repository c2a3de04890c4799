#include "cli/batch_run.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <optional>
#include <utility>

#include "cli/cli_options.h"
#include "cli/json_writer.h"
#include "cli/progress_bar.h"
#include "cli/shell_quote.h"
#include "job/output_record.h"

namespace picresize::cli {
namespace {

// The window's status line is redrawn at this pace too.
constexpr int kProgressIntervalMs = 100;
constexpr int kDefaultColumns = 80;

int TerminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

}  // namespace

BatchRun::BatchRun(PreparedBatch batch, RunDisplay display, const CliTexts& texts, ReportStreams& report,
                   std::function<void(int status)> onEnd)
    : display_(display), texts_(texts), report_(report), onEnd_(std::move(onEnd)), listed_(batch.job.paths.size()) {
  handled_ = batch.nothingToDo ? 0 : batch.job.share.empty() ? batch.job.paths.size() : batch.job.share.size();
  unreadableFolders_ = batch.unreadableFolders;
  record_ = batch.job.record;
  if (!batch.nothingToDo) {
    engine_ = std::make_unique<job::BatchEngine>(
        std::move(batch.job), display_.workers,
        [this](std::size_t index, const job::EntryResult& result) { OnCommit(index, result); },
        [this] { OnFinish(); });
  }
  progressTimer_.setInterval(kProgressIntervalMs);
  QObject::connect(&progressTimer_, &QTimer::timeout, [this] { DrawProgress(); });
}

BatchRun::~BatchRun() {
  // The engine goes first: its workers may still be finishing a stopped batch.
  engine_.reset();
}

Status BatchRun::Start() {
  clock_.start();
  if (display_.progress) {
    // From the event loop, where a lost report can end the run.
    QTimer::singleShot(0, [this] {
      if (!ended_) DrawProgress();
    });
    progressTimer_.start();
  }
  if (!engine_) {
    // A shard without an entry: done at once, reported from the event loop like any end.
    QTimer::singleShot(0, [this] { OnFinish(); });
    return {};
  }
  return engine_->Start();
}

void BatchRun::Stop() {
  if (ended_) return;
  if (engine_) engine_->Stop();
  End(true);
}

void BatchRun::OnCommit(std::size_t index, const job::EntryResult& result) {
  if (ended_) return;
  if (result.skipped) {
    ++skipped_;
  } else if (result.ok) {
    ++done_;
  } else if (result.stopped) {
    ++givenUp_;
  } else {
    ++failed_;
  }
  const std::string& source = engine_->SourcePaths().at(index);
  const Failure& reason = result.reason;
  if (display_.json) {
    // Only a done entry has its output: written, or found whole and kept; a failed one
    // leaves nothing under its name.
    std::optional<std::string> output;
    if (result.ok) output = engine_->OutputPaths().at(index);
    const bool searched = display_.quality && result.ok && !result.skipped;
    report_.Out(EntryJson({index, source, std::move(output), result.ok, reason.Text(texts_.language()), result.stopped,
                           result.size.width, result.size.height, result.skipped, reason.code(),
                           searched ? result.saved.quality : -1, searched ? result.saved.encodes : 0}));
  }
  if (!display_.quiet && (!result.ok || !reason.none())) {
    ClearProgress();
    // One line per entry, whatever the names hold: they are quoted where they would break it.
    // Bytes, not QString: a name that is not UTF-8 goes out as it is.
    const std::string colon = texts_.chinese() ? "：" : ": ";
    std::string line = kProgramName.toStdString() + colon + ShellQuoted(source) + colon;
    if (result.ok) line += texts_(QT_TRANSLATE_NOOP("picresize-batch", "warning: ")).toStdString();
    line.append(reason.TextWith(texts_.language(), ShellQuoted(reason.detail))).append("\n");
    report_.Err(line);
  }
  CheckReport();
}

void BatchRun::CheckReport() {
  if (!report_.lost() || ended_) return;
  if (engine_) engine_->Stop();
  End(true);
}

void BatchRun::OnFinish() { End(false); }

void BatchRun::End(bool stopped) {
  if (ended_) return;
  ended_ = true;
  progressTimer_.stop();
  if (display_.progress) {
    DrawProgress();
    report_.Err("\n");
    progressShown_ = false;
  }
  // A record whose lines the system could not keep: the next run would not know these
  // outputs as its own. Told as a line of its own, and the run is not all done.
  bool recordLost = false;
  if (record_) {
    if (const Status flushed = record_->Flush(); !flushed) {
      recordLost = true;
      ClearProgress();
      report_.Err(ErrorLine(texts_.language(), QString::fromStdString(flushed.failure().Text(texts_.language())))
                      .toStdString());
    }
  }
  const std::size_t committed = done_ + failed_;
  if (display_.json) {
    report_.Out(SummaryJson({listed_, committed + skipped_, done_, failed_, stopped, givenUp_, unreadableFolders_, skipped_}));
  }
  if (!display_.quiet) {
    QString line = stopped ? texts_(QT_TRANSLATE_NOOP("picresize-batch", "Processing stopped! "))
                           : texts_(QT_TRANSLATE_NOOP("picresize-batch", "Processing finished! "));
    line += texts_(QT_TRANSLATE_NOOP("picresize-batch", "%1 pictures processed, failed: %2"))
                .arg(committed)
                .arg(failed_);
    if (display_.skipExisting) {
      line += texts_(QT_TRANSLATE_NOOP("picresize-batch", ", skipped as already there: %1")).arg(skipped_);
    }
    if (unreadableFolders_ > 0) {
      line += texts_(QT_TRANSLATE_NOOP("picresize-batch", ", folders that could not be read: %1")).arg(unreadableFolders_);
    }
    report_.Err((line + u'\n').toStdString());
  }
  // A run whose report was lost, before or in its summary, cannot be accounted for; one whose
  // sub folders could not all be read never listed their pictures: neither is all done.
  const int status = report_.lost()                          ? kExitSomeFailed
                     : stopped                                ? kExitStopped
                     : failed_ > 0 || unreadableFolders_ > 0 || recordLost ? kExitSomeFailed
                                                              : kExitDone;
  if (onEnd_) onEnd_(status);
}

void BatchRun::DrawProgress() {
  const double elapsed = static_cast<double>(clock_.elapsed()) / 1000.0;
  const int columns = TerminalColumns();
  // Appended, not "\r" + ...: GCC 12 at -O3 reports a false -Wrestrict on that chain.
  std::string line = "\r";
  line.append(ProgressLine(done_ + failed_ + skipped_, handled_, elapsed, columns, texts_)).append("\x1b[K");
  report_.Err(line);
  progressShown_ = true;
  CheckReport();
}

void BatchRun::ClearProgress() {
  if (!progressShown_) return;
  report_.Err("\r\x1b[K");
  progressShown_ = false;
}

}  // namespace picresize::cli
