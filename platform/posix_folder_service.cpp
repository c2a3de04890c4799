#include "platform/posix_folder_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/name_order.h"

namespace picresize {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

Failure FolderFailure(int err, const std::string& path) {
  int number = failure_number::kDeviceIoError;
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      number = failure_number::kPathNotFound;
      break;
    case EACCES:
    case EPERM:
      number = failure_number::kPermissionDenied;
      break;
    case ENOMEM:
      number = failure_number::kOutOfMemory;
      break;
    default:
      break;
  }
  const char* what = ::strerrordesc_np(err);
  return Failure(number, path + ": " + (what ? what : "unknown error"));
}

Result<FolderId> PosixFolderService::Identify(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return FolderFailure(errno, path);
  if (!S_ISDIR(st.st_mode)) return FolderFailure(ENOTDIR, path);
  return FolderId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

Result<FolderListing> PosixFolderService::List(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FolderFailure(errno, path);
  DirHandle dir(::fdopendir(fd));
  if (!dir) {
    const int err = errno;
    ::close(fd);
    return FolderFailure(err, path);
  }

  FolderListing listing;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) return FolderFailure(errno, path);
      break;
    }
    if (IsDotOrDotDot(entry->d_name)) continue;
    unsigned char type = entry->d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat st {};
      // Follows the link; a broken link or one that vanished meanwhile is left out.
      if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) != 0) continue;
      type = S_ISREG(st.st_mode) ? DT_REG : (S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN);
    }
    // FIFOs, sockets and devices are never listed: opening one could block or harm.
    if (type == DT_REG) {
      listing.files.emplace_back(entry->d_name);
    } else if (type == DT_DIR) {
      listing.subFolders.emplace_back(entry->d_name);
    }
  }
  SortNames(listing.files);
  SortNames(listing.subFolders);
  return listing;
}

}  // namespace picresize
