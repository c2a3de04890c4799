// ProcessShare: the part of the machine that this process is given, as the system tells it.
//
// The CPUs it may run on (its affinity mask, as nproc counts them), the cgroup v2 limits of
// its cgroup and of every cgroup above it, its address-space limit (RLIMIT_AS) with what it
// uses of it now, and the physical memory. The cgroup files and the process's own figures
// are read under a root folder: "/" for the system itself, a fake tree in a test. What
// cannot be read counts as no limit (a system without cgroup v2, a /proc that is not
// mounted). Plain functions that read afresh on every call; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace picresize {

// The tightest cgroup v2 limits on the way from the process's cgroup up to the root.
struct CgroupLimits {
  // The smallest cpu.max quota ÷ period, rounded up, at least 1. Empty: no quota ("max").
  std::optional<unsigned> cpus;
  // The smallest memory.max in bytes. Empty: none ("max").
  std::optional<std::uint64_t> memoryBytes;
};

struct ProcessShare {
  unsigned affinityCpus = 0;  // CPUs in the affinity mask; 0 when it could not be read
  CgroupLimits cgroup;
  std::optional<std::uint64_t> addressSpaceLimit;  // the soft RLIMIT_AS; empty: unlimited
  std::uint64_t addressSpaceUsed = 0;              // the process's mapped size now (VmSize)
  std::uint64_t residentBytes = 0;                 // its resident memory now (RSS)
  std::uint64_t threadStackBytes = 0;              // the stack that a new thread gets
  std::uint64_t physicalBytes = 0;                 // the machine's memory; 0 when unknown
};

// The process's cgroup v2 path from ROOT/proc/self/cgroup (its "0::PATH" line), then
// cpu.max and memory.max in ROOT/sys/fs/cgroup/PATH and in every folder above it up to
// ROOT/sys/fs/cgroup itself (or ROOT/sys/fs/cgroup/unified, where a hybrid system mounts
// cgroup v2 there).
CgroupLimits ReadCgroupLimits(const std::string& root);

// Everything above: the cgroups and the process's sizes (ROOT/proc/self/statm) under
// `root`, the affinity, the limits and the thread stack from the system calls.
ProcessShare ReadProcessShare(const std::string& root = "/");

}  // namespace picresize
