// How a batch fits the share of the machine that it is given (platform/process_share.h):
// how many workers it runs when not told, and how much memory they may reserve together.
//
// Workers: the CPUs that the process may run on, capped by the cgroup CPU quota (a task
// given 4 CPUs of a 64-core node runs 4), and by the address space: under RLIMIT_AS, only
// as many as leave each worker its reserve and kMinShareBytes of budget (FitWorkerLimit,
// which also caps an explicit -j).
//
// Budget: 2 GiB, or half the physical memory when less; under RLIMIT_AS, no more than the
// limit less the address space in use at the start, less one reserve per worker and
// kSlackBytes. Under a cgroup memory limit, which counts resident memory, no more than the
// room (the limit less what the cgroup uses at the start: the process itself and any other
// process in it) less a margin (CgroupMarginBytes) and what the process holds beside the
// reservations. The allocator keeps freed pictures for the next (picture_heap.h) only where
// the room holds the whole budget, the margin, kSlackBytes and kMinShareBytes a worker for
// what each worker's heap keeps of its largest pictures: on a mixed batch (bench/memory/
// mixed.sh) 15 workers' heaps kept some 370 MB beyond the budget. Elsewhere the allocator
// gives every freed picture back at once (FitReturnsFreedPictures), which leaves only
// kReturnedSlackBytes beside the reservations: 15 workers each keeping its last picture had
// held 150 MB under a limit of 120 MiB and made the budget one picture at a time. Either way
// the resident memory stays under the limit less the margin. Never below kFloorBytes: a
// picture larger than the budget still runs, alone.
//
// A worker's reserve is what a thread takes of the address space beside the pictures it
// reserves from the budget: its stack (the thread default, RLIMIT_STACK's soft value,
// 8 MiB as a rule) and its malloc arena, which glibc maps as one 64 MiB heap per arena on a
// 64-bit system (twice the largest mmap threshold) before the thread's first allocation
// (kArenaBytes). Of these only the pages touched are resident: a cgroup, which counts
// resident memory, sees a few hundred kilobytes a worker.
//
// Pure functions of their arguments; any thread.
#pragma once

#include <cstdint>

#include "platform/process_share.h"

namespace picresize::job {

inline constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// The budget where nothing else limits it.
inline constexpr std::uint64_t kLargestBudgetBytes = std::uint64_t{2} << 30;
// What the process takes beside the reservations while the allocator keeps freed pictures:
// its arenas' free lists, libraries' tables, estimates that err by a little. The benchmarks
// hold the peak to budget + 150 MB.
inline constexpr std::uint64_t kSlackBytes = 150'000'000;
// The same while the allocator gives freed pictures back (bench/memory/limit.sh: 15 workers
// one picture at a time took 8 MB more than one worker; the libraries and the arenas'
// small blocks are the rest).
inline constexpr std::uint64_t kReturnedSlackBytes = 16 * kMiB;
// glibc's heap for each thread's arena on 64-bit (HEAP_MAX_SIZE).
inline constexpr std::uint64_t kArenaBytes = 64 * kMiB;
// The least budget that an extra worker must bring under RLIMIT_AS: a 12 MP photograph to
// a small target reserves some 30 MB.
inline constexpr std::uint64_t kMinShareBytes = 32 * kMiB;
// The budget is never smaller than this.
inline constexpr std::uint64_t kFloorBytes = 16 * kMiB;

// A worker's reserve of address space (see above).
std::uint64_t WorkerReserveBytes(const ProcessShare& share);

// What stays free under a cgroup memory limit of `limitBytes`, a sixteenth of it and at
// least 16 MiB: the page cache of the files being read and written and the kernel's own
// memory are charged to the cgroup too, and an estimate may err low.
std::uint64_t CgroupMarginBytes(std::uint64_t limitBytes);

// The most workers that the limits leave room for (under RLIMIT_AS, see above); UINT_MAX
// when nothing caps them. At least 1.
unsigned FitWorkerLimit(const ProcessShare& share);

// The default number of workers, at least 1.
unsigned FitWorkers(const ProcessShare& share);

// Whether the allocator must give freed pictures back to the system at once for `workers`
// workers: a cgroup memory limit leaves less room than the whole budget, its margin,
// kSlackBytes and kMinShareBytes a worker (see above). Keeping them is faster where it
// fits: giving each back costs its page faults again, 20 % of the batch's speed on 15
// workers with 12 MP photographs, half of it on a mixed batch of larger pictures.
bool FitReturnsFreedPictures(const ProcessShare& share, unsigned workers);

// The default memory budget for `workers` workers, in bytes.
std::uint64_t FitMemoryBudget(const ProcessShare& share, unsigned workers);

// The malloc arenas (the main one included) that may exist under RLIMIT_AS beside `workers`
// workers' stacks and a budget of `budgetBytes`: each arena but the main one maps a 64 MiB
// heap, and glibc makes one for every thread that allocates while the address space takes
// it, so with more workers than reserves fit the heaps took the room the pictures needed
// and pictures failed for memory, even alone. At least 1 (the main arena, which every
// thread then shares), at most one per worker beside it. While freed pictures are given
// back (FitReturnsFreedPictures), also no more than one beside the main arena for each
// kMinShareBytes of budget: each arena keeps some of its small blocks, and workers beyond
// those that the budget lets run at once only wait. 0 without either limit: glibc's own.
unsigned FitHeapArenas(const ProcessShare& share, unsigned workers, std::uint64_t budgetBytes);

// The most that one picture may reserve even alone: under a cgroup memory limit, that limit
// less what the cgroup uses at the start (at least the process's resident memory), since a picture that needs more would have the
// kernel end the whole process (a cgroup's limit is enforced by its OOM killer, not by a
// failed allocation); it fails instead. Without a cgroup limit, no ceiling (UINT64_MAX):
// RLIMIT_AS and the system's memory fail allocations, which a picture survives.
std::uint64_t FitMemoryCeiling(const ProcessShare& share);

}  // namespace picresize::job
