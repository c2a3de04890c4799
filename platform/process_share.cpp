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

// cgroup v1 writes "no limit" as LONG_MAX rounded down to a page; no real limit comes near.
constexpr std::uint64_t kNoV1Limit = std::uint64_t{1} << 62;

// A path of /proc/self/cgroup as a folder below the hierarchy's mount. A path that climbs
// out of the namespace ("/../..", a process moved outside it) names no folder here: only the
// mount folder's files are read then.
std::string FolderPath(std::string path) {
  if (path.find("/..") != std::string::npos || path.empty() || path[0] != '/') return {};
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

// The paths in /proc/self/cgroup ("ID:CONTROLLERS:PATH"): cgroup v2's "0::PATH" and the v1
// hierarchies that hold the memory and the cpu controller. Empty optionals: no such line.
struct CgroupPaths {
  std::optional<std::string> unified, memory, cpu;
};

bool NamesController(std::string_view controllers, std::string_view name) {
  while (!controllers.empty()) {
    const std::size_t comma = controllers.find(',');
    if (controllers.substr(0, comma) == name) return true;
    if (comma == std::string_view::npos) break;
    controllers.remove_prefix(comma + 1);
  }
  return false;
}

CgroupPaths ReadCgroupPaths(const std::string& root) {
  CgroupPaths paths;
  std::ifstream in(root + "/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string_view controllers = std::string_view(line).substr(first + 1, second - first - 1);
    std::string path = FolderPath(line.substr(second + 1));
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      paths.unified = std::move(path);
    } else if (NamesController(controllers, "memory")) {
      paths.memory = std::move(path);
    } else if (NamesController(controllers, "cpu")) {
      paths.cpu = std::move(path);
    }
  }
  return paths;
}

// Calls `read(folder)` for the folder of `path` under `base` and every folder above it, up
// to `base` itself.
template <typename Read>
void EachFolderUp(const std::string& base, std::string path, Read read) {
  for (;;) {
    read(base + path);
    if (path.empty()) break;
    path.erase(path.rfind('/'));
  }
}

// A key's value in memory.stat ("inactive_file 123"); empty when it is not there.
std::optional<std::uint64_t> StatValue(const std::string& file, std::string_view key) {
  std::ifstream in(file);
  std::string name, value;
  while (in >> name >> value) {
    if (name == key) return ReadNumber(value);
  }
  return std::nullopt;
}

// What the cgroup in `folder` uses: `usage` less the stat's `inactiveKey`. Empty when the
// usage cannot be read.
std::optional<std::uint64_t> UsedBytes(const std::string& folder, const char* usage, std::string_view inactiveKey) {
  const std::optional<std::uint64_t> used = ReadNumber(FirstLine(folder + "/" + usage));
  if (!used) return std::nullopt;
  const std::uint64_t inactive = StatValue(folder + "/memory.stat", inactiveKey).value_or(0);
  return *used > inactive ? *used - inactive : 0;
}

// Keeps the cgroup with the least room: its limit and what it uses (none read: the limit
// alone, as if it were empty).
void TakeMemoryLimit(CgroupLimits& limits, std::uint64_t limit, std::optional<std::uint64_t> used) {
  const auto room = [](std::uint64_t l, std::optional<std::uint64_t> u) { return l > u.value_or(0) ? l - u.value_or(0) : 0; };
  if (limits.memoryBytes && room(*limits.memoryBytes, limits.memoryUsedBytes) <= room(limit, used)) return;
  limits.memoryBytes = limit;
  limits.memoryUsedBytes = used;
}

void TakeCpus(CgroupLimits& limits, std::optional<unsigned> cpus) {
  if (cpus) limits.cpus = std::min(limits.cpus.value_or(*cpus), *cpus);
}

// cpu.cfs_quota_us (-1: none) ÷ cpu.cfs_period_us, rounded up.
std::optional<unsigned> V1Cpus(const std::string& folder) {
  const std::string quota = FirstLine(folder + "/cpu.cfs_quota_us");
  const std::string period = FirstLine(folder + "/cpu.cfs_period_us");
  return CpusOf(quota + " " + period);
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
  const std::string mounts = root + "/sys/fs/cgroup";
  const CgroupPaths paths = ReadCgroupPaths(root);
  CgroupLimits limits;
  if (paths.unified) {
    std::string base = mounts;
    if (!Exists(base + "/cgroup.controllers") && Exists(base + "/unified/cgroup.controllers")) base += "/unified";
    EachFolderUp(base, *paths.unified, [&](const std::string& folder) {
      TakeCpus(limits, CpusOf(FirstLine(folder + "/cpu.max")));
      if (const std::optional<std::uint64_t> bytes = ReadNumber(FirstLine(folder + "/memory.max"))) {
        TakeMemoryLimit(limits, *bytes, UsedBytes(folder, "memory.current", "inactive_file"));
      }
    });
  }
  if (paths.memory) {
    EachFolderUp(mounts + "/memory", *paths.memory, [&](const std::string& folder) {
      const std::optional<std::uint64_t> bytes = ReadNumber(FirstLine(folder + "/memory.limit_in_bytes"));
      if (bytes && *bytes < kNoV1Limit) {
        TakeMemoryLimit(limits, *bytes, UsedBytes(folder, "memory.usage_in_bytes", "total_inactive_file"));
      }
    });
  }
  if (paths.cpu) {
    // Distributions mount the pair as "cpu,cpuacct" and link "cpu" to it; some only the pair.
    std::string base = mounts + "/cpu";
    if (!Exists(base) && Exists(mounts + "/cpu,cpuacct")) base = mounts + "/cpu,cpuacct";
    EachFolderUp(base, *paths.cpu, [&](const std::string& folder) { TakeCpus(limits, V1Cpus(folder)); });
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
