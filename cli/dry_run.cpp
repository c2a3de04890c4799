/*
 * Asks the output planner what a run would do with each entry of the share and tells it, one line
 * an entry, then sums up. The lambda does the work for one index: it builds the record line a real
 * run would want, has PlanOutput judge it against the batch's record, counts the action and prints
 * it as JSON or text. The counts and the state of the report together decide the exit status.
 */
#include "cli/dry_run.h"

#include <string>

#include "cli/cli_options.h"
#include "cli/json_writer.h"
#include "cli/shell_quote.h"
#include "job/output_plan.h"
#include "job/output_record.h"

namespace picresize::cli {

int ReportDryRun(const PreparedBatch& batch, bool json, bool quiet, const CliTexts& texts, ReportStreams& report) {
  const job::BatchJob& job = batch.job;
  const std::string settings = job::RecordedSettings(job);
  const job::PlanRules rules{job.skipExisting, job.overwrite, job.save.picType};
  PlanSummaryRecord summary;
  // The whole list, even when a share is planned, so the four counts may add up to less than this.
  summary.listed = job.paths.size();
  const auto plan = [&](std::size_t index) {
    const std::string& output = job.outputs.at(index);
    job::RecordLine wanted;
    wanted.source = job::RecordedSourcePath(job.paths[index]);
    // A source whose stamp cannot be had gets a default stamp, so its entry is still planned and
    // reported.
    wanted.sourceStamp = job::StampOf(job.paths[index], true).value_or(job::FileStamp{});
    wanted.settings = settings;
    // The third argument is the bare file name: "/out/a.jpg" gives "a.jpg". Without a slash rfind
    // gives npos, npos + 1 wraps to 0 and the whole text is taken.
    const job::OutputPlan planned =
        job::PlanOutput(*job.record, output, output.substr(output.rfind('/') + 1), wanted, rules);
    QString word;
    PlannedRecord line{index, job.paths[index], output, {}, {}, {}};
    switch (planned.action) {
      case job::OutputAction::kWrite:
        ++summary.write;
        line.action = "write";
        word = texts(QT_TRANSLATE_NOOP("picresize-batch", "write"));
        break;
      case job::OutputAction::kReplace:
        ++summary.replace;
        line.action = "replace";
        word = texts(QT_TRANSLATE_NOOP("picresize-batch", "replace"));
        break;
      case job::OutputAction::kSkip:
        ++summary.skip;
        line.action = "skip";
        word = texts(QT_TRANSLATE_NOOP("picresize-batch", "skip"));
        break;
      case job::OutputAction::kRefuse: {
        ++summary.refuse;
        line.action = "refuse";
        word = texts(QT_TRANSLATE_NOOP("picresize-batch", "leave"));
        // Only this case sets a code, and PlannedJson derives "ok" from the code being empty.
        const Failure reason(FailureKind::kNotWrittenByUs, output);
        line.reason = reason.Text(texts.language());
        line.code = reason.code();
        break;
      }
    }
    if (json) {
      report.Out(PlannedJson(line));
      return;
    }
    const std::string colon = texts.chinese() ? "：" : ": ";
    report.Out(word.toStdString() + colon + ShellQuoted(line.source) + " -> " + ShellQuoted(output) + "\n");
  };
  // Tested before the share, because an empty share stands for the whole list below: a batch with
  // nothing to do would otherwise have every entry planned.
  if (!batch.nothingToDo) {
    if (job.share.empty()) {
      for (std::size_t i = 0; i < job.paths.size() && !report.lost(); ++i) plan(i);
    } else {
      for (const std::size_t i : job.share) {
        if (report.lost()) break;
        plan(i);
      }
    }
  }
  // Not bound to quiet, which silences only the text summary; with JSON and no quiet both
  // summaries are given.
  if (json) report.Out(PlanSummaryJson(summary));
  if (!quiet) {
    const QString line =
        texts(QT_TRANSLATE_NOOP("picresize-batch",
                                "Dry run, nothing written: %1 to write, %2 to replace, %3 to skip, %4 left alone "
                                "(not written by picresize-batch)"))
            .arg(summary.write)
            .arg(summary.replace)
            .arg(summary.skip)
            .arg(summary.refuse);
    report.Err((line + u'\n').toStdString());
  }
  return report.lost() || summary.refuse > 0 ? kExitSomeFailed : kExitDone;
}

}  // namespace picresize::cli
