// --dry-run: what a run would do with each output, told without writing anything.
//
// For each entry of the run's share, in list order, its plan from SAVE_FOLDER's record
// (job/output_plan.h): a line on standard output, "write", "replace", "skip" or "leave"
// (a file that picresize-batch did not write, with the reason the run would give), its
// source and its output; with --json one object a line (PlannedJson). Then a summary on
// standard error unless quiet (the JSON summary with --json). No picture is read, no file
// made, no temporary removed. Status: 0, or 1 when some output would be left alone (as the
// run would fail it) or the report was lost. Main thread.
#pragma once

#include "cli/batch_preparation.h"
#include "cli/cli_texts.h"
#include "cli/report_streams.h"

namespace picresize::cli {

int ReportDryRun(const PreparedBatch& batch, bool json, bool quiet, const CliTexts& texts, ReportStreams& report);

}  // namespace picresize::cli
