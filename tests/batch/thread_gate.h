// Waiting in a test for what the engine's workers do, without sleeping and hoping: a count
// that worker threads raise and the test thread waits for, and a poll of a flag that the
// engine sets without telling anyone (its stop). Both give up after two minutes, as a hang
// guard only: no result is judged by how long it took.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace picresize::testing {

constexpr std::chrono::minutes kHangGuard{2};

class ThreadCount {
 public:
  void Raise() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
  }
  // False when the count did not reach `n` within the hang guard.
  bool WaitUntilAtLeast(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kHangGuard, [&] { return count_ >= n; });
  }
  std::size_t value() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t count_ = 0;
};

// Until `holds()`, for a state that no one notifies of (the engine's stop flag, which it
// stores without a notification): looked at every millisecond. False when it never held
// within the hang guard.
template <typename Condition>
bool PollUntil(Condition holds) {
  const auto end = std::chrono::steady_clock::now() + kHangGuard;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Until the batch is stopping.
inline bool UntilStopped(const std::atomic<bool>* abandon) {
  return PollUntil([abandon] { return abandon->load(); });
}

}  // namespace picresize::testing
