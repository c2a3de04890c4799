// RunAside: runs a piece of work on a thread of its own and returns its result, while the
// GUI thread goes on running its events, but no user input (that waits until the work is
// done): a check of a list of 100,000 paths does not freeze the window, and no click can
// come in between. GUI thread only; `work` must touch no widget.
#pragma once

#include <QEventLoop>
#include <QMetaObject>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace picresize::app {

template <typename Work>
auto RunAside(Work work) -> decltype(work()) {
  std::optional<decltype(work())> result;
  QEventLoop loop;
  std::thread worker;
  try {
    worker = std::thread([&] {
      result.emplace(work());
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    return work();  // no thread to be had: done here, as before
  }
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  return std::move(*result);
}

}  // namespace picresize::app
