// RunAside: runs a piece of work on a thread of its own and returns its result, while the
// GUI thread goes on running its events, but no user input (that waits until the work is
// done): a check of a list of 100,000 paths does not freeze the window, and no click can
// come in between. An exception that the work throws (bad_alloc while naming a million
// outputs) comes back as the Failure of the result, since one that left the thread would
// end the program (std::terminate). GUI thread only; `work` must touch no widget.
#pragma once

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <exception>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/failure.h"
#include "platform/result.h"

namespace picresize::app {

// What an exception caught from the work becomes: out of memory, or an internal error with
// the exception's own words.
inline Failure FailureOfException(const std::exception_ptr& thrown) {
  try {
    std::rethrow_exception(thrown);
  } catch (const std::bad_alloc&) {
    return Failure(FailureKind::kOutOfMemory);
  } catch (const std::exception& error) {
    return Failure(FailureKind::kInternal, error.what());
  } catch (...) {
    return Failure(FailureKind::kInternal);
  }
}

template <typename Work>
auto RunAside(Work work) -> Result<decltype(work())> {
  using Value = decltype(work());
  std::optional<Value> result;
  std::exception_ptr thrown;
  const auto run = [&] {
    try {
      result.emplace(work());
    } catch (...) {
      thrown = std::current_exception();
    }
  };
  std::atomic<bool> done{false};
  std::thread worker;
  try {
    worker = std::thread([&] {
      run();
      done.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    run();  // no thread to be had: done here, as before
    done = true;
  }
  if (worker.joinable()) {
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
  }
  if (thrown) return FailureOfException(thrown);
  return Result<Value>(std::move(*result));
}

}  // namespace picresize::app
