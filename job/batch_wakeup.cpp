#include "job/batch_wakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace picresize::job {

BatchWakeup::BatchWakeup(std::function<void()> onWake) : onWake_(std::move(onWake)) {
  fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd_ >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
      std::uint64_t count = 0;
      // Resets the counter; EAGAIN (already read by a nested run) is as good.
      [[maybe_unused]] const ssize_t got = ::read(fd_, &count, sizeof count);
      onWake_();
    });
    return;
  }
  poll_ = std::make_unique<QTimer>();
  poll_->setInterval(10);
  QObject::connect(poll_.get(), &QTimer::timeout, poll_.get(), [this] { onWake_(); });
  poll_->start();
}

BatchWakeup::~BatchWakeup() {
  notifier_.reset();
  poll_.reset();
  if (fd_ >= 0) ::close(fd_);
}

void BatchWakeup::Signal() {
  if (fd_ < 0) return;  // the timer polls
  const std::uint64_t one = 1;
  // Fails only when the counter is full, and then a wake-up is pending anyway.
  [[maybe_unused]] const ssize_t put = ::write(fd_, &one, sizeof one);
}

}  // namespace picresize::job
