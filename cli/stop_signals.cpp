/*
 * Block() fills the signal set and opens the descriptor that the other methods rely on, so it
 * comes first. After Watch(), each activation of the notifier runs Read(), which hands the signal
 * numbers to the stored handler.
 */
#include "cli/stop_signals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace picresize::cli {

StopSignals::~StopSignals() {
  // The notifier goes before the descriptor it watches is closed.
  notifier_.reset();
  if (fd_ >= 0) ::close(fd_);
}

Status StopSignals::Block() {
  sigemptyset(&set_);
  sigaddset(&set_, SIGINT);
  sigaddset(&set_, SIGTERM);
  if (const int err = pthread_sigmask(SIG_BLOCK, &set_, nullptr); err != 0) {
    return Failure(failure_number::kInvalidArgument, std::strerror(err));
  }
  fd_ = ::signalfd(-1, &set_, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) {
    const int err = errno;
    // With no descriptor to read them from, signals left blocked would stay pending unseen.
    pthread_sigmask(SIG_UNBLOCK, &set_, nullptr);
    return Failure(failure_number::kInvalidArgument, std::string("signalfd: ") + std::strerror(err));
  }
  return {};
}

void StopSignals::AllowOnThisThread(bool allow) {
  pthread_sigmask(allow ? SIG_UNBLOCK : SIG_BLOCK, &set_, nullptr);
}

void StopSignals::Watch(std::function<void(int)> onStop) {
  onStop_ = std::move(onStop);
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Read(); });
}

void StopSignals::Read() {
  signalfd_siginfo info{};
  // Drains all that is pending; the descriptor is non-blocking, so the read fails once empty and
  // the loop ends.
  while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (onStop_) onStop_(static_cast<int>(info.ssi_signo));
  }
}

}  // namespace picresize::cli
