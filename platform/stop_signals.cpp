#include "platform/stop_signals.h"
#include "platform/errno_failure.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/failure.h"

namespace picresize {
namespace {

// The status of a stopped batch, as a shell reports a run that SIGINT ended (128 + 2).
constexpr int kStoppedStatus = 130;

// Runs only while the signals are let through, before the batch starts, when nothing has
// been written: the program ends at once, with the status of a stopped batch.
void EndStopped(int) { ::_exit(kStoppedStatus); }

bool IgnoredAtStart(int signal) {
  struct sigaction now {};
  return ::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

}  // namespace

StopSignals::~StopSignals() {
  notifier_.reset();
  if (fd_ >= 0) ::close(fd_);
}

Status StopSignals::Block(std::initializer_list<int> stopSignals) {
  sigemptyset(&set_);
  struct sigaction action {};
  action.sa_handler = EndStopped;
  sigemptyset(&action.sa_mask);
  for (const int signal : stopSignals) {
    // A blocked signal is queued even when ignored, so an ignored one must stay out of the
    // set as well as keep its disposition.
    if (IgnoredAtStart(signal)) continue;
    sigaddset(&set_, signal);
    // The handler never runs while the signals are blocked: then the signalfd takes them.
    ::sigaction(signal, &action, nullptr);
  }
  if (const int err = pthread_sigmask(SIG_BLOCK, &set_, nullptr); err != 0) {
    return Failure(FailureKind::kSignalSetup, ErrnoName(err));
  }
  fd_ = ::signalfd(-1, &set_, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) {
    const int err = errno;
    pthread_sigmask(SIG_UNBLOCK, &set_, nullptr);
    return Failure(FailureKind::kSignalSetup, "signalfd " + ErrnoName(err));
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
  while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (onStop_) onStop_(static_cast<int>(info.ssi_signo));
  }
}

}  // namespace picresize
