/*
 * Caps the requested worker count at the process's limit and sends one message about any reduction
 * to the report streams.
 */
#include "cli/worker_fit.h"

#include <algorithm>

#include "cli/cli_options.h"
#include "cli/json_writer.h"
#include "job/machine_fit.h"

namespace picresize::cli {

unsigned FitAskedWorkers(unsigned asked, bool json, bool quiet, const CliTexts& texts, ReportStreams& report,
                         const ProcessShare& share) {
  // Zero skips the limit query and returns below unreported; 15 asked with a limit of 7 gives 7.
  const unsigned run = asked == 0 ? 0 : std::min(asked, job::FitWorkerLimit(share));
  if (run == asked) return run;
  const QString message =
      texts(QT_TRANSLATE_NOOP("picresize-batch", "-j %1: %2 workers fit under this process's memory limits; running %2"))
          .arg(asked)
          .arg(run);
  // Unchecked here: `report` remembers a failed write in lost(), and Err() then writes nothing.
  if (json) report.Out(WorkersJson(run, asked, "memory-limit", message.toStdString()));
  if (!quiet) report.Err(ErrorLine(texts.language(), message).toStdString());
  return run;
}

}  // namespace picresize::cli
