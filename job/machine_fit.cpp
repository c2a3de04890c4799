/*
 * Turns the process's limits into batch defaults by plain arithmetic. The worker count from
 * FitWorkers feeds FitMemoryBudget, and FitHeapArenas takes both results; FitMemoryCeiling stands
 * apart. AddressRoom is the shared base wherever the address-space limit counts. The values are
 * unsigned, so each subtraction from a limit is guarded by a comparison and stops at 0 instead of
 * wrapping.
 */
#include "job/machine_fit.h"

#include <algorithm>
#include <cstdint>
#include <thread>

namespace picresize::job {

namespace {

// What RLIMIT_AS leaves for the workers' reserves and the budget: the limit less what is
// mapped at the start and the slack. Empty: no limit.
std::optional<std::uint64_t> AddressRoom(const ProcessShare& share) {
  if (!share.addressSpaceLimit) return std::nullopt;
  const std::uint64_t taken = share.addressSpaceUsed + kSlackBytes;
  return *share.addressSpaceLimit > taken ? *share.addressSpaceLimit - taken : 0;
}

}  // namespace

std::uint64_t WorkerReserveBytes(const ProcessShare& share) {
  const std::uint64_t stack = share.threadStackBytes != 0 ? share.threadStackBytes : 8 * kMiB;
  return stack + kArenaBytes;
}

unsigned FitWorkers(const ProcessShare& share) {
  unsigned workers = share.affinityCpus;
  // hardware_concurrency() may return 0 when the count is unknown.
  if (workers == 0) workers = std::max(1U, std::thread::hardware_concurrency());
  if (share.cgroup.cpus) workers = std::min(workers, *share.cgroup.cpus);
  if (const std::optional<std::uint64_t> room = AddressRoom(share)) {
    // With 8 MiB stacks a worker needs 8 + 64 + 32 = 104 MiB, so 1000 MiB of room fits 9.
    const std::uint64_t fit = *room / (WorkerReserveBytes(share) + kMinShareBytes);
    workers = static_cast<unsigned>(std::min<std::uint64_t>(workers, fit));
  }
  return std::max(workers, 1U);
}

std::uint64_t FitMemoryBudget(const ProcessShare& share, unsigned workers) {
  std::uint64_t budget = kLargestBudgetBytes;
  if (share.physicalBytes != 0) budget = std::min(budget, share.physicalBytes / 2);
  if (share.cgroup.memoryBytes) {
    const std::uint64_t taken = share.residentBytes + kSlackBytes;
    budget = std::min(budget, *share.cgroup.memoryBytes > taken ? *share.cgroup.memoryBytes - taken : 0);
  }
  if (const std::optional<std::uint64_t> room = AddressRoom(share)) {
    const std::uint64_t reserves = std::uint64_t{std::max(workers, 1U)} * WorkerReserveBytes(share);
    budget = std::min(budget, *room > reserves ? *room - reserves : 0);
  }
  return std::max(budget, kFloorBytes);
}

unsigned FitHeapArenas(const ProcessShare& share, unsigned workers, std::uint64_t budgetBytes) {
  const std::optional<std::uint64_t> room = AddressRoom(share);
  if (!room) return 0;
  // Stacks only, since the arenas are what is being counted. With 1000 MiB of room, 9 workers and
  // a 352 MiB budget, 576 MiB remain: 9 heaps, so 10 arenas.
  const std::uint64_t stacks = std::uint64_t{workers} * (WorkerReserveBytes(share) - kArenaBytes);
  const std::uint64_t taken = stacks + budgetBytes;
  const std::uint64_t heaps = *room > taken ? (*room - taken) / kArenaBytes : 0;
  return 1 + static_cast<unsigned>(std::min<std::uint64_t>(heaps, workers));
}

std::uint64_t FitMemoryCeiling(const ProcessShare& share) {
  if (!share.cgroup.memoryBytes) return UINT64_MAX;
  // Unlike the budget, this takes off no slack and has no floor, so it can be 0.
  return *share.cgroup.memoryBytes > share.residentBytes ? *share.cgroup.memoryBytes - share.residentBytes : 0;
}

}  // namespace picresize::job
