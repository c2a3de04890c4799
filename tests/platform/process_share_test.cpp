// ProcessShare: the cgroup v2 and v1 limits, with what their cgroups use, read from fake
// trees (a table of cgroup layouts), and
// the process's own affinity and address-space limit, set in a child process as taskset
// and ulimit -v set them.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/process_share.h"
#include "tests/platform/temp_tree.h"

namespace picresize {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

struct CgroupCase {
  const char* name;
  std::string procCgroup;                     // ROOT/proc/self/cgroup
  std::map<std::string, std::string> files;   // under ROOT/sys/fs/cgroup
  std::optional<unsigned> cpus;
  std::optional<std::uint64_t> memoryBytes;
  std::optional<std::uint64_t> memoryUsedBytes = std::nullopt;
};

class CgroupLimitsTest : public ::testing::TestWithParam<CgroupCase> {};

TEST_P(CgroupLimitsTest, TheTightestLimitOnTheWayToTheRootHolds) {
  const CgroupCase& c = GetParam();
  testing::TempTree tree;
  tree.Dir("proc/self");
  tree.Dir("sys/fs/cgroup");
  std::ofstream(tree.Path("proc/self/cgroup")) << c.procCgroup;
  for (const auto& [rel, text] : c.files) {
    const std::string path = "sys/fs/cgroup/" + rel;
    tree.Dir(path.substr(0, path.rfind('/')));
    std::ofstream(tree.Path(path)) << text;
  }
  const CgroupLimits limits = ReadCgroupLimits(tree.root());
  EXPECT_EQ(limits.cpus, c.cpus);
  EXPECT_EQ(limits.memoryBytes, c.memoryBytes);
  EXPECT_EQ(limits.memoryUsedBytes, c.memoryUsedBytes);
  // The same with the root given with a trailing slash.
  EXPECT_EQ(ReadCgroupLimits(tree.root() + "/").cpus, c.cpus);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, CgroupLimitsTest,
    ::testing::Values(
        CgroupCase{"no_limits", "0::/user.slice/session-1.scope\n",
                   {{"cgroup.controllers", "cpu memory\n"},
                    {"user.slice/cpu.max", "max 100000\n"},
                    {"user.slice/memory.max", "max\n"},
                    {"user.slice/session-1.scope/cpu.max", "max 100000\n"}},
                   std::nullopt, std::nullopt},
        // A Kubernetes pod limited to 2.5 CPUs and 1 GiB, its container at 4 CPUs: the pod's
        // quota holds, rounded up; the container's smaller memory limit holds.
        CgroupCase{"pod_above_container", "0::/kubepods/pod1/ctr\n",
                   {{"cgroup.controllers", "cpu memory\n"},
                    {"kubepods/pod1/cpu.max", "250000 100000\n"},
                    {"kubepods/pod1/memory.max", "1073741824\n"},
                    {"kubepods/pod1/ctr/cpu.max", "400000 100000\n"},
                    {"kubepods/pod1/ctr/memory.max", "536870912\n"}},
                   3U, kGiB / 2},
        // Half a CPU is still one worker.
        CgroupCase{"fraction_of_a_cpu", "0::/job\n", {{"job/cpu.max", "50000 100000\n"}}, 1U, std::nullopt},
        // A cgroup namespace: the process's own cgroup is the root of what it sees.
        CgroupCase{"namespace_root", "0::/\n", {{"cpu.max", "800000 200000\n"}, {"memory.max", "2147483648\n"}}, 4U,
                   2 * kGiB},
        // A hybrid system mounts cgroup v2 under unified/; its v1 hierarchies hold no limit.
        CgroupCase{"hybrid_unified", "4:memory:/a\n1:cpu:/a\n0::/slurm/job7\n",
                   {{"unified/cgroup.controllers", "cpu\n"}, {"unified/slurm/job7/cpu.max", "400000 100000\n"}}, 4U,
                   std::nullopt},
        // What the cgroup uses already counts: a 4 GB job cgroup of which other processes use
        // 3 GB (3.1 GB less 0.1 GB of inactive file pages, which the kernel drops first).
        CgroupCase{"v2_memory_in_use", "0::/job\n",
                   {{"job/memory.max", "4000000000\n"},
                    {"job/memory.current", "3100000000\n"},
                    {"job/memory.stat", "anon 2900000000\nfile 200000000\ninactive_file 100000000\n"}},
                   std::nullopt, 4'000'000'000U, 3'000'000'000U},
        // The limit with the least room left holds, not the smallest: the parent's 2 GB, of
        // which 1.9 GB are used, leave less than the child's 1 GB with 0.5 GB used.
        CgroupCase{"least_room", "0::/p/c\n",
                   {{"p/memory.max", "2000000000\n"},
                    {"p/memory.current", "1900000000\n"},
                    {"p/c/memory.max", "1000000000\n"},
                    {"p/c/memory.current", "500000000\n"}},
                   std::nullopt, 2'000'000'000U, 1'900'000'000U},
        // cgroup v1, a Docker container: its own cgroup is mounted at each hierarchy's root
        // while /proc/self/cgroup names it from the host's; 1 GiB and 2 CPUs.
        CgroupCase{"v1_container", "12:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n0::/\n",
                   {{"memory/memory.limit_in_bytes", "1073741824\n"},
                    {"memory/memory.usage_in_bytes", "300000000\n"},
                    {"memory/memory.stat", "cache 150000000\ninactive_file 5\ntotal_inactive_file 100000000\n"},
                    {"cpu/cpu.cfs_quota_us", "200000\n"},
                    {"cpu/cpu.cfs_period_us", "100000\n"}},
                   2U, kGiB, 200'000'000U},
        // cgroup v1 under Slurm: the limits sit on the job's parents (the job's own are
        // v1's "none", LONG_MAX rounded to a page, and -1), the cpu pair mounted only as
        // cpu,cpuacct; no usage readable.
        CgroupCase{"v1_hierarchy", "9:memory:/slurm/uid_0/job_5\n3:cpuacct,cpu:/slurm/uid_0/job_5\n",
                   {{"memory/memory.limit_in_bytes", "9223372036854771712\n"},
                    {"memory/slurm/uid_0/memory.limit_in_bytes", "4000000000\n"},
                    {"memory/slurm/uid_0/job_5/memory.limit_in_bytes", "9223372036854771712\n"},
                    {"cpu,cpuacct/slurm/cpu.cfs_quota_us", "350000\n"},
                    {"cpu,cpuacct/slurm/cpu.cfs_period_us", "100000\n"},
                    {"cpu,cpuacct/slurm/uid_0/job_5/cpu.cfs_quota_us", "-1\n"},
                    {"cpu,cpuacct/slurm/uid_0/job_5/cpu.cfs_period_us", "100000\n"}},
                   4U, 4'000'000'000U},
        // v2 and v1 on one system: the tighter of each holds.
        CgroupCase{"v1_and_v2", "4:memory:/a\n2:cpu:/a\n0::/b\n",
                   {{"unified/cgroup.controllers", "cpu memory\n"},
                    {"unified/b/cpu.max", "800000 100000\n"},
                    {"unified/b/memory.max", "500000000\n"},
                    {"memory/a/memory.limit_in_bytes", "900000000\n"},
                    {"cpu/a/cpu.cfs_quota_us", "300000\n"},
                    {"cpu/a/cpu.cfs_period_us", "100000\n"}},
                   3U, 500'000'000U},
        // v2 files in a v1 hierarchy's path, a path that climbs out of the namespace, and
        // files that make no sense: no limit is made up.
        CgroupCase{"v1_only", "4:memory:/a\n1:cpu:/a\n", {{"a/cpu.max", "100000 100000\n"}}, std::nullopt, std::nullopt},
        CgroupCase{"outside_namespace", "0::/../../other\n",
                   {{"memory.max", "3000000000\n"}, {"other/memory.max", "1000\n"}}, std::nullopt, 3'000'000'000U},
        CgroupCase{"garbage", "0::/g\n4:memory:/g\n2:cpu:/g\n",
                   {{"g/cpu.max", "lots 100000\n"},
                    {"g/memory.max", "-1\n"},
                    {"memory/g/memory.limit_in_bytes", "lots\n"},
                    {"cpu/g/cpu.cfs_quota_us", "100000\n"},
                    {"cpu/g/cpu.cfs_period_us", "0\n"}},
                   std::nullopt, std::nullopt},
        CgroupCase{"no_files", "", {}, std::nullopt, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

// Runs `body` in a child process and gives back its exit status, so that the limits it sets
// (affinity, RLIMIT_AS) end with it.
int InChild(int (*body)()) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ProcessShare, CountsTheCpusOfTheAffinityMask) {
  const int status = InChild([] {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (::sched_getaffinity(0, sizeof mine, &mine) != 0) return 10;
    // The first CPU that the process may run on, alone: `taskset -c N`.
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &mine)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0) return 11;
    return static_cast<int>(ReadProcessShare().affinityCpus);
  });
  EXPECT_EQ(status, 1);
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
  EXPECT_EQ(ReadProcessShare().affinityCpus, static_cast<unsigned>(CPU_COUNT(&mine)));
}

TEST(ProcessShare, ReadsTheAddressSpaceLimitAndWhatIsInUse) {
  const int status = InChild([] {
    const ProcessShare before = ReadProcessShare();
    if (before.addressSpaceUsed == 0 || before.residentBytes == 0) return 10;
    if (before.residentBytes > before.addressSpaceUsed) return 11;
    // ulimit -v: a limit above what is mapped, so that the child can go on reading.
    const rlimit limit{before.addressSpaceUsed + kGiB, before.addressSpaceUsed + kGiB};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 12;
    const ProcessShare after = ReadProcessShare();
    if (after.addressSpaceLimit != limit.rlim_cur) return 13;
    if (after.threadStackBytes == 0) return 14;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace picresize
