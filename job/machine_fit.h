// How a batch fits the share of the machine that it is given (platform/process_share.h):
// how many workers it runs when not told, and how much memory they may reserve together.
//
// Workers: the CPUs that the process may run on, capped by the cgroup CPU quota (a task
// given 4 CPUs of a 64-core node runs 4), and by the address space: under RLIMIT_AS, only
// as many as leave each worker its reserve and kMinShareBytes of budget.
//
// Budget: 2 GiB, or half the physical memory when less; under a cgroup memory.max, no more
// than that limit less the process's resident memory at the start and kSlackBytes; under
// RLIMIT_AS, no more than the limit less the address space in use at the start, less one
// reserve per worker and kSlackBytes. Never below kFloorBytes: a picture larger than the
// budget still runs, alone.
//
// A worker's reserve is what a thread takes of the address space beside the pictures it
// reserves from the budget: its stack (the thread default, RLIMIT_STACK's soft value,
// 8 MiB as a rule) and its malloc arena, which glibc maps as one 64 MiB heap per arena on a
// 64-bit system (twice the largest mmap threshold) before the thread's first allocation
// (kArenaBytes).
//
// Pure functions of their arguments; any thread.
#pragma once

#include <cstdint>

#include "platform/process_share.h"

namespace picresize::job {

inline constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// The budget where nothing else limits it.
inline constexpr std::uint64_t kLargestBudgetBytes = std::uint64_t{2} << 30;
// What the process takes beside the reservations: the allocator's free lists, libraries'
// tables, estimates that err by a little. The benchmarks hold the peak to budget + 150 MB.
inline constexpr std::uint64_t kSlackBytes = 150'000'000;
// glibc's heap for each thread's arena on 64-bit (HEAP_MAX_SIZE).
inline constexpr std::uint64_t kArenaBytes = 64 * kMiB;
// The least budget that an extra worker must bring under RLIMIT_AS: a 12 MP photograph to
// a small target reserves some 30 MB.
inline constexpr std::uint64_t kMinShareBytes = 32 * kMiB;
// The budget is never smaller than this.
inline constexpr std::uint64_t kFloorBytes = 16 * kMiB;

// A worker's reserve of address space (see above).
std::uint64_t WorkerReserveBytes(const ProcessShare& share);

// The default number of workers, at least 1.
unsigned FitWorkers(const ProcessShare& share);

// The default memory budget for `workers` workers, in bytes.
std::uint64_t FitMemoryBudget(const ProcessShare& share, unsigned workers);

// The malloc arenas (the main one included) that may exist under RLIMIT_AS beside `workers`
// workers' stacks and a budget of `budgetBytes`: each arena but the main one maps a 64 MiB
// heap, and glibc makes one for every thread that allocates while the address space takes
// it, so with more workers than reserves fit the heaps took the room the pictures needed
// and pictures failed for memory, even alone. At least 1 (the main arena, which every
// thread then shares), at most one per worker beside it. 0 without a limit: glibc's own.
unsigned FitHeapArenas(const ProcessShare& share, unsigned workers, std::uint64_t budgetBytes);

// The most that one picture may reserve even alone: under a cgroup memory.max, that limit
// less the resident memory at the start, since a picture that needs more would have the
// kernel end the whole process (a cgroup's limit is enforced by its OOM killer, not by a
// failed allocation); it fails instead. Without a cgroup limit, no ceiling (UINT64_MAX):
// RLIMIT_AS and the system's memory fail allocations, which a picture survives.
std::uint64_t FitMemoryCeiling(const ProcessShare& share);

}  // namespace picresize::job
