/*
 * Loads a whole list of paths into memory and cuts it into names. ReadPathList() picks the
 * separator and the source, ReadAll() drains the descriptor, and SplitPathList() does the cutting.
 * An open or a read that fails comes back through ListFailure(), which keeps only the kind of the
 * cause, so no partial list is returned.
 */
#include "cli/path_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errno_failure.h"


namespace picresize::cli {
namespace {

// Owns one file descriptor.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  // Negative when the open failed; the destructor then has nothing to close.
  int fd_;
};

// The list's own words, with the cause's in brackets.
Failure ListFailure(const std::string& file, const Failure& cause) {
  if (file == "-") return Failure(FailureKind::kListStdinUnreadable, {}, cause.kind);
  return Failure(FailureKind::kListUnreadable, file, cause.kind);
}

}  // namespace

std::vector<std::string> SplitPathList(std::string_view data, char separator) {
  std::vector<std::string> paths;
  while (!data.empty()) {
    const std::size_t end = data.find(separator);
    std::string_view item = data.substr(0, end);
    // One carriage return goes at most: "a\r\r\n" gives "a\r". A line of CR LF alone becomes empty
    // here and is dropped by the next test.
    if (separator == '\n' && !item.empty() && item.back() == '\r') item.remove_suffix(1);
    if (!item.empty()) paths.emplace_back(item);
    // Without this break, npos + 1 would wrap to 0, nothing would be removed and the last item
    // would repeat for ever.
    if (end == std::string_view::npos) break;
    data.remove_prefix(end + 1);
  }
  return paths;
}

Result<std::string> ReadAll(int fd) {
  std::string data;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      data.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      // A read interrupted by a signal (EINTR) takes neither return and is tried again, with the
      // data so far kept.
      return data;
    } else if (errno != EINTR) {
      return ErrnoFailure(errno, ErrnoSubject::kFileToRead, {});  // the caller names the file
    }
  }
}

Result<std::vector<std::string>> ReadPathList(const std::string& file, bool nulSeparated) {
  const char separator = nulSeparated ? '\0' : '\n';
  if (file == "-") {
    Result<std::string> data = ReadAll(STDIN_FILENO);
    if (!data) return ListFailure(file, data.failure());
    return SplitPathList(data.value(), separator);
  }
  const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return ListFailure(file, ErrnoFailure(errno, ErrnoSubject::kFileToRead, {}));
  Result<std::string> data = ReadAll(fd.get());
  if (!data) return ListFailure(file, data.failure());
  return SplitPathList(data.value(), separator);
}

}  // namespace picresize::cli
