/*
 * Gathers the CPU and memory bounds of this process from system calls and from files under a given
 * root. ReadProcessShare takes the affinity, the memory sizes and the stack size, and leaves the
 * cgroups to ReadCgroupLimits, which starts at the process's own cgroup and climbs to the mount's
 * root, keeping the smallest value seen for each limit. A limit file that is absent or malformed
 * gives no number, so it drops out of that minimum instead of failing the call.
 */
#include "platform/process_share.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace picresize {

namespace {

// The first line of a small file; empty when it cannot be read.
std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  return line;
}

// `root` with no trailing slash, so that "/" and a test's folder join paths alike.
std::string Trimmed(std::string root) {
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Takes digits only: "max", a sign, a space or an empty text gives no value, and so does a number
// above UINT64_MAX.
std::optional<std::uint64_t> ReadNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before the multiplication, because an unsigned product that wraps round would pass
    // for a small limit.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// "QUOTA PERIOD" (microseconds), or "max PERIOD" for none.
std::optional<unsigned> CpusOf(const std::string& cpuMax) {
  std::istringstream in(cpuMax);
  std::string quotaText, periodText;
  in >> quotaText >> periodText;
  const std::optional<std::uint64_t> quota = ReadNumber(quotaText);
  const std::optional<std::uint64_t> period = ReadNumber(periodText);
  if (!quota || !period || *period == 0) return std::nullopt;
  // Rounds up: a quota of 150000 over a period of 100000 gives 249999 / 100000 = 2 CPUs. A quota
  // of 0 still counts as 1.
  const std::uint64_t cpus = std::max<std::uint64_t>(1, (*quota + *period - 1) / *period);
  return static_cast<unsigned>(std::min<std::uint64_t>(cpus, UINT32_MAX));
}

// The cgroup v2 path in /proc/self/cgroup: "0::/PATH". A path that climbs out of the
// namespace ("/../..", a process moved outside it) names no folder here: only the root's
// files are read then.
std::string CgroupPath(const std::string& root) {
  std::ifstream in(root + "/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("0::", 0) != 0) continue;
    std::string path = line.substr(3);
    if (path.find("/..") != std::string::npos || path.empty() || path[0] != '/') return {};
    while (!path.empty() && path.back() == '/') path.pop_back();
    // The root cgroup ("0::/") ends up empty here too, so the caller then reads the base folder
    // alone.
    return path;
  }
  return {};
}

unsigned AffinityCpus() {
  // Grown until the kernel's mask fits: machines with more than 1024 CPUs exist.
  for (int cpus = 1024; cpus <= (1 << 22); cpus *= 4) {
    cpu_set_t* set = CPU_ALLOC(static_cast<std::size_t>(cpus));
    if (set == nullptr) return 0;
    const std::size_t size = CPU_ALLOC_SIZE(static_cast<std::size_t>(cpus));
    CPU_ZERO_S(size, set);
    const int got = ::sched_getaffinity(0, size, set);
    const int count = got == 0 ? CPU_COUNT_S(size, set) : 0;
    // Kept before CPU_FREE, which could overwrite errno.
    const int error = errno;
    CPU_FREE(set);
    if (got == 0) return static_cast<unsigned>(count);
    // EINVAL says that the mask was smaller than the kernel's, so the next round tries one four
    // times as large; any other error ends the search.
    if (error != EINVAL) return 0;
  }
  return 0;
}

std::uint64_t ThreadStackBytes() {
  pthread_attr_t attr;
  if (::pthread_getattr_default_np(&attr) != 0) return 0;
  std::size_t size = 0;
  const int got = ::pthread_attr_getstacksize(&attr, &size);
  ::pthread_attr_destroy(&attr);
  return got == 0 ? size : 0;
}

}  // namespace

CgroupLimits ReadCgroupLimits(const std::string& rootFolder) {
  const std::string root = Trimmed(rootFolder);
  CgroupLimits limits;
  std::string base = root + "/sys/fs/cgroup";
  if (!Exists(base + "/cgroup.controllers") && Exists(base + "/unified/cgroup.controllers")) base += "/unified";
  std::string path = CgroupPath(root);
  for (;;) {
    const std::string folder = base + path;
    if (const std::optional<unsigned> cpus = CpusOf(FirstLine(folder + "/cpu.max"))) {
      limits.cpus = std::min(limits.cpus.value_or(*cpus), *cpus);
    }
    if (const std::optional<std::uint64_t> bytes = ReadNumber(FirstLine(folder + "/memory.max"))) {
      limits.memoryBytes = std::min(limits.memoryBytes.value_or(*bytes), *bytes);
    }
    if (path.empty()) break;
    // A parent's limit binds its children as well, so "/a/b" is followed by "/a" and then by the
    // empty path, which is the base itself. A path that is not empty starts with a slash, so rfind
    // finds one.
    path.erase(path.rfind('/'));
  }
  return limits;
}

ProcessShare ReadProcessShare(const std::string& rootFolder) {
  const std::string root = Trimmed(rootFolder);
  ProcessShare share;
  share.affinityCpus = AffinityCpus();
  share.cgroup = ReadCgroupLimits(root);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  if (pageSize > 0 && pages > 0) share.physicalBytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
  rlimit as{};
  if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) share.addressSpaceLimit = as.rlim_cur;
  std::ifstream statm(root + "/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  // statm counts in pages: its first field is the total mapped size, its second the resident part.
  if (pageSize > 0 && statm >> size >> resident) {
    share.addressSpaceUsed = size * static_cast<std::uint64_t>(pageSize);
    share.residentBytes = resident * static_cast<std::uint64_t>(pageSize);
  }
  share.threadStackBytes = ThreadStackBytes();
  return share;
}

}  // namespace picresize
