// ProcessShare: the part of the machine that this process is given, as the system tells it.
//
// The CPUs it may run on (its affinity mask, as nproc counts them), the cgroup limits (v2
// and v1) of its cgroup and of every cgroup above it with what those cgroups use already,
// its address-space limit (RLIMIT_AS) with what it uses of it now, and the physical memory.
// The cgroup files and the process's own figures are read under a root folder: "/" for the
// system itself, a fake tree in a test. What cannot be read counts as no limit (a system
// without cgroups, a /proc that is not mounted). Plain functions that read afresh on every
// call; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace picresize {

// The tightest cgroup limits on the way from the process's cgroup up to the root, v2 and v1
// alike (a hybrid system has both).
struct CgroupLimits {
  // The smallest CPU quota ÷ period, rounded up, at least 1 (v2 cpu.max; v1
  // cpu.cfs_quota_us ÷ cpu.cfs_period_us). Empty: no quota ("max", -1).
  std::optional<unsigned> cpus;
  // The memory limit of the cgroup that has the least room left under it (v2 memory.max, v1
  // memory.limit_in_bytes), in bytes. Empty: none ("max", or v1's page-rounded LONG_MAX).
  std::optional<std::uint64_t> memoryBytes;
  // What that cgroup uses now, the process itself and every other process in it (others'
  // shards of one job, say): memory.current (v1 memory.usage_in_bytes) less the file pages
  // that the kernel drops first (memory.stat's inactive_file, v1 total_inactive_file), as
  // container tools count a working set. Empty: not readable.
  std::optional<std::uint64_t> memoryUsedBytes;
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

// The process's cgroup paths from ROOT/proc/self/cgroup, then the limits in each folder on
// the way from that path up to the hierarchy's mount folder, which is read too:
//   v2, the "0::PATH" line: cpu.max, memory.max, memory.current and memory.stat under
//     ROOT/sys/fs/cgroup (or ROOT/sys/fs/cgroup/unified, where a hybrid system mounts it);
//   v1, the lines that name the memory and the cpu controller ("4:memory:PATH",
//     "2:cpu,cpuacct:PATH"): memory.limit_in_bytes, memory.usage_in_bytes and memory.stat
//     under ROOT/sys/fs/cgroup/memory; cpu.cfs_quota_us and cpu.cfs_period_us under
//     ROOT/sys/fs/cgroup/cpu (or cpu,cpuacct).
// In a container the mount folder is often the container's own cgroup while the path still
// names it from the host's root: the folders below the mount that do not exist give nothing,
// and the mount folder's own files hold.
CgroupLimits ReadCgroupLimits(const std::string& root);

// Everything above: the cgroups and the process's sizes (ROOT/proc/self/statm) under
// `root`, the affinity, the limits and the thread stack from the system calls.
ProcessShare ReadProcessShare(const std::string& root = "/");

}  // namespace picresize
