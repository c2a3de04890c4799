#include "imaging/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "imaging/failures.h"
#include "imaging/unique_fd.h"

namespace picresize::imaging {

namespace {

std::atomic<unsigned long> gTempCounter{0};

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A short name, so that a destination name near the system's length limit still leaves
// room for it; the pid and a counter keep workers and processes apart, O_EXCL does the rest.
std::string TempName(const std::string& folder) {
  const unsigned long n = gTempCounter.fetch_add(1, std::memory_order_relaxed);
  return folder + "/.picresize-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
}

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

}  // namespace

Status WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (path.empty() || path.back() == '/') return FromErrno(ENOENT, true, path);
  const std::string folder = FolderOf(path);
  std::string temp;
  UniqueFd fd;
  for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
    temp = TempName(folder);
    fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (!fd.valid() && errno != EEXIST) return FromErrno(errno, true, path);
  }
  if (!fd.valid()) return FromErrno(EEXIST, true, path);

  int error = 0;
  bool ok = WriteAll(fd.get(), bytes.data(), bytes.size(), error);
  // Some file systems report a full disk only when the file is closed.
  if (::close(fd.release()) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return FromErrno(error, true, path);
  }
  return {};
}

}  // namespace picresize::imaging
