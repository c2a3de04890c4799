// The memory budget on its own: who waits, who goes, in which order, and a cancel that ends
// every wait. Waits are told by the budget's own accounting, never by time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "job/machine_fit.h"
#include "job/memory_budget.h"

namespace picresize::job {
namespace {

// Spins until `done` holds. A hang guard only: a minute without it means a hang.
void AwaitOrHang(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "hung";
    std::this_thread::yield();
  }
}

// Asks for `bytes` on a thread of its own and holds them until released.
class Asker {
 public:
  Asker(MemoryBudget& budget, std::uint64_t bytes)
      : thread_([this, &budget, bytes] {
          MemoryBudget::Reservation r = budget.Reserve(bytes);
          held_ = r.held();
          got_ = true;
          AwaitOrHang([this] { return release_.load(); });
        }) {}
  ~Asker() {
    release_ = true;
    thread_.join();
  }
  bool got() const { return got_; }
  bool held() const { return held_; }
  void Release() { release_ = true; }

 private:
  std::atomic<bool> got_{false}, held_{false}, release_{false};
  std::thread thread_;
};

// Whether the asker is stuck in Reserve (counted as waiting) or went through: one of the two
// comes, whatever the threads' timing.
bool Waits(const MemoryBudget& budget, const Asker& asker, unsigned waitersBefore) {
  AwaitOrHang([&] { return asker.got() || budget.Snapshot().waiting > waitersBefore; });
  return !asker.got();
}

struct Row {
  const char* name;
  std::uint64_t limit;
  std::vector<std::uint64_t> held;  // reserved before, each by a thread of its own
  std::uint64_t asked;
  bool waits;
};
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class WhoWaits : public ::testing::TestWithParam<Row> {};
INSTANTIATE_TEST_SUITE_P(
    Rows, WhoWaits,
    ::testing::Values(Row{"fits_beside", 100, {60}, 40, false}, Row{"over_by_one", 100, {60}, 41, true},
                      Row{"several_held", 100, {30, 30, 30}, 20, true},
                      Row{"oversize_alone_goes", 100, {}, 500, false},
                      Row{"oversize_waits_for_all_to_leave", 100, {1}, 500, true},
                      Row{"nothing_joins_an_oversize", 100, {500}, 1, true},
                      Row{"zero_fits_always", 100, {100}, 0, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_P(WhoWaits, AReservationWaitsExactlyWhileItDoesNotFitAndGoesOnceTheOthersLeave) {
  const Row& row = GetParam();
  MemoryBudget budget(row.limit);
  std::vector<std::unique_ptr<Asker>> holders;
  for (const std::uint64_t bytes : row.held) {
    holders.push_back(std::make_unique<Asker>(budget, bytes));
    AwaitOrHang([&] { return holders.back()->got(); });
  }
  Asker asker(budget, row.asked);
  EXPECT_EQ(Waits(budget, asker, 0), row.waits);
  holders.clear();  // every other holder leaves
  AwaitOrHang([&] { return asker.got(); });
  EXPECT_TRUE(asker.held());
  const MemoryBudget::Accounting a = budget.Snapshot();
  EXPECT_LE(a.peakSharedBytes, row.limit);
  EXPECT_EQ(a.reservations, row.held.size() + 1);
}

TEST(MemoryBudget, WaitersGoInTheOrderTheyCameSoALargePictureIsNotPassedOver) {
  MemoryBudget budget(100);
  auto first = std::make_unique<Asker>(budget, 60);
  AwaitOrHang([&] { return first->got(); });
  Asker large(budget, 90);
  ASSERT_TRUE(Waits(budget, large, 0));
  // 10 would fit beside the 60 held, but the large one came first.
  Asker small(budget, 10);
  EXPECT_TRUE(Waits(budget, small, 1));
  first.reset();
  AwaitOrHang([&] { return large.got() && small.got(); });
  EXPECT_EQ(budget.Snapshot().peakSharedBytes, 100u);  // 90 and 10, together
}

// Room that the second in line would fit lets nobody through while the first does not fit:
// it is decided at the moment of the return, under the lock, so the accounting shows it.
TEST(MemoryBudget, ARoomTooSmallForTheFirstInLineLetsNobodyPassIt) {
  MemoryBudget budget(100);
  auto sixty = std::make_unique<Asker>(budget, 60);
  AwaitOrHang([&] { return sixty->got(); });
  auto thirty = std::make_unique<Asker>(budget, 30);
  AwaitOrHang([&] { return thirty->got(); });
  Asker first(budget, 50);
  ASSERT_TRUE(Waits(budget, first, 0));
  Asker second(budget, 5);
  ASSERT_TRUE(Waits(budget, second, 1));
  thirty.reset();
  AwaitOrHang([&] { return budget.Snapshot().reservedBytes < 90; });
  EXPECT_EQ(budget.Snapshot().reservedBytes, 60u);
  EXPECT_EQ(budget.Snapshot().waiting, 2u);
  EXPECT_FALSE(first.got());
  EXPECT_FALSE(second.got());
  // Once the first fits, the return lets in every one behind it that fits too.
  sixty.reset();
  AwaitOrHang([&] { return first.got() && second.got(); });
  const MemoryBudget::Accounting a = budget.Snapshot();
  EXPECT_EQ(a.reservedBytes, 55u);
  EXPECT_EQ(a.waiting, 0u);
  EXPECT_EQ(a.reservations, 4u);
}

TEST(MemoryBudget, CancelEndsEveryWaitAndRefusesLaterReservations) {
  MemoryBudget budget(100);
  auto holder = std::make_unique<Asker>(budget, 100);
  AwaitOrHang([&] { return holder->got(); });
  Asker a(budget, 50), b(budget, 500);
  AwaitOrHang([&] { return budget.Snapshot().waiting == 2; });
  budget.Cancel();
  AwaitOrHang([&] { return a.got() && b.got(); });
  EXPECT_FALSE(a.held());
  EXPECT_FALSE(b.held());
  EXPECT_FALSE(budget.Reserve(1).held());
  // What was held stays held until given back.
  EXPECT_EQ(budget.Snapshot().reservedBytes, 100u);
  holder.reset();
  EXPECT_EQ(budget.Snapshot().reservedBytes, 0u);
}

TEST(MemoryBudget, AReservationIsGivenBackOnceWhenItEndsOrIsMovedOver) {
  MemoryBudget budget(100);
  {
    MemoryBudget::Reservation a = budget.Reserve(30);
    MemoryBudget::Reservation b = std::move(a);
    EXPECT_FALSE(a.held());  // NOLINT(bugprone-use-after-move): moved from on purpose
    EXPECT_EQ(budget.Snapshot().reservedBytes, 30u);
    b = budget.Reserve(50);  // the 30 are given back as b takes the 50
    EXPECT_EQ(budget.Snapshot().reservedBytes, 50u);
    EXPECT_EQ(budget.Snapshot().holders, 1u);
  }
  const MemoryBudget::Accounting a = budget.Snapshot();
  EXPECT_EQ(a.reservedBytes, 0u);
  EXPECT_EQ(a.holders, 0u);
  EXPECT_EQ(a.peakBytes, 80u);  // for a moment both: the new one is taken before the old goes
}

// Under a cgroup memory limit or RLIMIT_AS it is less (job/machine_fit.h, with its tests).
TEST(MemoryBudget, TheDefaultIsAtMostTwoGibibytesOrHalfThePhysicalMemory) {
  const std::uint64_t physical = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                                 static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t most = std::min<std::uint64_t>(std::uint64_t{2} << 30, physical / 2);
  EXPECT_LE(MemoryBudget::DefaultBytes(), most);
  EXPECT_GE(MemoryBudget::DefaultBytes(), kFloorBytes);
  EXPECT_LE(MemoryBudget(0).LimitBytes(), most);
  EXPECT_EQ(MemoryBudget(12345).LimitBytes(), 12345u);
}

}  // namespace
}  // namespace picresize::job
