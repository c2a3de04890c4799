#include "cli/report_streams.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "cli/cli_options.h"
#include "platform/errno_failure.h"

namespace picresize::cli {
namespace {

// Closes `stream`; the errno of the failure, or 0. A stream that was never open (EBADF
// with nothing written) is no failure: the caller asked for no report there.
int CloseStream(std::FILE* stream) {
  const bool pending = ::__fpending(stream) != 0;
  const bool failedBefore = std::ferror(stream) != 0;
  errno = 0;
  const bool failedNow = std::fclose(stream) != 0;
  const int error = errno;
  if (failedBefore) return error != 0 ? error : EIO;
  if (failedNow && (pending || error != EBADF)) return error != 0 ? error : EIO;
  return 0;
}

// The size of the regular file open at `fd` when the next write goes to its end, else -1:
// only there can a part of a text be taken back.
off_t EndBeforeWrite(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const bool appends = (::fcntl(fd, F_GETFL) & O_APPEND) != 0;
  return appends || ::lseek(fd, 0, SEEK_CUR) == st.st_size ? st.st_size : -1;
}

// A write that failed part-way (a full disk takes what fits) leaves the file as it was,
// ending with the last whole text, when nothing but that part has been added since.
void TakeBackPart(int fd, off_t before, std::size_t wanted) {
  struct stat st {};
  if (before < 0 || ::fstat(fd, &st) != 0 || st.st_size <= before) return;
  if (static_cast<std::size_t>(st.st_size - before) >= wanted) return;
  if (::ftruncate(fd, before) == 0 && (::fcntl(fd, F_GETFL) & O_APPEND) == 0) ::lseek(fd, before, SEEK_SET);
}

}  // namespace

void TakeClosedStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor, so it lands on `fd`; a descriptor left closed by a
    // failed open changes nothing for the worse.
    [[maybe_unused]] const int taken = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
  }
}

bool ReportStreams::Put(std::FILE* stream, std::string_view text) {
  if (lost_) return false;
  if (text.empty()) return true;
  // Every earlier text was flushed, so the file ends where this one begins.
  const off_t before = EndBeforeWrite(::fileno(stream));
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  if (written && std::fflush(stream) == 0) return true;
  const int error = errno != 0 ? errno : EIO;
  TakeBackPart(::fileno(stream), before, text.size());
  Lose(stream, error);
  return false;
}

void ReportStreams::Lose(std::FILE* stream, int error) {
  lost_ = true;
  if (stream == err_) return;
  // What is left in the lost stream's buffer must not go out later, at its close.
  ::__fpurge(stream);
  TellOutputLost(error);
}

void ReportStreams::TellOutputLost(int error) {
  const std::string line =
      ErrorLine(language_, QString::fromStdString(ErrnoFailure(error, ErrnoSubject::kFileToWrite,
                                                                language_ == Language::kChinese ? "标准输出"
                                                                                                : "standard output")
                                                       .Text(language_)))
          .toStdString();
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
}

bool ReportStreams::Close() {
  if (lost_) {
    ::__fpurge(out_);
    ::__fpurge(err_);
  }
  if (const int error = CloseStream(out_); error != 0 && !lost_) {
    lost_ = true;
    TellOutputLost(error);
  }
  if (CloseStream(err_) != 0) lost_ = true;
  return !lost_;
}

}  // namespace picresize::cli
