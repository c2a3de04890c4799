// The workers that an explicit -j N runs: N, or, when the process's limits leave room for
// fewer (job::FitWorkerLimit: under ulimit -v each worker takes its stack and malloc heap
// of the address space), that many. Run as asked, the extra workers' reserves would leave
// the memory budget at its floor and the batch would go one picture at a time, slower than
// with the fitted workers. The change is told in one line on standard error, unless quiet:
// "picresize-batch: -j 15: 7 workers fit under this process's memory limits; running 7",
// and with --json as an object on standard output ahead of the entries:
// {"workers": 7, "asked": 15, "code": "memory-limit", "message"}. Main thread, as
// ReportStreams.
#pragma once

#include "cli/cli_texts.h"
#include "cli/report_streams.h"
#include "platform/process_share.h"

namespace picresize::cli {

// The workers to run for -j `asked` under `share`, the change reported (see above). `asked`
// 0 (no -j) gives 0: the engine's default, which fits already.
unsigned FitAskedWorkers(unsigned asked, bool json, bool quiet, const CliTexts& texts, ReportStreams& report,
                         const ProcessShare& share);

}  // namespace picresize::cli
