#include "cli/report_streams.h"

#include <fcntl.h>
#include <stdio_ext.h>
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
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  if (written && std::fflush(stream) == 0) return true;
  Lose(stream, errno != 0 ? errno : EIO);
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
      ErrorLine(QString::fromStdString(ErrnoFailure(error, ErrnoSubject::kFileToWrite, "标准输出").description))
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
