// BatchWakeup: lets worker threads wake the GUI thread, which then runs a handler.
//
// Made and destroyed on the GUI thread, whose event loop runs the handler. Signal() may be
// called from any thread, any number of times; wake-ups that meet before the GUI thread
// gets to them merge into one run of the handler. The workers touch no Qt object: an
// eventfd carries the wake-up and a socket notifier on the GUI thread watches it, so the
// hand-over is plain system calls (which ThreadSanitizer follows, unlike Qt's posted events).
// Without a descriptor to spare, a 10 ms timer on the GUI thread polls instead.
#pragma once

#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>

namespace picresize::job {

class BatchWakeup {
 public:
  explicit BatchWakeup(std::function<void()> onWake);
  ~BatchWakeup();
  BatchWakeup(const BatchWakeup&) = delete;
  BatchWakeup& operator=(const BatchWakeup&) = delete;

  void Signal();

 private:
  std::function<void()> onWake_;
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<QTimer> poll_;
};

}  // namespace picresize::job
