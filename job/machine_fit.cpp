#include "job/machine_fit.h"

#include <algorithm>
#include <climits>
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

// What a cgroup memory limit leaves the process: the limit less what the cgroup uses, the
// process's own resident memory at least. Empty: no limit.
std::optional<std::uint64_t> CgroupRoom(const ProcessShare& share) {
  if (!share.cgroup.memoryBytes) return std::nullopt;
  const std::uint64_t used = std::max(share.cgroup.memoryUsedBytes.value_or(0), share.residentBytes);
  return *share.cgroup.memoryBytes > used ? *share.cgroup.memoryBytes - used : 0;
}

// The budget where no limit of the process binds.
std::uint64_t UnlimitedBudget(const ProcessShare& share) {
  std::uint64_t budget = kLargestBudgetBytes;
  if (share.physicalBytes != 0) budget = std::min(budget, share.physicalBytes / 2);
  return budget;
}

std::uint64_t Less(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

std::uint64_t WorkerReserveBytes(const ProcessShare& share) {
  const std::uint64_t stack = share.threadStackBytes != 0 ? share.threadStackBytes : 8 * kMiB;
  return stack + kArenaBytes;
}

std::uint64_t CgroupMarginBytes(std::uint64_t limitBytes) { return std::max(16 * kMiB, limitBytes / 16); }

unsigned FitWorkerLimit(const ProcessShare& share) {
  std::uint64_t fit = UINT_MAX;
  if (const std::optional<std::uint64_t> room = AddressRoom(share)) {
    fit = std::min(fit, *room / (WorkerReserveBytes(share) + kMinShareBytes));
  }
  return std::max(static_cast<unsigned>(fit), 1U);
}

unsigned FitWorkers(const ProcessShare& share) {
  unsigned workers = share.affinityCpus;
  if (workers == 0) workers = std::max(1U, std::thread::hardware_concurrency());
  if (share.cgroup.cpus) workers = std::min(workers, *share.cgroup.cpus);
  return std::max(std::min(workers, FitWorkerLimit(share)), 1U);
}

bool FitReturnsFreedPictures(const ProcessShare& share, unsigned workers) {
  const std::optional<std::uint64_t> room = CgroupRoom(share);
  if (!room) return false;
  // Each worker's heap keeps what its largest pictures freed: beside the whole budget, that
  // fits only where the room has 32 MiB a worker to spare beyond the margin and the slack.
  const std::uint64_t keeping = UnlimitedBudget(share) + CgroupMarginBytes(*share.cgroup.memoryBytes) + kSlackBytes +
                                std::uint64_t{std::max(workers, 1U)} * kMinShareBytes;
  return *room < keeping;
}

std::uint64_t FitMemoryBudget(const ProcessShare& share, unsigned workers) {
  std::uint64_t budget = UnlimitedBudget(share);
  if (const std::optional<std::uint64_t> room = CgroupRoom(share)) {
    const std::uint64_t slack = FitReturnsFreedPictures(share, workers) ? kReturnedSlackBytes : kSlackBytes;
    budget = std::min(budget, Less(*room, CgroupMarginBytes(*share.cgroup.memoryBytes) + slack));
  }
  if (const std::optional<std::uint64_t> room = AddressRoom(share)) {
    const std::uint64_t reserves = std::uint64_t{std::max(workers, 1U)} * WorkerReserveBytes(share);
    budget = std::min(budget, Less(*room, reserves));
  }
  return std::max(budget, kFloorBytes);
}

unsigned FitHeapArenas(const ProcessShare& share, unsigned workers, std::uint64_t budgetBytes) {
  std::uint64_t heaps = UINT_MAX;
  if (const std::optional<std::uint64_t> room = AddressRoom(share)) {
    const std::uint64_t stacks = std::uint64_t{workers} * (WorkerReserveBytes(share) - kArenaBytes);
    heaps = Less(*room, stacks + budgetBytes) / kArenaBytes;
  }
  if (FitReturnsFreedPictures(share, workers)) heaps = std::min(heaps, std::max<std::uint64_t>(budgetBytes / kMinShareBytes, 1));
  if (heaps == UINT_MAX) return 0;
  return 1 + static_cast<unsigned>(std::min<std::uint64_t>(heaps, workers));
}

std::uint64_t FitMemoryCeiling(const ProcessShare& share) {
  const std::optional<std::uint64_t> room = CgroupRoom(share);
  return room ? *room : UINT64_MAX;
}

}  // namespace picresize::job
