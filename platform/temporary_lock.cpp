#include "platform/temporary_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/temporary_name.h"
#include "platform/unique_fd.h"

namespace picresize {
namespace {

struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however the file grows
  return lock;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes `name` in the folder open at `dirFd` if no writer holds its lock.
bool RemoveIfAbandoned(int dirFd, const char* name) {
  // Never a FIFO or a device, never through a link: only a regular file of that name.
  UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return false;
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
  struct flock lock = WholeFile(F_RDLCK);
  // Held: a writer is alive. Any other failure: no locks here, so nothing can be told.
  if (::fcntl(fd.get(), F_OFD_SETLK, &lock) != 0) return false;
  // The name may have been renamed into place or replaced since it was opened.
  struct stat named {};
  if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(opened, named)) return false;
  // Removed while the lock is held: a writer that created the file but has not locked it
  // yet waits for this lock, then finds its name gone (StillNamed) and takes another.
  return ::unlinkat(dirFd, name, 0) == 0;
}

}  // namespace

bool LockTemporary(int fd) {
  struct flock lock = WholeFile(F_WRLCK);
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLKW, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool StillNamed(int fd, const std::string& name) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 && SameFile(opened, named);
}

std::size_t RemoveAbandonedTemporaries(const std::string& folder) {
  UniqueFd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd.valid()) return 0;
  // A second descriptor for the walk: closedir closes the one it is given.
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(::dup(dirFd.get())));
  if (!dir) return 0;
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (IsTemporaryName(entry->d_name) && RemoveIfAbandoned(dirFd.get(), entry->d_name)) ++removed;
  }
  return removed;
}

}  // namespace picresize
