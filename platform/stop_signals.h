// The signals that end a run, delivered to the event loop instead of ending the process.
//
// Block() takes the signals that stop the program (picresize-batch: SIGINT, SIGTERM,
// SIGHUP, SIGQUIT; the window: SIGTERM, SIGHUP). One that was already ignored when the
// program started stays ignored and is left out, as Unix tools do: `nohup` ignores SIGHUP
// for the run it starts, and a shell runs a script's background jobs with SIGINT ignored.
// The others are blocked and read from a signalfd, which a QSocketNotifier watches, so the
// stop runs as an ordinary handler on the main thread: no code runs in signal context.
// Block() must run on the main thread before any other thread is started, so that every
// thread (Qt's, the batch's workers) inherits the blocked mask. AllowOnThisThread() lets
// them through for a while, before a batch starts, when there is nothing to stop: then any
// of them ends the program at once with status 130, as a stopped batch does. Watch()
// needs the QCoreApplication. Main thread only.
#pragma once

#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <memory>

#include "platform/result.h"

namespace picresize {

class StopSignals {
 public:
  StopSignals() = default;
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Blocks those of `stopSignals` that are not ignored on this thread, sets their handler for
  // the times they are let through, and opens the signalfd.
  Status Block(std::initializer_list<int> stopSignals);
  // While `allow` is true, any of them ends the program on this thread with status 130.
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

}  // namespace picresize
