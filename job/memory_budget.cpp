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
  const std::uint64_t ticket = nextTicket_++;
  ++now_.waiting;
  // Alone, anything fits; beside others, only what stays within the limit.
  changed_.wait(lock, [&] {
    return cancelled_ || (ticket == serving_ && (now_.holders == 0 || now_.reservedBytes + bytes <= limit_));
  });
  --now_.waiting;
  if (cancelled_) return {};
  ++serving_;
  now_.reservedBytes += bytes;
  ++now_.holders;
  ++now_.reservations;
  now_.peakBytes = std::max(now_.peakBytes, now_.reservedBytes);
  if (now_.holders >= 2) now_.peakSharedBytes = std::max(now_.peakSharedBytes, now_.reservedBytes);
  lock.unlock();
  // The next in line may fit as well.
  changed_.notify_all();
  return Reservation(this, bytes);
}

void MemoryBudget::Give(std::uint64_t bytes) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    now_.reservedBytes -= bytes;
    --now_.holders;
  }
  changed_.notify_all();
}

void MemoryBudget::Cancel() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

MemoryBudget::Accounting MemoryBudget::Snapshot() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

}  // namespace picresize::job
