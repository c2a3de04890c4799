/*
 * Turns each unreadable folder into a JSON object, a text line or both, and tells the caller
 * whether the report still stands.
 */
#include "cli/folder_report.h"

#include "cli/cli_options.h"
#include "cli/json_writer.h"
#include "platform/errno_failure.h"

namespace picresize::cli {
std::string UnreadableFolderLine(const job::UnreadableFolder& folder, Language language) {
  const std::string words = FailureText(FailureKind::kCannotReadFolder, language, folder.reason.Text(language));
  return ErrorLine(language, QString::fromStdString(words)).toStdString();
}

bool ReportUnreadableFolders(const std::vector<job::UnreadableFolder>& folders, bool json, bool quiet,
                             Language language, ReportStreams& report) {
  for (const job::UnreadableFolder& folder : folders) {
    // The two outputs are independent: JSON is written even when quiet, and the text line also
    // accompanies the JSON unless quiet.
    if (json) {
      report.Out(FolderJson({folder.path, folder.reason.Text(language),
                             std::string(ErrnoCode(folder.reason.systemError))}));
    }
    if (!quiet) report.Err(UnreadableFolderLine(folder, language));
  }
  // Asked even when the list is empty, so a loss from earlier writes is noticed here too.
  return !report.lost();
}

}  // namespace picresize::cli
