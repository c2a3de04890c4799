#include "platform/posix_folder_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/errno_failure.h"
#include "platform/name_order.h"
#include "platform/open_path.h"
#include "platform/temporary_name.h"

namespace picresize {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

Failure FolderFailure(int error, const std::string& path) {
  return ErrnoFailure(error, ErrnoSubject::kFolder, path);
}

}  // namespace

Result<FolderId> PosixFolderService::Identify(const std::string& path) {
  const UniqueFd fd = OpenPath(path, O_PATH);
  if (!fd.valid()) return FolderFailure(errno, path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return FolderFailure(errno, path);
  if (!S_ISDIR(st.st_mode)) return FolderFailure(ENOTDIR, path);
  return FolderId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

Result<FolderListing> PosixFolderService::List(const std::string& path) {
  UniqueFd fd = OpenPath(path, O_RDONLY | O_DIRECTORY);
  if (!fd.valid()) return FolderFailure(errno, path);
  DirHandle dir(::fdopendir(fd.get()));
  if (!dir) return FolderFailure(errno, path);
  fd.release();  // the DIR owns it now

  FolderListing listing;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) return FolderFailure(errno, path);
      break;
    }
    if (IsDotOrDotDot(entry->d_name)) continue;
    bool folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      // Follows the link. One that leads nowhere (dangling, a loop, no permission) is a
      // file: its load will say why, and no folder is lost by it that could be read.
      folder = ::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    // Not opened here, whatever it is: a FIFO or a device could block or harm.
    (folder ? listing.subFolders : listing.files).emplace_back(entry->d_name);
  }
  SortNames(listing.files);
  SortNames(listing.subFolders);
  return listing;
}

Status PosixFolderService::ProbeWrite(const std::string& path) {
  const UniqueFd folder = OpenPath(path, O_PATH | O_DIRECTORY);
  if (!folder.valid()) return FolderFailure(errno, path);
  // An unnamed file needs no removal, and none is left if this process dies here.
  if (UniqueFd(::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)).valid()) return {};
  // EISDIR or EOPNOTSUPP: this kernel or file system has no unnamed files; the saves will
  // use named ones, so the probe does too.
  if (errno != EOPNOTSUPP && errno != EISDIR) return FolderFailure(errno, path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TemporaryName();
    const UniqueFd fd(::openat(folder.get(), name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600));
    if (fd.valid()) {
      if (::unlinkat(folder.get(), name.c_str(), 0) != 0) return FolderFailure(errno, path);
      return {};
    }
    if (errno != EEXIST) return FolderFailure(errno, path);
  }
  return FolderFailure(EEXIST, path);
}

}  // namespace picresize
