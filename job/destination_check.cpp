#include "job/destination_check.h"

#include <string_view>
#include <unordered_set>

#include "job/messages.h"
#include "platform/message_box.h"

namespace picresize::job {
namespace {

// The folder part of a path: the text before its last "/" ("/" itself for a file at the
// root, "." for a bare name).
std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::optional<SettingsRefusal> CheckDestination(FolderService& folders, const std::string& destination,
                                                const std::string& source,
                                                const std::vector<std::string>& paths) {
  const Result<FolderId> dest = folders.Identify(destination);
  if (!dest) return std::nullopt;

  const SettingsRefusal refusal{kMsgDestinationHoldsPictures, kStyleInformation, kMsgTitle};
  if (!source.empty()) {
    const Result<FolderId> src = folders.Identify(source);
    if (src && src.value() == dest.value()) return refusal;
  }
  // A list of a million pictures comes from far fewer folders: each is identified once.
  std::unordered_set<std::string> seen;
  for (const std::string& path : paths) {
    std::string folder = FolderOf(path);
    if (!seen.insert(folder).second) continue;
    const Result<FolderId> id = folders.Identify(folder);
    if (id && id.value() == dest.value()) return refusal;
  }
  return std::nullopt;
}

}  // namespace picresize::job
