/*
 * Reads a regular file whole into memory within a size limit, turning system errors, unsuitable
 * file types and empty files into failures.
 */
#include "imaging/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "imaging/failures.h"
#include "imaging/limits.h"
#include "imaging/unique_fd.h"

namespace picresize::imaging {

Result<std::vector<std::uint8_t>> ReadPictureFile(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the type check
  // below could refuse it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return FromErrno(errno, false, path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return FromErrno(errno, false, path);
  if (S_ISDIR(st.st_mode)) return BadPicture("是一个文件夹");
  if (!S_ISREG(st.st_mode)) return BadPicture("不是普通文件");
  if (st.st_size > kMaxFileBytes) return TooLarge("文件超过 1 GiB");

  // The size is a hint only: the file may grow or shrink while it is read.
  std::vector<std::uint8_t> bytes;
  // The spare byte lets an unchanged file reach its end without growing the buffer: 1000 bytes
  // leave one free in 1001, and the next read returns 0.
  bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    // Room is made before reading, since a read of zero bytes also returns 0 and would pass for
    // the end.
    if (filled == bytes.size()) {
      if (bytes.size() > static_cast<std::size_t>(kMaxFileBytes)) return TooLarge("文件超过 1 GiB");
      bytes.resize(bytes.size() * 2);
    }
    ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return FromErrno(errno, false, path);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  if (bytes.empty()) return BadPicture("文件是空的");
  return bytes;
}

}  // namespace picresize::imaging
