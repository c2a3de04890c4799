// FitWorkers, FitMemoryBudget and FitHeapArenas over a table of machines and containers,
// the figures worked out by hand; then the engine's defaults in a child process pinned to
// one CPU, and in child processes that see a container's cgroup files (v1 and v2), made up
// and mounted over the real ones in a mount namespace of their own.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <string>
#include <thread>

#include "job/batch_engine.h"
#include "job/machine_fit.h"
#include "job/memory_budget.h"
#include "tests/platform/fake_cgroup_mount.h"

namespace picresize::job {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// A 15-core machine with 64 GiB, nothing limited, a process of 60 MB (RSS 30 MB).
ProcessShare Machine() {
  ProcessShare s;
  s.affinityCpus = 15;
  s.physicalBytes = 64 * kGiB;
  s.addressSpaceUsed = 60'000'000;
  s.residentBytes = 30'000'000;
  s.threadStackBytes = 8 * kMiB;
  return s;
}

struct FitCase {
  const char* name;
  ProcessShare share;
  unsigned asked;  // the workers the budget is for; 0: FitWorkers'
  unsigned workers;
  std::uint64_t budget;
};

ProcessShare With(void (*change)(ProcessShare&)) {
  ProcessShare s = Machine();
  change(s);
  return s;
}

class MachineFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(MachineFitTest, WorkersAndBudgetFitTheShare) {
  const FitCase& c = GetParam();
  const unsigned workers = FitWorkers(c.share);
  EXPECT_EQ(workers, c.workers);
  EXPECT_EQ(FitMemoryBudget(c.share, c.asked == 0 ? workers : c.asked), c.budget);
}

// 600000 KiB of address space (ulimit -v 600000) with 200 MB mapped: 264.4 MB of room after
// the 150 MB slack; a worker's reserve is 72 MiB (75,497,472 bytes), 104 MiB with its least
// share of the budget, so two fit and leave 113,405,056 bytes of budget.
ProcessShare UlimitV(ProcessShare& s) {
  s.addressSpaceLimit = 600'000 * std::uint64_t{1024};
  s.addressSpaceUsed = 200'000'000;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Shares, MachineFitTest,
    ::testing::Values(
        FitCase{"whole_machine", Machine(), 0, 15, 2 * kGiB},
        FitCase{"small_memory", With([](ProcessShare& s) { s.physicalBytes = 3 * kGiB; }), 0, 15, 3 * kGiB / 2},
        FitCase{"taskset_4", With([](ProcessShare& s) { s.affinityCpus = 4; }), 0, 4, 2 * kGiB},
        // A 64-core node, a container with a quota of 4 CPUs; a quota above the affinity.
        FitCase{"quota_below_affinity", With([](ProcessShare& s) {
                  s.affinityCpus = 64;
                  s.cgroup.cpus = 4;
                }),
                0, 4, 2 * kGiB},
        FitCase{"quota_above_affinity", With([](ProcessShare& s) {
                  s.affinityCpus = 2;
                  s.cgroup.cpus = 8;
                }),
                0, 2, 2 * kGiB},
        // memory.max 1 GiB: too little room to keep freed pictures beside a full budget, so
        // they are given back; the budget is the limit less the 30 MB resident, the margin (a
        // sixteenth: 64 MiB) and the returned slack.
        FitCase{"cgroup_memory", With([](ProcessShare& s) { s.cgroup.memoryBytes = kGiB; }), 0, 15,
                kGiB - 30'000'000 - 64 * kMiB - 16 * kMiB},
        // What the cgroup uses already counts, not only the process: a 4 GB job cgroup with
        // 3 GB in use by other shards leaves 1 GB, less the margin of 250 MB and the slack.
        FitCase{"cgroup_shared", With([](ProcessShare& s) {
                  s.cgroup.memoryBytes = 4'000'000'000;
                  s.cgroup.memoryUsedBytes = 3'000'000'000;
                }),
                0, 15, 1'000'000'000 - 250'000'000 - 16 * kMiB},
        // A usage below the process's own resident memory (another reading moment): the
        // resident memory counts.
        FitCase{"cgroup_usage_below_resident", With([](ProcessShare& s) {
                  s.cgroup.memoryBytes = kGiB;
                  s.cgroup.memoryUsedBytes = 1'000'000;
                }),
                0, 15, kGiB - 30'000'000 - 64 * kMiB - 16 * kMiB},
        // 120 MiB: the margin's least, 16 MiB.
        FitCase{"cgroup_memory_120mib", With([](ProcessShare& s) { s.cgroup.memoryBytes = 120 * kMiB; }), 0, 15,
                120 * kMiB - 30'000'000 - 32 * kMiB},
        // 4 GiB holds the full budget, the margin of 256 MiB, the 150 MB and 32 MiB for each
        // of 15 workers: freed pictures are kept, and the budget is the whole 2 GiB.
        FitCase{"cgroup_memory_4gib", With([](ProcessShare& s) { s.cgroup.memoryBytes = 4 * kGiB; }), 0, 15, 2 * kGiB},
        FitCase{"cgroup_memory_tiny", With([](ProcessShare& s) { s.cgroup.memoryBytes = 60'000'000; }), 0, 15,
                16 * kMiB},
        FitCase{"ulimit_v", With([](ProcessShare& s) { UlimitV(s); }), 0, 2, 113'405'056},
        // -j 15 under the same limit: the reserves leave no budget, which stays at its floor.
        FitCase{"ulimit_v_j15", With([](ProcessShare& s) { UlimitV(s); }), 15, 2, 16 * kMiB},
        // A limit below what is mapped already: one worker, the floor.
        FitCase{"ulimit_v_spent", With([](ProcessShare& s) { s.addressSpaceLimit = 100'000'000; }), 0, 1, 16 * kMiB},
        // An unlimited stack size leaves glibc's default thread stack, read as given.
        FitCase{"ulimit_v_large_stacks", With([](ProcessShare& s) {
                  UlimitV(s);
                  s.threadStackBytes = 64 * kMiB;
                }),
                0, 1, 264'400'000 - 128 * kMiB}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MachineFit, OnlyACgroupLimitSetsACeilingForOnePicture) {
  ProcessShare s = Machine();
  EXPECT_EQ(FitMemoryCeiling(s), UINT64_MAX);
  UlimitV(s);  // RLIMIT_AS fails allocations, which a picture survives
  EXPECT_EQ(FitMemoryCeiling(s), UINT64_MAX);
  s.cgroup.memoryBytes = kGiB;
  EXPECT_EQ(FitMemoryCeiling(s), kGiB - 30'000'000);  // less the resident memory
  s.cgroup.memoryUsedBytes = 100'000'000;
  EXPECT_EQ(FitMemoryCeiling(s), kGiB - 100'000'000);  // less what the whole cgroup uses
  s.cgroup.memoryBytes = 1'000'000;
  EXPECT_EQ(FitMemoryCeiling(s), 0u);
}

// Freed pictures go back to the system only where a cgroup limit leaves less room than
// the full budget (2 GiB here), the margin, the slack and 32 MiB a worker: elsewhere
// keeping them is faster.
TEST(MachineFit, FreedPicturesAreGivenBackOnlyUnderACgroupLimitThatBinds) {
  ProcessShare s = Machine();
  EXPECT_FALSE(FitReturnsFreedPictures(s, 15));
  UlimitV(s);  // address space is not resident memory
  EXPECT_FALSE(FitReturnsFreedPictures(s, 15));
  s = Machine();
  s.cgroup.memoryBytes = 8 * kGiB;  // margin 512 MiB
  const std::uint64_t keeping = 2 * kGiB + 512 * kMiB + kSlackBytes + 15 * kMinShareBytes;
  s.cgroup.memoryUsedBytes = 8 * kGiB - keeping;
  EXPECT_FALSE(FitReturnsFreedPictures(s, 15));
  ++*s.cgroup.memoryUsedBytes;
  EXPECT_TRUE(FitReturnsFreedPictures(s, 15));
  EXPECT_FALSE(FitReturnsFreedPictures(s, 14));  // one worker fewer needs 32 MiB less
  // 2.5 GiB holds the budget and its margin with 2 workers' heaps, not with 15.
  s.cgroup.memoryUsedBytes.reset();
  s.cgroup.memoryBytes = 5 * kGiB / 2;
  EXPECT_TRUE(FitReturnsFreedPictures(s, 15));
  EXPECT_FALSE(FitReturnsFreedPictures(s, 2));
}

// An explicit -j is held to what the limits leave room for: under ulimit -v 600000 two
// workers fit (see UlimitV), whatever the CPUs; nothing else caps it.
TEST(MachineFit, TheWorkerLimitIsWhatTheAddressSpaceLeaves) {
  ProcessShare s = Machine();
  EXPECT_EQ(FitWorkerLimit(s), UINT_MAX);
  s.cgroup.memoryBytes = 120 * kMiB;  // resident memory: a worker is a few pages of it
  EXPECT_EQ(FitWorkerLimit(s), UINT_MAX);
  UlimitV(s);
  EXPECT_EQ(FitWorkerLimit(s), 2U);
  s.affinityCpus = 1;
  EXPECT_EQ(FitWorkerLimit(s), 2U);
  s.addressSpaceLimit = 100'000'000;
  EXPECT_EQ(FitWorkerLimit(s), 1U);
}

// Under RLIMIT_AS the threads' heaps (64 MiB each) get only the room that the stacks and the
// budget leave; without a limit glibc keeps its own count.
TEST(MachineFit, TheHeapArenasFitBesideTheStacksAndTheBudget) {
  ProcessShare s = Machine();
  EXPECT_EQ(FitHeapArenas(s, 15, 2 * kGiB), 0u);
  UlimitV(s);
  // The fitted two workers: their stacks, the 113,405,056-byte budget and two heaps fill the
  // 264.4 MB of room exactly, so each has its own beside the main arena.
  EXPECT_EQ(FitHeapArenas(s, 2, 113'405'056), 3u);
  EXPECT_EQ(FitHeapArenas(s, 2, 113'405'057), 2u);
  // -j 15: 120 MiB of stacks and the 16 MiB floor leave room for one heap.
  EXPECT_EQ(FitHeapArenas(s, 15, 16 * kMiB), 2u);
  // A budget larger than the room leaves every thread the main arena.
  EXPECT_EQ(FitHeapArenas(s, 15, kGiB), 1u);
  s.addressSpaceLimit = 100'000'000;  // less than is mapped already
  EXPECT_EQ(FitHeapArenas(s, 1, 16 * kMiB), 1u);
}

// While freed pictures are given back, one arena beside the main one for each 32 MiB of
// budget, never more than one a worker: each keeps some small blocks resident.
TEST(MachineFit, UnderACgroupLimitTheArenasFollowTheBudget) {
  ProcessShare s = Machine();
  s.cgroup.memoryBytes = 120 * kMiB;
  EXPECT_EQ(FitHeapArenas(s, 15, 70 * kMiB), 3u);
  EXPECT_EQ(FitHeapArenas(s, 15, 16 * kMiB), 2u);  // the floor: one picture at a time
  EXPECT_EQ(FitHeapArenas(s, 1, 70 * kMiB), 2u);
  s.cgroup.memoryBytes = 512 * kMiB;
  EXPECT_EQ(FitHeapArenas(s, 15, 450 * kMiB), 15u);
  EXPECT_EQ(FitHeapArenas(s, 15, 900 * kMiB), 16u);
  UlimitV(s);  // both limits: the tighter
  EXPECT_EQ(FitHeapArenas(s, 15, 16 * kMiB), 2u);
  s = Machine();
  s.cgroup.memoryBytes = 4 * kGiB;  // room to keep freed pictures: glibc's own count
  EXPECT_EQ(FitHeapArenas(s, 15, 2 * kGiB), 0u);
}

TEST(MachineFit, AnUnreadableAffinityFallsBackToTheOnlineCpus) {
  ProcessShare s = Machine();
  s.affinityCpus = 0;
  EXPECT_EQ(FitWorkers(s), std::max(1U, std::thread::hardware_concurrency()));
  s.cgroup.cpus = 1;
  EXPECT_EQ(FitWorkers(s), 1U);
}

// The engine's default, as the window and picresize-batch get it (taskset -c N).
TEST(MachineFit, ABatchPinnedToOneCpuRunsOneWorker) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (::sched_getaffinity(0, sizeof mine, &mine) != 0) ::_exit(10);
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &mine)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(11);
    ::_exit(static_cast<int>(BatchEngine::DefaultWorkers()));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

struct ContainerCase {
  const char* name;
  std::string procCgroup;
  std::map<std::string, std::string> files;
  unsigned mostWorkers;  // the CPU quota
  std::uint64_t budget;  // with the resident memory below what the cgroup uses
  std::uint64_t ceiling;
  bool returnsFreed;
};

class ContainerDefaultsTest : public ::testing::TestWithParam<ContainerCase> {};

// What the window and picresize-batch take by default inside a container: its CPU quota
// and its memory limit less what the cgroup uses, the margin and the returned slack.
TEST_P(ContainerDefaultsTest, TheContainersLimitsSetTheDefaults) {
  if (const std::string why = testing::FakeCgroupsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  const ContainerCase& c = GetParam();
  testing::TempTree tree;
  const testing::FakeCgroups fake = testing::WriteFakeCgroups(tree, c.procCgroup, c.files);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (testing::MountFakeCgroups(fake) != 0) ::_exit(10);
    const std::uint64_t got[4] = {BatchEngine::DefaultWorkers(), MemoryBudget::DefaultBytes(),
                                  FitMemoryCeiling(ReadProcessShare()),
                                  FitReturnsFreedPictures(ReadProcessShare(), BatchEngine::DefaultWorkers())};
    ::_exit(::write(fds[1], got, sizeof got) == static_cast<ssize_t>(sizeof got) ? 0 : 11);
  }
  ::close(fds[1]);
  std::uint64_t got[4] = {};
  const ssize_t read = ::read(fds[0], got, sizeof got);
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(read, static_cast<ssize_t>(sizeof got));
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
  EXPECT_EQ(got[0], std::min<unsigned>(c.mostWorkers, static_cast<unsigned>(CPU_COUNT(&mine))));
  EXPECT_EQ(got[1], c.budget);
  EXPECT_EQ(got[2], c.ceiling);
  EXPECT_EQ(got[3], c.returnsFreed ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, ContainerDefaultsTest,
    ::testing::Values(
        // cgroup v1, 1 GiB and 2 CPUs, 500 MB in use (600 MB less 100 MB of inactive files),
        // its own cgroup mounted at each hierarchy's root as Docker does.
        ContainerCase{"v1_1GiB_2cpus", "12:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n0::/\n",
                      {{"memory/memory.limit_in_bytes", "1073741824\n"},
                       {"memory/memory.usage_in_bytes", "600000000\n"},
                       {"memory/memory.stat", "total_inactive_file 100000000\n"},
                       {"cpu/cpu.cfs_quota_us", "200000\n"},
                       {"cpu/cpu.cfs_period_us", "100000\n"}},
                      2, kGiB - 500'000'000 - 64 * kMiB - 16 * kMiB, kGiB - 500'000'000, true},
        // cgroup v2, a 4 GB job of which other shards use 3.7 GB: 300 MB of room, too
        // little to keep freed pictures; less the margin of 250 MB and the returned slack.
        ContainerCase{"v2_shared_4GB", "0::/job\n",
                      {{"cgroup.controllers", "cpu memory\n"},
                       {"job/memory.max", "4000000000\n"},
                       {"job/memory.current", "3700000000\n"},
                       {"job/cpu.max", "max 100000\n"}},
                      UINT_MAX, 300'000'000 - 250'000'000 - 16 * kMiB, 300'000'000, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace picresize::job
