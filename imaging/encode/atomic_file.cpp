#include "imaging/encode/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "imaging/failures.h"
#include "platform/folder_of.h"
#include "platform/temporary_lock.h"
#include "platform/temporary_name.h"
#include "platform/unique_fd.h"

namespace picresize::imaging {

namespace {

// Measured on the batch bench (see the README): the batch's own writes are not synced
// before the rename. A build for a machine that loses power often may define this.
#ifdef PICRESIZE_SYNC_BEFORE_RENAME
constexpr bool kSyncBeforeRename = true;
#else
constexpr bool kSyncBeforeRename = false;
#endif

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, int& error) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool InGroup(gid_t gid) {
  if (gid == ::getegid()) return true;
  gid_t groups[256];
  const int n = ::getgroups(256, groups);
  for (int i = 0; i < n; ++i) {
    if (groups[i] == gid) return true;
  }
  return false;
}

// By the permission bits, as the system would judge a write, except for root, whom the
// system lets write anything: for root only a file without any write bit is read-only.
bool MayWrite(const struct stat& st) {
  const uid_t uid = ::geteuid();
  if (uid == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  if (st.st_uid == uid) return (st.st_mode & S_IWUSR) != 0;
  if (InGroup(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

// Gives the unnamed file open at `fd` the name `target`. Through /proc, which anyone may;
// without /proc, AT_EMPTY_PATH, which needs a privilege.
bool LinkUnnamed(int fd, const std::string& target) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  return ::linkat(fd, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0;
}

// Creates a named temporary file in `folder`, locked as a live writer's; `name` receives
// its path.
UniqueFd CreateNamed(const std::string& folder, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder + "/" + TemporaryName();
    UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (!fd.valid() && errno != EEXIST) return fd;
    if (!fd.valid()) continue;
    // Unlocked until here: a later run's cleanup may have removed it in between. Without
    // locks on this file system no cleanup removes anything, so the name is kept.
    if (!LockTemporary(fd.get()) || StillNamed(fd.get(), name)) return fd;
  }
  errno = EEXIST;
  return UniqueFd();
}

// What has `path` now: nothing (`exists` false), or an earlier file that may be replaced,
// its status in `earlier`; a folder or a read-only file there fails.
Status CheckEarlier(const std::string& path, struct stat& earlier, bool& exists) {
  exists = ::stat(path.c_str(), &earlier) == 0;
  if (!exists && errno != ENOENT) return FromErrno(errno, true, path);
  if (exists && S_ISDIR(earlier.st_mode)) return FromErrno(EISDIR, true, path);
  if (exists && !MayWrite(earlier)) return ReadOnlyOutput(path);
  return {};
}

// Closes the unnamed file just linked in as `path`. Some file systems report a full disk
// only when the file is closed: then the name goes again.
Status CloseLinked(UniqueFd& fd, const std::string& path) {
  if (::close(fd.release()) == 0) return {};
  const int closeError = errno;
  ::unlink(path.c_str());
  return FromErrno(closeError, true, path);
}

}  // namespace

Status WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                           AtomicWriteOptions options) {
  if (path.empty() || path.back() == '/') return FromErrno(ENOENT, true, path);
  const std::string folder = FolderOf(path);

  std::string temp;  // empty while the file has no name
  UniqueFd fd;
  if (options.unnamedTemporary) {
    fd.reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    // EISDIR or EOPNOTSUPP: no unnamed files on this kernel or file system.
    if (!fd.valid() && errno != EOPNOTSUPP && errno != EISDIR) return FromErrno(errno, true, path);
  }
  // An unnamed file is linked in under its name first, and only when that name is taken is
  // the earlier file looked at: a look-up of a name not yet there takes the folder's lock
  // as the link does, and with many small pictures on many workers those two turns at the
  // one lock were most of their waiting. A named temporary needs to know first.
  const bool linkFirst = fd.valid();
  struct stat earlier {};
  bool exists = false;
  if (!linkFirst) {
    if (const Status replaceable = CheckEarlier(path, earlier, exists); !replaceable) return replaceable;
    fd = CreateNamed(folder, temp);
    if (!fd.valid()) return FromErrno(errno, true, path);
  }
  const auto fail = [&](int error) -> Status {
    if (!temp.empty()) ::unlink(temp.c_str());
    return FromErrno(error, true, path);
  };

  int error = 0;
  if (!WriteAll(fd.get(), bytes.data(), bytes.size(), error)) return fail(error);
  if (kSyncBeforeRename && ::fsync(fd.get()) != 0) return fail(errno);
  if (linkFirst) {
    if (LinkUnnamed(fd.get(), path)) return CloseLinked(fd, path);
    if (errno != EEXIST) return fail(errno);
    if (const Status replaceable = CheckEarlier(path, earlier, exists); !replaceable) return replaceable;
  }
  if (exists) {
    // Only root may give a file away; anyone else's replacement is theirs, as with any
    // editor that saves by renaming.
    if (earlier.st_uid != ::geteuid() || earlier.st_gid != ::getegid()) {
      [[maybe_unused]] const int given = ::fchown(fd.get(), earlier.st_uid, earlier.st_gid);
    }
    // After the owner, which may clear bits; set-id bits are never carried to a picture.
    const mode_t kept = earlier.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX);
    if (::fchmod(fd.get(), kept) != 0) return fail(errno);
  }

  if (temp.empty()) {
    // The name was taken a moment ago; if it is free again, the file takes it at once.
    if (!exists && LinkUnnamed(fd.get(), path)) return CloseLinked(fd, path);
    if (!exists && errno != EEXIST) return fail(errno);
    // A name for the rename over the earlier file. A kill between this link and the
    // rename leaves it behind, as it would a named temporary: locked before it has the
    // name, so a later run removes it once this process has gone, and not before.
    LockTemporary(fd.get());
    for (int attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
      std::string name = folder + "/" + TemporaryName();
      if (LinkUnnamed(fd.get(), name)) {
        temp = std::move(name);
      } else if (errno != EEXIST) {
        return fail(errno);
      }
    }
    if (temp.empty()) return fail(EEXIST);
  }
  // The lock lives as long as any descriptor of the file: this one keeps it over the
  // rename, so the name is never unlocked while it is a temporary's.
  const UniqueFd lockKeeper(::dup(fd.get()));
  // Some file systems report a full disk only when the file is closed (NFS and FUSE flush
  // at every close, so the descriptor kept above hides nothing).
  if (::close(fd.release()) != 0) return fail(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
  return {};
}

}  // namespace picresize::imaging
