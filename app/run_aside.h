// RunAside: runs a piece of work on a thread of its own and returns its result, while the
// GUI thread goes on running its events, but no user input (that waits until the work is
// done): a check of a list of 100,000 paths does not freeze the window, and no click can
// come in between. GUI thread only; `work` must touch no widget.
#pragma once

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace picresize::app {

template <typename Work>
auto RunAside(Work work) -> decltype(work()) {
  std::optional<decltype(work())> result;
  std::atomic<bool> done{false};
  std::thread worker;
  try {
    worker = std::thread([&] {
      result.emplace(work());
      done.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    return work();  // no thread to be had: done here, as before
  }
  // The loop looks for the end every millisecond rather than being told from the worker:
  // nothing of Qt's crosses the threads, and the join below hands the result over.
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done.load(std::memory_order_acquire)) loop.quit();
  });
  poll.start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  return std::move(*result);
}

}  // namespace picresize::app
