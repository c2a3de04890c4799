#include "job/discovery.h"

#include <unordered_set>

#include "job/picture_extensions.h"

namespace picresize::job {
namespace {

struct FolderIdHash {
  std::size_t operator()(const FolderId& id) const {
    return std::hash<std::uint64_t>()(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
  }
};

// One folder whose sub folders are being walked. Its path is the first `pathLength`
// bytes of the walk's one path buffer, so a deep tree costs memory in proportion to its
// depth, not to the square of it.
struct Frame {
  std::size_t pathLength;
  std::vector<std::string> subFolders;
  std::size_t next = 0;
};

void AppendPictures(const std::string& folder, const std::vector<std::string>& files,
                    const std::vector<std::string>& extensions, DiscoveredPictures& found) {
  for (const std::string& name : files) {
    if (extensions.empty() ? IsPictureName(name) : HasExtension(name, extensions)) {
      found.pictures.push_back(JoinPath(folder, name));
    } else if (HasReadableExtension(name)) {
      ++found.otherPictureNames;
    }
  }
}

void AppendSeparated(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
}

}  // namespace

bool IsPictureName(std::string_view name) {
  // The last four characters upper-cased must read ".JPG". No character beyond ASCII
  // upper-cases to ".", "J", "P" or "G", and ASCII bytes never occur inside a multi-byte
  // UTF-8 character, so comparing the last four bytes gives the same answer for valid
  // UTF-8 and is the byte rule for names that are not.
  if (name.size() < 4) return false;
  const std::string_view tail = name.substr(name.size() - 4);
  auto is = [](char c, char upper) { return c == upper || c == upper + ('a' - 'A'); };
  return tail[0] == '.' && is(tail[1], 'J') && is(tail[2], 'P') && is(tail[3], 'G');
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder);
  AppendSeparated(path, name);
  return path;
}

Result<DiscoveredPictures> DetectPictureFiles(FolderService& folders, const std::string& fld,
                                              bool includeSubFolders, const std::vector<std::string>& extensions) {
  Result<FolderId> rootId = folders.Identify(fld);
  if (!rootId) return rootId.failure();
  Result<FolderListing> root = folders.List(fld);
  if (!root) return root.failure();

  DiscoveredPictures found;
  AppendPictures(fld, root.value().files, extensions, found);
  if (!includeSubFolders) return found;

  // Depth first, pre-order, on an explicit stack: no depth can exhaust the call stack.
  // Folders are known by identity, so a link back into the tree is not walked again.
  std::unordered_set<FolderId, FolderIdHash> visited{rootId.value()};
  std::string path = fld;
  std::vector<Frame> stack;
  stack.push_back({path.size(), std::move(root.value().subFolders)});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.subFolders.size()) {
      stack.pop_back();
      continue;
    }
    path.resize(top.pathLength);
    AppendSeparated(path, top.subFolders[top.next++]);

    // A sub folder that cannot be read is kept with its reason; the walk goes on with the
    // next one.
    Result<FolderId> id = folders.Identify(path);
    if (!id) {
      found.unreadableFolders.push_back({path, id.failure()});
      continue;
    }
    if (!visited.insert(id.value()).second) continue;
    Result<FolderListing> listing = folders.List(path);
    if (!listing) {
      found.unreadableFolders.push_back({path, listing.failure()});
      continue;
    }
    AppendPictures(path, listing.value().files, extensions, found);
    if (!listing.value().subFolders.empty()) {
      stack.push_back({path.size(), std::move(listing.value().subFolders)});
    }
  }
  return found;
}

}  // namespace picresize::job
