#include "job/memory_budget.h"

#include <algorithm>
#include <utility>

#include "job/machine_fit.h"
#include "platform/process_share.h"

namespace picresize::job {

MemoryBudget::Reservation::Reservation(Reservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

MemoryBudget::Reservation& MemoryBudget::Reservation::operator=(Reservation&& other) noexcept {
  if (this != &other) {
    Release();
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

MemoryBudget::Reservation::~Reservation() { Release(); }

void MemoryBudget::Reservation::Release() {
  if (budget_ != nullptr) budget_->Give(bytes_);
  budget_ = nullptr;
  bytes_ = 0;
}

MemoryBudget::MemoryBudget(std::uint64_t limitBytes) : limit_(limitBytes == 0 ? DefaultBytes() : limitBytes) {}

std::uint64_t MemoryBudget::DefaultBytes() {
  const ProcessShare share = ReadProcessShare();
  return FitMemoryBudget(share, FitWorkers(share));
}

MemoryBudget::Reservation MemoryBudget::Reserve(std::uint64_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (cancelled_) return {};
  // Nobody ahead in line: it goes now if it fits.
  if (line_.empty() && Fits(bytes)) {
    Take(bytes);
    return Reservation(this, bytes);
  }
  Waiter me;
  me.bytes = bytes;
  line_.push_back(&me);
  ++now_.waiting;
  // Granted by whoever made room for it (GrantInOrder), which has counted it already.
  me.wake.wait(lock, [&] { return me.granted || cancelled_; });
  --now_.waiting;
  if (!me.granted) return {};  // Cancel() has emptied the line
  return Reservation(this, bytes);
}

bool MemoryBudget::Fits(std::uint64_t bytes) const {
  // Alone, anything fits; beside others, only what stays within the limit.
  return now_.holders == 0 || now_.reservedBytes + bytes <= limit_;
}

void MemoryBudget::Take(std::uint64_t bytes) {
  now_.reservedBytes += bytes;
  ++now_.holders;
  ++now_.reservations;
  now_.peakBytes = std::max(now_.peakBytes, now_.reservedBytes);
  if (now_.holders >= 2) now_.peakSharedBytes = std::max(now_.peakSharedBytes, now_.reservedBytes);
}

void MemoryBudget::GrantInOrder() {
  while (!line_.empty() && Fits(line_.front()->bytes)) {
    Waiter* next = line_.front();
    line_.pop_front();
    Take(next->bytes);
    next->granted = true;
    // Under the lock: once it is released the waiter may leave and its wake-up be gone.
    next->wake.notify_one();
  }
}

void MemoryBudget::Give(std::uint64_t bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  now_.reservedBytes -= bytes;
  --now_.holders;
  GrantInOrder();
}

void MemoryBudget::Cancel() {
  const std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = true;
  for (Waiter* waiter : line_) waiter->wake.notify_one();
  line_.clear();
}

MemoryBudget::Accounting MemoryBudget::Snapshot() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

}  // namespace picresize::job
