#include "platform/open_path.h"

#include <fcntl.h>
#include <limits.h>

#include <algorithm>
#include <cerrno>

namespace picresize {

UniqueFd OpenPath(const std::string& path, int flags) {
  constexpr std::size_t kLimit = PATH_MAX - 1;  // bytes in one piece, without its NUL
  UniqueFd folder;
  std::size_t start = 0;
  while (path.size() - start > kLimit) {
    const std::string::size_type cut = path.rfind('/', start + kLimit - 1);
    if (cut == std::string::npos || cut < start) {
      errno = ENAMETOOLONG;  // one name longer than any file system allows
      return UniqueFd();
    }
    // A path that starts at the root keeps its "/" in the first piece.
    const std::string piece = cut == 0 ? std::string("/") : path.substr(start, cut - start);
    const int at = folder.valid() ? folder.get() : AT_FDCWD;
    UniqueFd next(::openat(at, piece.empty() ? "." : piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!next.valid()) return UniqueFd();
    folder = std::move(next);
    start = path.find_first_not_of('/', cut);
    if (start == std::string::npos) start = path.size();
  }
  const std::string rest = path.substr(start);
  const int at = folder.valid() ? folder.get() : AT_FDCWD;
  // A path that ended in "/" after its last long piece names the folder itself.
  const char* last = rest.empty() && folder.valid() ? "." : rest.c_str();
  return UniqueFd(::openat(at, last, flags | O_CLOEXEC));
}

PathAt::PathAt(const std::string& path) {
  if (path.size() < PATH_MAX) {
    name_ = path;
    return;
  }
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) {
    name_ = path;  // one name too long for any file system: the call fails with ENAMETOOLONG
    return;
  }
  name_.assign(path, slash + 1);
  if (name_.empty()) name_ = ".";  // a trailing "/" names the folder itself
  // A path that starts at the root keeps its "/": the folder is never the empty path.
  folder_ = OpenPath(path.substr(0, std::max<std::string::size_type>(slash, 1)), O_PATH | O_DIRECTORY);
  valid_ = folder_.valid();
}

int PathAt::folder() const { return folder_.valid() ? folder_.get() : AT_FDCWD; }

}  // namespace picresize
