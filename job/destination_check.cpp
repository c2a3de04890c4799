#include "job/destination_check.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

#include <QFile>

#include "platform/folder_of.h"
#include "platform/message_box.h"

namespace picresize::job {
namespace {

// Where a listed file that is a link really lives: its final target, or empty when it is
// no link (or a dangling one, which holds no picture to lose).
std::string LinkTarget(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return {};
  const std::filesystem::path target = std::filesystem::canonical(path, ec);
  return ec ? std::string() : target.native();
}

}  // namespace

std::optional<SettingsRefusal> CheckDestination(FolderService& folders, const std::string& destination,
                                                const std::string& source,
                                                const std::vector<std::string>& paths, bool probeWrite) {
  // The path as the window's text shows it: the text boxes encode with the same codec.
  const QString shown = QFile::decodeName(QByteArray::fromStdString(destination));
  const Result<FolderId> dest = folders.Identify(destination);
  if (!dest) {
    // The errno goes along for the command line, which says why; the window's words are the
    // kind and the path alone.
    Failure cannotOpen(FailureKind::kCannotOpenFolder, shown.toStdString());
    cannotOpen.systemError = dest.failure().systemError;
    return SettingsRefusal{std::move(cannotOpen), kStyleInformation};
  }

  const SettingsRefusal refusal{Failure(FailureKind::kDestinationHoldsPictures), kStyleInformation};
  if (!source.empty()) {
    const Result<FolderId> src = folders.Identify(source);
    if (src && src.value() == dest.value()) return refusal;
  }
  // A list of a million pictures comes from far fewer folders: each is identified once.
  std::unordered_set<std::string> seen;
  const auto holds = [&](const std::string& folder) {
    if (!seen.insert(folder).second) return false;
    const Result<FolderId> id = folders.Identify(folder);
    return id && id.value() == dest.value();
  };
  for (const std::string& path : paths) {
    if (holds(FolderOf(path))) return refusal;
    // A save replaces the name in the destination, and with it the file a link points to.
    if (const std::string target = LinkTarget(path); !target.empty() && holds(FolderOf(target))) {
      return refusal;
    }
  }
  if (probeWrite && !folders.ProbeWrite(destination)) {
    return SettingsRefusal{Failure(FailureKind::kCannotWriteFolder, shown.toStdString()), kStyleInformation};
  }
  return std::nullopt;
}

}  // namespace picresize::job
