// The batch engine under a memory budget: decodes in flight never hold more than the budget
// together, a picture larger than the budget still runs (alone), and a stop ends the waits
// for memory. Seen through the budget's own accounting, not through timing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "imaging/memory_estimate.h"
#include "imaging/decode/picture_file.h"
#include "job/batch_engine.h"
#include "tests/batch/core_application.h"
#include "tests/batch/thread_gate.h"

namespace picresize::job {
namespace {

class BatchMemory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureCoreApplication(); }
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    dest_ = tmp_.path().toStdString() + "/out";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dest_)));
  }

  // `count` pictures named .jpg, PNGs with transparency and JPEGs in turn, each a little
  // different so that none is a copy of another.
  std::vector<std::string> Pictures(int count, int side) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      const std::string path = tmp_.path().toStdString() + "/p" + std::to_string(i) + ".jpg";
      QImage image(side + i, side, i % 2 == 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
      image.fill(QColor(20 * i % 255, 90, 200, 128));
      EXPECT_TRUE(image.save(QString::fromStdString(path), i % 2 == 0 ? "PNG" : "JPG")) << path;
      paths.push_back(path);
    }
    return paths;
  }

  // The largest estimate of a batch that saves as JPEG, the jobs' default.
  static std::uint64_t LargestEstimate(const std::vector<std::string>& paths, double W, int H) {
    std::uint64_t most = 0;
    for (const std::string& path : paths) {
      Result<imaging::PictureFile> file = imaging::PictureFile::Open(path);
      EXPECT_TRUE(file.ok()) << path;
      if (!file) continue;
      const Result<imaging::MemoryEstimate> e = imaging::EstimateFileMemory(file.value(), static_cast<int>(W), H, ".jpg");
      EXPECT_TRUE(e.ok()) << path;
      if (e) most = std::max(most, e.value().PeakBytes());
    }
    return most;
  }

  struct Ran {
    std::vector<bool> ok;
    std::vector<std::size_t> order;  // the committed indexes
    std::vector<std::string> reasons;
    std::size_t stopped = 0;  // commits of entries given up by the stop
    MemoryBudget::Accounting memory;
    MemoryBudget::Accounting atStop;  // just before the stop, when stopped
  };
  // Runs a batch to its end, or until `stopAfter` commits, on this thread's event loop. A
  // stop waits until at least `waitersAtStop` workers wait for memory.
  Ran Run(BatchJob job, unsigned workers, std::size_t stopAfter = SIZE_MAX, unsigned waitersAtStop = 0,
          BatchEngine::Loader load = imaging::LoadStretched) {
    Ran ran;
    QEventLoop loop;
    BatchEngine* running = nullptr;
    BatchEngine engine(
        std::move(job), workers,
        [&](std::size_t index, const EntryResult& r) {
          ran.ok.push_back(r.ok);
          ran.order.push_back(index);
          ran.reasons.push_back(r.reason.Text(picresize::Language::kChinese));
          if (r.stopped) ++ran.stopped;
          if (ran.ok.size() == stopAfter) {
            while (running->Memory().Snapshot().waiting < waitersAtStop) std::this_thread::yield();
            ran.atStop = running->Memory().Snapshot();
            running->Stop();
            loop.quit();
          }
        },
        [&] { loop.quit(); }, std::move(load));
    running = &engine;
    EXPECT_TRUE(engine.Start().ok());
    bool hung = false;
    QTimer::singleShot(120'000, &loop, [&] {  // a hang guard only
      hung = true;
      loop.quit();
    });
    loop.exec();
    EXPECT_FALSE(hung) << "the batch never finished";
    engine.Stop();
    ran.memory = engine.Memory().Snapshot();
    return ran;
  }

  QTemporaryDir tmp_;
  std::string dest_;
};

TEST_F(BatchMemory, PicturesThatFitOnlyOneAtATimeAreNeverDecodedTogether) {
  constexpr double kW = 300;
  constexpr int kH = 400;
  const std::vector<std::string> paths = Pictures(8, 1200);
  const std::uint64_t largest = LargestEstimate(paths, kW, kH);
  BatchJob job{paths, dest_, kW, kH};
  job.memoryBudget = largest + largest / 2;  // room for one, not for two
  const Ran ran = Run(std::move(job), 8);
  EXPECT_EQ(ran.ok, std::vector<bool>(paths.size(), true));
  EXPECT_EQ(ran.memory.reservations, paths.size());  // every picture reserved before its decode
  EXPECT_GE(ran.memory.peakBytes, largest / 2);
  EXPECT_LE(ran.memory.peakSharedBytes, largest + largest / 2);
  EXPECT_EQ(ran.memory.reservedBytes, 0u);  // all given back
}

TEST_F(BatchMemory, APictureLargerThanTheBudgetRunsAloneAndIsSaved) {
  const std::vector<std::string> paths = Pictures(6, 400);
  BatchJob job{paths, dest_, 2000, 1500};
  job.memoryBudget = 1;  // every picture is larger than that
  const Ran ran = Run(std::move(job), 4);
  EXPECT_EQ(ran.ok, std::vector<bool>(paths.size(), true));
  EXPECT_EQ(ran.memory.reservations, paths.size());
  EXPECT_EQ(ran.memory.peakSharedBytes, 0u);  // never two at once
  EXPECT_GE(ran.memory.peakBytes, LargestEstimate(paths, 2000, 1500));
  // The result (3 bytes a pixel) and the JPEG encoder beside it (1 above a megapixel).
  EXPECT_GE(ran.memory.peakBytes, std::uint64_t{2000} * 1500 * 4);
  EXPECT_EQ(QDir(QString::fromStdString(dest_)).entryList(QDir::Files).size(), static_cast<int>(paths.size()));
}

// Under a cgroup limit a picture that needs more than the process may have would have the
// kernel end the whole batch: it fails alone instead, and the others go on.
TEST_F(BatchMemory, APictureAboveTheMemoryCeilingFailsAndTheRestGoOn) {
  std::vector<std::string> paths = Pictures(4, 300);
  // A PNG that Qt decodes whole: its estimate is well above the small ones'.
  const std::string large = tmp_.path().toStdString() + "/large.jpg";
  QImage image(3000, 3000, QImage::Format_ARGB32);
  image.fill(QColor(10, 20, 30, 128));
  ASSERT_TRUE(image.save(QString::fromStdString(large), "PNG"));
  paths.insert(paths.begin() + 2, large);
  constexpr double kW = 300;
  constexpr int kH = 400;
  const std::vector<std::string> smallOnes{paths[0], paths[1], paths[3], paths[4]};
  const std::uint64_t small = LargestEstimate(smallOnes, kW, kH);
  const std::uint64_t big = LargestEstimate({large}, kW, kH);
  ASSERT_LT(small, big);
  BatchJob job{paths, dest_, kW, kH};
  job.memoryCeiling = (small + big) / 2;
  const Ran ran = Run(std::move(job), 3);
  std::vector<bool> expected(paths.size(), true);
  expected[2] = false;
  EXPECT_EQ(ran.ok, expected);
  EXPECT_EQ(ran.reasons[2], "图片太大：内存不足");
  EXPECT_EQ(ran.memory.reservations, paths.size() - 1);  // it never reserved
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dest_ + "/large.jpg")));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dest_ + "/p2.jpg")));
}

TEST_F(BatchMemory, AStopEndsTheWorkersWaitsForMemory) {
  const std::vector<std::string> paths = Pictures(24, 600);
  BatchJob job{paths, dest_, 3000, 3000};
  job.memoryBudget = 1;  // one at a time: the other workers wait
  const Ran ran = Run(std::move(job), 8, 1, 6);
  // After the stop only pictures that had their memory before it are committed (those that
  // ended while the stop waited for the waiters): no waiter goes on to a picture. Entries
  // that waited in the list ahead of one of them come as stopped: workers reach the budget
  // in any order, so a later entry may have had its memory first.
  EXPECT_LE(ran.ok.size() - ran.stopped, ran.atStop.reservations + 1);
  EXPECT_GE(ran.atStop.waiting, 6u);
  // The waiters leave without their memory: at most the one whose turn came as the stop
  // began gets it (a waiter served after the stop would go on to decode its picture).
  EXPECT_LE(ran.memory.reservations, ran.atStop.reservations + 1);
  EXPECT_EQ(ran.memory.waiting, 0u);
  EXPECT_EQ(ran.memory.holders, 0u);
}

// A load that fails for want of memory beside other loads is tried again alone: a stand-in
// that runs out of memory whenever another load is in flight, or always, or fails for a
// limit (which no second try can pass).
enum class Shortage { kBesideOthers, kAlways, kLimit };

class BatchMemoryRetry : public BatchMemory, public ::testing::WithParamInterface<std::pair<Shortage, unsigned>> {};

TEST_P(BatchMemoryRetry, APictureThatRanOutOfMemoryBesideOthersIsTriedAgainAlone) {
  const Shortage shortage = GetParam().first;
  const unsigned workers = GetParam().second;
  constexpr std::size_t kCount = 12;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < kCount; ++i) paths.push_back(tmp_.path().toStdString() + "/p" + std::to_string(i) + ".jpg");
  std::atomic<int> inFlight{0};
  std::atomic<int> mostBesideARetry{0};
  std::mutex mutex;
  std::vector<int> tries(kCount, 0);
  testing::ThreadCount entered;
  const bool crowdFirst = shortage == Shortage::kBesideOthers && workers > 1;
  const auto load = [&](const std::string& path, int width, int height, const imaging::LoadOptions& options) {
    const std::size_t i = std::stoul(path.substr(path.rfind("/p") + 2));
    int tried = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      tried = ++tries[i];
    }
    if (!options.reserveMemory(1'000)) return Result<imaging::Picture>(Failure(FailureKind::kStoppedWaiting));
    const int beside = inFlight++;
    entered.Raise();
    if (tried > 1) mostBesideARetry = std::max(mostBesideARetry.load(), beside);
    // Entry 0's first try waits until another load has come in beside it, so that at least
    // one picture surely runs short beside others; the rest run into each other as they may.
    bool crowded = beside > 0;
    if (crowdFirst && i == 0 && tried == 1) crowded = entered.WaitUntilAtLeast(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    crowded = crowded || inFlight.load() > 1;
    Result<imaging::Picture> result = Failure(FailureKind::kOverPixelLimit);
    if (shortage == Shortage::kAlways || (shortage == Shortage::kBesideOthers && crowded)) {
      result = Failure(FailureKind::kPictureOutOfMemory);
    } else if (shortage == Shortage::kBesideOthers) {
      imaging::Picture p;
      p.width = width, p.height = height, p.channels = 3;
      p.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 90);
      result = std::move(p);
    }
    --inFlight;
    return result;
  };
  BatchJob job{paths, dest_, 30, 20};
  job.memoryBudget = 1'000'000;  // room for all of them: only the stand-in runs short
  const Ran ran = Run(std::move(job), workers, SIZE_MAX, 0, load);

  std::vector<std::size_t> inOrder(kCount);
  for (std::size_t i = 0; i < kCount; ++i) inOrder[i] = i;
  EXPECT_EQ(ran.order, inOrder);
  EXPECT_EQ(mostBesideARetry.load(), 0);  // every second try ran alone
  const int most = *std::max_element(tries.begin(), tries.end());
  const int least = *std::min_element(tries.begin(), tries.end());
  if (shortage == Shortage::kBesideOthers) {
    EXPECT_EQ(ran.ok, std::vector<bool>(kCount, true));
    EXPECT_LE(most, 2);
    if (workers > 1) {
      EXPECT_EQ(most, 2);  // some ran beside others and were tried again
    }
  } else if (shortage == Shortage::kAlways) {
    EXPECT_EQ(ran.ok, std::vector<bool>(kCount, false));
    EXPECT_EQ(ran.reasons, std::vector<std::string>(kCount, "图片太大：内存不足"));
    // With one worker nothing ran beside it: the first failure is the answer.
    EXPECT_EQ(least, workers > 1 ? 2 : 1);
    EXPECT_EQ(most, least);
  } else {
    EXPECT_EQ(ran.ok, std::vector<bool>(kCount, false));
    EXPECT_EQ(most, 1);  // a limit is no shortage
  }
  EXPECT_EQ(ran.memory.reservedBytes, 0u);
}

INSTANTIATE_TEST_SUITE_P(Retry, BatchMemoryRetry,
                         ::testing::Values(std::pair{Shortage::kBesideOthers, 4U}, std::pair{Shortage::kBesideOthers, 1U},
                                           std::pair{Shortage::kAlways, 4U}, std::pair{Shortage::kAlways, 1U},
                                           std::pair{Shortage::kLimit, 4U}),
                         [](const auto& p) {
                           const char* kind = p.param.first == Shortage::kBesideOthers ? "beside_others"
                                              : p.param.first == Shortage::kAlways     ? "always"
                                                                                       : "limit";
                           return std::string(kind) + "_" + std::to_string(p.param.second) + "_workers";
                         });

}  // namespace
}  // namespace picresize::job
