// MemoryBudget: the memory that all workers of a batch may take together, in bytes.
//
// Before a worker decodes a picture it reserves the picture's estimated peak; the
// reservation lasts until its picture is saved. Reserve() waits while the bytes do not fit
// beside what is reserved already. A picture that alone needs more than the whole budget
// runs alone: it waits until nothing else is reserved, and nothing else is reserved while it
// runs. Waiters are served in the order they came, so a large picture is not passed over for
// ever by small ones. Cancel() (the batch is stopping) ends every wait at once; a reservation
// asked for after it is refused.
//
// Threads: every member may be called from any thread; a Reservation belongs to the thread
// that holds it and must not outlive its budget. Each waiter sleeps on a wake-up of its
// own, and a change wakes only the waiters it lets in (the thread that gives bytes back
// grants them in order, so a woken waiter never finds its turn taken): with many workers
// and small pictures, waking every waiter on every change made the batch spend its time
// in the scheduler.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace picresize::job {

class MemoryBudget {
 public:
  // Bytes reserved from a budget, given back when this is destroyed.
  class Reservation {
   public:
    Reservation() = default;
    Reservation(Reservation&& other) noexcept;
    Reservation& operator=(Reservation&& other) noexcept;
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    ~Reservation();

    // False for a refused reservation (the budget was cancelled).
    bool held() const { return budget_ != nullptr; }
    std::uint64_t bytes() const { return bytes_; }

   private:
    friend class MemoryBudget;
    Reservation(MemoryBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
    void Release();

    MemoryBudget* budget_ = nullptr;
    std::uint64_t bytes_ = 0;
  };

  // What the budget has seen, for the batch's own checks and for tests.
  struct Accounting {
    std::uint64_t reservedBytes = 0;  // reserved now
    unsigned holders = 0;             // reservations held now
    unsigned waiting = 0;             // calls of Reserve() waiting now
    std::uint64_t peakBytes = 0;      // the most ever reserved at once
    // The most ever reserved at once while two or more reservations were held: never above
    // the limit, since only a reservation alone may exceed it.
    std::uint64_t peakSharedBytes = 0;
    std::uint64_t reservations = 0;   // reservations granted so far
  };

  // `limitBytes` 0 means DefaultBytes().
  explicit MemoryBudget(std::uint64_t limitBytes = 0);
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // Waits until `bytes` fit (see above), then holds them. After Cancel(), returns at once
  // with a reservation that is not held.
  Reservation Reserve(std::uint64_t bytes);
  // Ends every wait and refuses every later Reserve(). Reservations held stay valid.
  void Cancel();

  std::uint64_t LimitBytes() const { return limit_; }
  Accounting Snapshot() const;

  // FitMemoryBudget for the default workers: 2 GiB, or half the physical memory when that
  // is less, and less under a cgroup memory limit or RLIMIT_AS (job/machine_fit.h).
  static std::uint64_t DefaultBytes();

 private:
  // One call of Reserve() waiting, on its own stack.
  struct Waiter {
    std::uint64_t bytes = 0;
    bool granted = false;
    std::condition_variable wake;
  };

  void Give(std::uint64_t bytes);
  // With the lock held: whether `bytes` may be reserved beside what is held now.
  bool Fits(std::uint64_t bytes) const;
  // With the lock held: counts `bytes` as reserved.
  void Take(std::uint64_t bytes);
  // With the lock held: grants the waiters at the head of the line, in order, while they
  // fit, and wakes each of them.
  void GrantInOrder();

  const std::uint64_t limit_;
  mutable std::mutex mutex_;
  Accounting now_;
  std::deque<Waiter*> line_;  // the waiting calls, in the order they came
  bool cancelled_ = false;
};

}  // namespace picresize::job
