// The report of the sub folders that discovery could not read, before the batch starts.
//
// Each folder is one line on standard error, "picresize-batch：无法读取文件夹：" and its
// reason (which names the path), in the run's language, unless quiet; with --json, one object on standard output,
// ahead of the entries: {"folder", "ok": false, "reason", "code"}, where the code is the
// short one of platform/errno_failure.h. Their pictures were never listed, so the run ends
// with status 1 however its entries went (BatchRun). Main thread, as ReportStreams.
#pragma once

#include <string>
#include <vector>

#include "cli/report_streams.h"
#include "job/discovery.h"

namespace picresize::cli {

// The text line, "\n" included.
std::string UnreadableFolderLine(const job::UnreadableFolder& folder, Language language);

// False when the report was lost, then or before (see ReportStreams).
bool ReportUnreadableFolders(const std::vector<job::UnreadableFolder>& folders, bool json, bool quiet,
                             Language language, ReportStreams& report);

}  // namespace picresize::cli
