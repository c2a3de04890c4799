#include "cli/folder_report.h"

#include "cli/cli_options.h"
#include "cli/json_writer.h"
#include "job/messages.h"
#include "platform/errno_failure.h"

namespace picresize::cli {
std::string UnreadableFolderLine(const job::UnreadableFolder& folder) {
  return (kProgramName + QStringLiteral("：") + job::kMsgCannotReadFolder).toStdString() +
         folder.reason.description + "\n";
}

bool ReportUnreadableFolders(const std::vector<job::UnreadableFolder>& folders, bool json, bool quiet,
                             ReportStreams& report) {
  for (const job::UnreadableFolder& folder : folders) {
    if (json) {
      report.Out(FolderJson({folder.path, folder.reason.description,
                             std::string(ErrnoCode(folder.reason.systemError))}));
    }
    if (!quiet) report.Err(UnreadableFolderLine(folder));
  }
  return !report.lost();
}

}  // namespace picresize::cli
