#include "imaging/decode/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include "imaging/failures.h"
#include "imaging/limits.h"
#include "platform/open_path.h"

namespace picresize::imaging {

namespace {

// Only a regular file can be a picture; anything else fails by what it is.
Status RegularFileOnly(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return Failure(FailureKind::kPictureIsFolder);
  if (S_ISFIFO(mode)) return Failure(FailureKind::kNamedPipe);
  if (S_ISSOCK(mode)) return Failure(FailureKind::kSocket);
  if (S_ISCHR(mode)) return Failure(FailureKind::kCharacterDevice);
  if (S_ISBLK(mode)) return Failure(FailureKind::kBlockDevice);
  return Failure(FailureKind::kNotRegularFile);
}

}  // namespace

Result<PictureFile> PictureFile::Open(const std::string& path) {
  const PathAt at(path);
  if (!at.valid()) return FromErrno(errno, false, path);
  struct stat st {};
  if (::fstatat(at.folder(), at.name(), &st, 0) != 0) {
    const int error = errno;
    struct stat link {};
    if (error == ENOENT && ::fstatat(at.folder(), at.name(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(link.st_mode)) {
      return DanglingLink(path);
    }
    return FromErrno(error, false, path);
  }
  if (const Status type = RegularFileOnly(st.st_mode); !type) return type.failure();
  UniqueFd fd(::openat(at.folder(), at.name(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return FromErrno(errno, false, path);
  // What was opened is judged again: the entry may have been replaced since it was looked at.
  if (::fstat(fd.get(), &st) != 0) return FromErrno(errno, false, path);
  if (const Status type = RegularFileOnly(st.st_mode); !type) return type.failure();
  if (st.st_size > kMaxFileBytes) return Failure(FailureKind::kFileOver1GiB);
  return PictureFile(std::move(fd), path, static_cast<std::uint64_t>(st.st_size));
}

Status PictureFile::ReadTo(std::size_t want) {
  try {
    while (!ended_ && bytes_.size() < want) {
      const std::size_t filled = bytes_.size();
      // The size is a hint only: the file may grow or shrink while it is read.
      bytes_.resize(std::max(want, filled + 1));
      const ssize_t got = ::read(fd_.get(), bytes_.data() + filled, bytes_.size() - filled);
      if (got < 0) {
        bytes_.resize(filled);
        if (errno == EINTR) continue;
        return FromErrno(errno, false, path_);
      }
      bytes_.resize(filled + static_cast<std::size_t>(got));
      if (got == 0) ended_ = true;
    }
  } catch (const std::bad_alloc&) {
    return Failure(FailureKind::kPictureOutOfMemory);
  }
  return {};
}

Status PictureFile::ReadHead(std::size_t bytes) {
  return ReadTo(std::min<std::size_t>(bytes, static_cast<std::size_t>(kMaxFileBytes) + 1));
}

Result<std::vector<std::uint8_t>> PictureFile::ReadAll() {
  // One byte past the size seen at open tells whether the file has grown since.
  std::size_t want = static_cast<std::size_t>(size_) + 1;
  while (!ended_) {
    if (const Status read = ReadTo(want); !read) return read.failure();
    if (bytes_.size() > static_cast<std::size_t>(kMaxFileBytes)) return Failure(FailureKind::kFileOver1GiB);
    // One byte past the limit is enough to tell that the file is over it.
    want = std::min(std::max(want, bytes_.size()) * 2, static_cast<std::size_t>(kMaxFileBytes) + 1);
  }
  if (bytes_.empty()) return Failure(FailureKind::kEmptyFile);
  return std::move(bytes_);
}

}  // namespace picresize::imaging
