// SIGINT and SIGTERM delivered to the event loop instead of ending the process.
//
// Both signals are blocked and read from a signalfd, which a QSocketNotifier watches, so
// the stop runs as an ordinary handler on the main thread: no code runs in signal context.
// Block() must run on the main thread before any other thread is started, so that every
// thread (Qt's, the batch's workers) inherits the blocked mask; AllowOnThisThread() lets
// them end the process as usual for a while, before the batch starts, when there is
// nothing to stop. Watch() needs the QCoreApplication. Main thread only.
#pragma once

#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>

#include "platform/result.h"

namespace picresize::cli {

class StopSignals {
 public:
  StopSignals() = default;
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Blocks SIGINT and SIGTERM on this thread and opens the signalfd.
  Status Block();
  // While `allow` is true, the two signals act as usual on this thread.
  void AllowOnThisThread(bool allow);
  // Calls `onStop(signal)` from the event loop for each of them that arrives.
  void Watch(std::function<void(int)> onStop);

 private:
  void Read();

  sigset_t set_{};
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void(int)> onStop_;
};

}  // namespace picresize::cli
