// The batch engine over real folders and real JPEG files, with one worker and with eight.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "job/batch_engine.h"
#include "tests/batch/core_application.h"
#include "tests/batch/thread_gate.h"

namespace picresize::job {
namespace {

constexpr double kW = 30;
constexpr int kH = 40;

using Commits = std::vector<std::pair<std::size_t, bool>>;

// stem, number, ext in one string. Built by appending: GCC 12 at -O3 reports a false
// -Wrestrict on a "literal" + std::string chain.
std::string Numbered(std::string_view stem, std::size_t number, std::string_view ext = {}) {
  return std::string(stem).append(std::to_string(number)).append(ext);
}

QImage Filled(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  // Some detail, so the decoder has real work and a broken stretch shows.
  for (int y = 0; y < height; y += 4) {
    for (int x = 0; x < width; ++x) image.setPixelColor(x, y, colour.darker(130));
  }
  return image;
}

// The test thread is the engine's GUI thread: it needs an event loop.
class BatchFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureCoreApplication(); }
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    root_ = tmp_.path().toStdString();
    dest_ = root_ + "/out";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dest_)));
  }

  std::string Jpeg(const std::string& rel, QColor colour = Qt::darkGreen, int w = 120, int h = 90) {
    const std::string path = Place(rel);
    EXPECT_TRUE(Filled(w, h, colour).save(QString::fromStdString(path), "JPG", 90)) << path;
    return path;
  }
  std::string Png(const std::string& rel) {
    const std::string path = Place(rel);
    EXPECT_TRUE(Filled(50, 70, Qt::blue).save(QString::fromStdString(path), "PNG")) << path;
    return path;
  }
  std::string Garbage(const std::string& rel) {
    const std::string path = Place(rel);
    std::ofstream(path) << "\xff\xd8\xff this is no picture";
    return path;
  }
  std::string Place(const std::string& rel) {
    const std::string path = root_ + "/" + rel;
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    return path;
  }

  // Runs a batch to its end on this thread's event loop; `reasons`, when given, receives
  // each commit's reason.
  Commits Run(std::vector<std::string> paths, const std::string& dest, unsigned workers,
              std::vector<std::string>* reasons = nullptr) {
    Commits commits;
    bool finished = false;
    QEventLoop loop;
    BatchEngine engine(
        BatchJob{std::move(paths), dest, kW, kH}, workers,
        [&](std::size_t index, const EntryResult& r) {
          commits.emplace_back(index, r.ok);
          if (reasons) reasons->push_back(r.reason.Text(picresize::Language::kChinese));
        },
        [&] {
          finished = true;
          loop.quit();
        });
    EXPECT_TRUE(engine.Start().ok());
    RunLoopGuarded(loop);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(engine.Running());
    return commits;
  }

  // A hang guard only: a batch of small pictures that is still running after this has hung.
  static void RunLoopGuarded(QEventLoop& loop) {
    bool hung = false;
    QTimer::singleShot(120'000, &loop, [&] {
      hung = true;
      loop.quit();
    });
    loop.exec();
    ASSERT_FALSE(hung) << "the batch never finished";
  }

  // Every entry of a folder, hidden ones (a left temporary file) included.
  static std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    const QDir dir(QString::fromStdString(folder));
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      names.insert(name.toStdString());
    }
    return names;
  }

  // The file decodes as a JPEG of exactly W × H; its mean colour comes back.
  static QColor ExpectJpegOfTargetSize(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), QByteArray("jpeg")) << path;
    const QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << path << ": " << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(static_cast<int>(kW), kH)) << path;
    if (image.isNull()) return {};
    long r = 0, g = 0, b = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        r += c.red(), g += c.green(), b += c.blue();
      }
    }
    const long n = static_cast<long>(image.width()) * image.height();
    return QColor(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
  }

  QTemporaryDir tmp_;
  std::string root_, dest_;
};

// Entries that fail at once are ready faster than a handler commits them. The commits must
// still give the event loop back now and then, or the window would freeze until the end.
TEST_F(BatchFixture, CommitsLetOtherEventsRunWhileEntriesAreReady) {
  constexpr std::size_t kCount = 3000;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < kCount; ++i) paths.push_back(root_ + "/missing" + std::to_string(i) + ".jpg");
  std::size_t commits = 0;
  std::size_t otherEventAt = 0;  // commits made before an event posted at the first one ran
  QEventLoop loop;
  BatchEngine engine(
      BatchJob{std::move(paths), dest_, kW, kH}, 4,
      [&](std::size_t, const EntryResult&) {
        if (commits++ == 0) QTimer::singleShot(0, &loop, [&] { otherEventAt = commits; });
        // A handler slower than the workers, as a window's commit is beside failing loads.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      },
      [&] { loop.quit(); });
  ASSERT_TRUE(engine.Start().ok());
  RunLoopGuarded(loop);
  EXPECT_EQ(commits, kCount);
  EXPECT_GT(otherEventAt, 0u);
  EXPECT_LT(otherEventAt, kCount);
}

// Instant pictures and a commit slower than the workers: they run ahead until the lead bound
// holds them, each commit lets one more go, and the batch still ends with every entry in
// order (a commit that woke no waiting worker, or a last entry that left some waiting,
// would hang it).
TEST_F(BatchFixture, WorkersRunAtMostTwiceTheirNumberAheadOfTheCommit) {
  constexpr std::size_t kCount = 2000;
  constexpr unsigned kWorkers = 8;
  constexpr std::size_t kLead = 2 * kWorkers;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < kCount; ++i) paths.push_back(Numbered("/nowhere/", i, ".jpg"));
  std::atomic<std::size_t> committed{0}, furthestAhead{0};
  testing::ThreadCount reachedTheBound;
  const auto load = [&](const std::string& path, int width, int height,
                        const imaging::LoadOptions&) -> Result<imaging::Picture> {
    const std::size_t index = std::stoul(path.substr(std::string("/nowhere/").size()));
    if (index == kLead) reachedTheBound.Raise();
    // The handler counts a commit just after the engine has made room for it.
    const std::size_t ahead = index - std::min(index, committed.load());
    for (std::size_t seen = furthestAhead.load(); ahead > seen && !furthestAhead.compare_exchange_weak(seen, ahead);) {
    }
    imaging::Picture p;
    p.width = width, p.height = height, p.channels = 3;
    return p;
  };
  const auto save = [](const imaging::Picture&, const std::string&, const SaveSettings&, const std::atomic<bool>*) {
    return Result<imaging::SavedFile>(imaging::SavedFile{});
  };
  Commits commits;
  bool finished = false;
  QEventLoop loop;
  BatchEngine engine(
      BatchJob{std::move(paths), dest_, kW, kH}, kWorkers,
      [&](std::size_t index, const EntryResult& r) {
        commits.emplace_back(index, r.ok);
        // The first commit waits until the workers have gone as far as they may (the engine
        // counts this commit already, the handler not yet): the bound is reached, not hoped for.
        if (index == 0) {
          EXPECT_TRUE(reachedTheBound.WaitUntilAtLeast(1));
        }
        if (index % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++committed;
      },
      [&] {
        finished = true;
        loop.quit();
      },
      load, save);
  ASSERT_TRUE(engine.Start().ok());
  RunLoopGuarded(loop);
  ASSERT_TRUE(finished);
  ASSERT_EQ(commits.size(), kCount);
  for (std::size_t i = 0; i < kCount; ++i) EXPECT_EQ(commits[i], std::make_pair(i, true)) << i;
  EXPECT_EQ(furthestAhead.load(), kLead);  // reached, and the bound held them back
}

// Memory is held by the batch's budget, not by fewer workers: a large target keeps every
// worker asked for (its pictures then wait for each other's memory instead).
TEST_F(BatchFixture, ALargeTargetKeepsEveryWorker) {
  const auto workersFor = [&](double W, std::int32_t H, unsigned asked) {
    return BatchEngine(BatchJob{{}, dest_, W, H}, asked, nullptr, nullptr).Workers();
  };
  EXPECT_EQ(workersFor(300, 400, 8), 8u);
  EXPECT_EQ(workersFor(10'000, 10'000, 8), 8u);
  EXPECT_EQ(workersFor(65'535, 1'525, 8), 8u);
  EXPECT_EQ(workersFor(10'000, 10'000, 1), 1u);
  EXPECT_EQ(workersFor(10'000, 10'000, 0), BatchEngine::DefaultWorkers());
}

class BatchEngineTest : public BatchFixture, public ::testing::WithParamInterface<unsigned> {};

INSTANTIATE_TEST_SUITE_P(Workers, BatchEngineTest, ::testing::Values(1U, 8U),
                         [](const auto& p) { return std::to_string(p.param) + "_workers"; });

TEST_P(BatchEngineTest, ThreeReadablePicturesAreCommittedInOrderAndSavedAtTheTargetSize) {
  const std::vector<std::string> paths = {Jpeg("src/a.jpg", Qt::red, 400, 300), Jpeg("src/b.JPG", Qt::green, 20, 20),
                                          Jpeg("src/c.jpg", Qt::blue, 90, 300)};
  EXPECT_EQ(Run(paths, dest_, GetParam()), (Commits{{0, true}, {1, true}, {2, true}}));
  EXPECT_EQ(Entries(dest_), (std::set<std::string>{"a.jpg", "b.JPG", "c.jpg"}));
  EXPECT_GT(ExpectJpegOfTargetSize(dest_ + "/a.jpg").red(), 150);
  EXPECT_GT(ExpectJpegOfTargetSize(dest_ + "/b.JPG").green(), 150);
  EXPECT_GT(ExpectJpegOfTargetSize(dest_ + "/c.jpg").blue(), 150);
}

TEST_P(BatchEngineTest, FailuresAreMarkedAndNamesThatMeetAreAllKept) {
  const std::vector<std::string> paths = {
      Jpeg("src/first.jpg"),
      Garbage("src/broken.jpg"),  // not decodable: not ok, nothing written
      Png("src/really_a_png.jpg"),  // read by content: ok, and saved as a JPEG
      Jpeg("src/x/same.jpg", Qt::red),
      Jpeg("src/y/SAME.jpg", Qt::blue),
      root_ + "/src/gone.jpg",  // vanished since it was listed
      Jpeg("src/last.jpg"),
  };
  const Commits expected = {{0, true}, {1, false}, {2, true}, {3, true}, {4, true}, {5, false}, {6, true}};
  EXPECT_EQ(Run(paths, dest_, GetParam()), expected);
  EXPECT_EQ(Entries(dest_),
            (std::set<std::string>{"first.jpg", "really_a_png.jpg", "same.jpg", "SAME (2).jpg", "last.jpg"}));
  for (const char* name : {"first.jpg", "really_a_png.jpg", "last.jpg"}) ExpectJpegOfTargetSize(dest_ + "/" + name);
  // The first in list order keeps the plain name.
  EXPECT_GT(ExpectJpegOfTargetSize(dest_ + "/same.jpg").red(), 150);
  EXPECT_GT(ExpectJpegOfTargetSize(dest_ + "/SAME (2).jpg").blue(), 150);
}

TEST_P(BatchEngineTest, AnEarlierRunsFileIsReplaced) {
  const std::string path = Jpeg("src/a.jpg", Qt::red);
  std::ofstream(dest_ + "/a.jpg") << "left by an earlier run";
  EXPECT_EQ(Run({path}, dest_ + "/", GetParam()), (Commits{{0, true}}));
  EXPECT_EQ(Entries(dest_), (std::set<std::string>{"a.jpg"}));
  EXPECT_GT(ExpectJpegOfTargetSize(dest_ + "/a.jpg").red(), 150);
}

// What stands in an output's way stays as it is: that entry fails and says why, the
// batch goes on, and the earlier file keeps its permission bits when it is replaced.
TEST_P(BatchEngineTest, AnOutputInTheWayFailsItsEntryAloneAndStaysAsItIs) {
  const std::vector<std::string> paths = {Jpeg("src/locked.jpg"), Jpeg("src/x.jpg"), Jpeg("src/private.jpg")};
  const std::string locked = dest_ + "/locked.jpg", folder = dest_ + "/x.jpg", kept = dest_ + "/private.jpg";
  std::ofstream(locked) << "read-only";
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  std::ofstream(kept) << "earlier";
  ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);

  std::vector<std::string> reasons;
  EXPECT_EQ(Run(paths, dest_, GetParam(), &reasons), (Commits{{0, false}, {1, false}, {2, true}}));
  ASSERT_EQ(reasons.size(), 3u);
  EXPECT_EQ(reasons[0], "输出文件是只读的：" + locked);
  EXPECT_EQ(reasons[1], "是一个文件夹：" + folder);
  std::ifstream in(locked);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "read-only");
  EXPECT_TRUE(QFileInfo(QString::fromStdString(folder)).isDir());
  struct stat st {};
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ExpectJpegOfTargetSize(kept);
  EXPECT_EQ(Entries(dest_), (std::set<std::string>{"locked.jpg", "x.jpg", "private.jpg"}));
}

TEST_P(BatchEngineTest, EveryEntryUnreadableWritesNothing) {
  const std::vector<std::string> paths = {Garbage("src/a.jpg"), Garbage("src/b.jpg"), Place("src/empty.jpg")};
  std::ofstream(paths[2]).flush();
  EXPECT_EQ(Run(paths, dest_, GetParam()), (Commits{{0, false}, {1, false}, {2, false}}));
  EXPECT_TRUE(Entries(dest_).empty());
}

TEST_P(BatchEngineTest, AMissingDestinationFailsEveryEntryAndLeavesNothing) {
  const std::vector<std::string> paths = {Jpeg("src/a.jpg"), Jpeg("src/b.jpg")};
  EXPECT_EQ(Run(paths, root_ + "/missing", GetParam()), (Commits{{0, false}, {1, false}}));
  EXPECT_EQ(Entries(root_), (std::set<std::string>{"out", "src"}));
  EXPECT_TRUE(Entries(dest_).empty());
  EXPECT_EQ(Entries(root_ + "/src"), (std::set<std::string>{"a.jpg", "b.jpg"}));
}

TEST_P(BatchEngineTest, AnEmptyListFinishesWithoutCommits) {
  EXPECT_TRUE(Run({}, dest_, GetParam()).empty());
}

TEST_P(BatchEngineTest, AHandlerThatRunsAnEventLoopStillSeesTheEntriesOneAfterTheOther) {
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) paths.push_back(Jpeg("src/p" + std::to_string(i) + ".jpg"));
  // "+i" when the handler of entry i begins, "-i" when it returns.
  std::vector<std::string> events;
  bool finished = false;
  QEventLoop loop;
  BatchEngine engine(
      BatchJob{paths, dest_, kW, kH}, GetParam(),
      [&](std::size_t index, const EntryResult& r) {
        events.push_back(Numbered("+", index));
        EXPECT_TRUE(r.ok) << r.reason.Text(picresize::Language::kChinese);
        if (index == 0) {
          // Like a modal box: the other workers finish meanwhile and wake the GUI thread.
          QEventLoop nested;
          QTimer::singleShot(200, &nested, &QEventLoop::quit);
          nested.exec();
        }
        events.push_back(Numbered("-", index));
      },
      [&] {
        finished = true;
        loop.quit();
      });
  ASSERT_TRUE(engine.Start().ok());
  RunLoopGuarded(loop);
  ASSERT_TRUE(finished);
  std::vector<std::string> expected;
  for (int i = 0; i < 6; ++i) {
    expected.push_back(Numbered("+", i));
    expected.push_back(Numbered("-", i));
  }
  EXPECT_EQ(events, expected);
}

// Stopping from the first commit (the window closing) or destroying the engine after it.
enum class StopBy { kStopInHandler, kDestroyAfterFirstCommit };

class BatchEngineStopTest : public BatchFixture, public ::testing::WithParamInterface<std::pair<unsigned, StopBy>> {};

TEST_P(BatchEngineStopTest, StoppingWritesNoPartialFileAndNothingNotYetStarted) {
  // Plain names, not a structured binding: the lambdas below capture them, which clang 14
  // does not allow for bindings.
  const unsigned workers = GetParam().first;
  const StopBy stopBy = GetParam().second;
  // The engine runs at most this many entries ahead of the commit.
  const std::size_t lead = 2 * static_cast<std::size_t>(workers);
  const std::size_t count = 60;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < count; ++i) paths.push_back(Jpeg("src/p" + std::to_string(i) + ".jpg", Qt::darkCyan, 800, 600));
  const auto indexOf = [&](const std::string& path) {
    return static_cast<std::size_t>(std::find(paths.begin(), paths.end(), path) - paths.begin());
  };

  // Held at gates, whatever the machine's speed: entries 0 .. lead-2 are loaded and saved
  // for real before the first commit; the last that may run ahead of it, lead-1, is held in
  // its save until the stop, and every later one in its load. The stop then meets a save
  // under way and loads in flight.
  const std::string heldSave = Numbered("p", lead - 1, ".jpg");
  std::atomic<std::size_t> commitsBegun{0};
  std::atomic<std::size_t> furthestStarted{0}, startedBeyondTheLead{0};
  testing::ThreadCount saved, heldSaveBegun;
  const auto load = [&](const std::string& path, int width, int height, const imaging::LoadOptions& options) {
    const std::size_t index = indexOf(path);
    // The engine's own count of commits is ahead of the handlers' by the one it runs.
    if (index > commitsBegun.load() + lead) ++startedBeyondTheLead;
    for (std::size_t seen = furthestStarted.load(); index > seen && !furthestStarted.compare_exchange_weak(seen, index);) {
    }
    if (index >= lead) testing::UntilStopped(options.abandon);
    return imaging::LoadStretched(path, width, height, options);
  };
  const auto save = [&](const imaging::Picture& pict, const std::string& path, const SaveSettings& settings,
                        const std::atomic<bool>* abandon) {
    if (path == dest_ + "/" + heldSave) {
      heldSaveBegun.Raise();
      testing::UntilStopped(abandon);
      return SavePicture(pict, path, settings, abandon);
    }
    const Result<imaging::SavedFile> written = SavePicture(pict, path, settings, abandon);
    saved.Raise();
    return written;
  };

  Commits commits;
  bool finished = false;
  QEventLoop loop;
  std::unique_ptr<BatchEngine> engine;
  engine = std::make_unique<BatchEngine>(
      BatchJob{paths, dest_, kW, kH}, workers,
      [&](std::size_t index, const EntryResult& r) {
        ++commitsBegun;
        commits.emplace_back(index, r.ok);
        if (stopBy == StopBy::kStopInHandler) engine->Stop();
        loop.quit();
      },
      [&] { finished = true; }, load, save);
  ASSERT_TRUE(engine->Start().ok());
  // The GUI thread is held, as a busy window's would be, until the workers have done all
  // that they may do without a commit.
  ASSERT_TRUE(saved.WaitUntilAtLeast(lead - 1));
  ASSERT_TRUE(heldSaveBegun.WaitUntilAtLeast(1));
  RunLoopGuarded(loop);
  if (stopBy == StopBy::kDestroyAfterFirstCommit) engine.reset();
  // Anything still queued would come now.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();

  EXPECT_EQ(startedBeyondTheLead.load(), 0u) << "an entry began more than " << lead << " ahead of the commit";
  EXPECT_LE(furthestStarted.load(), commits.size() + lead);
  // Every commit is a done entry, in list order. A stop commits every picture that its
  // workers wrote before they left; a destroyed engine commits nothing more. The save that
  // the stop reached before its write left nothing, nor did the loads in flight.
  for (std::size_t i = 0; i < commits.size(); ++i) EXPECT_EQ(commits[i], std::make_pair(i, true));
  std::set<std::string> writtenBeforeTheStop;
  for (std::size_t i = 0; i + 1 < lead; ++i) writtenBeforeTheStop.insert(Numbered("p", i, ".jpg"));
  if (stopBy == StopBy::kStopInHandler) {
    EXPECT_EQ(commits.size(), lead - 1);
  } else {
    EXPECT_GE(commits.size(), 1u);
    EXPECT_LE(commits.size(), lead - 1);
  }
  EXPECT_EQ(Entries(dest_), writtenBeforeTheStop) << "a file written after the stop, or a left temporary file";
  for (const std::string& name : Entries(dest_)) ExpectJpegOfTargetSize(dest_ + "/" + name);
  EXPECT_FALSE(finished);
  if (engine) {
    EXPECT_FALSE(engine->Running());
  }
}

INSTANTIATE_TEST_SUITE_P(Stop, BatchEngineStopTest,
                         ::testing::Values(std::pair{1U, StopBy::kStopInHandler}, std::pair{8U, StopBy::kStopInHandler},
                                           std::pair{1U, StopBy::kDestroyAfterFirstCommit},
                                           std::pair{8U, StopBy::kDestroyAfterFirstCommit}),
                         [](const auto& p) {
                           return std::to_string(p.param.first) + "_workers_" +
                                  (p.param.second == StopBy::kStopInHandler ? "stop" : "destroy");
                         });

// A stop with entries in flight: some loads are given up, a save that has begun completes
// after the stop, and entries behind a given-up one have ended meanwhile. Every file on disk
// must come back as a done entry, in list order, with the given-up ones ahead of it as
// stopped (never failed); nothing after the last entry that ended is committed, and no
// handler runs once Stop() has returned. Per entry, by list index:
//   0 done before the stop      1 given up      2 saved after the stop (a write under way)
//   3 done                      4 failed        5 given up      6 done      7 given up
// Stopped from outside the handlers (a signal) or from inside the commit of entry 0 (the
// window closing), whose later commits must wait until that handler has returned.
enum class StopFrom { kOutside, kInsideAHandler };

struct Commit {
  std::size_t index;
  bool ok, stopped;
  bool operator==(const Commit&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Commit& c) {
    return out << c.index << (c.ok ? " done" : c.stopped ? " stopped" : " failed");
  }
};

class BatchEngineInFlightStopTest : public BatchFixture, public ::testing::WithParamInterface<StopFrom> {};

TEST_P(BatchEngineInFlightStopTest, EveryFileWrittenIsCommittedInOrderAndTheGivenUpAsStopped) {
  const StopFrom from = GetParam();
  constexpr std::size_t kCount = 8;
  const std::set<std::size_t> givenUp = {1, 5, 7};
  constexpr std::size_t kSavedAfterStop = 2, kFails = 4;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < kCount; ++i) paths.push_back(root_ + "/src/p" + std::to_string(i) + ".jpg");
  const auto indexOf = [&](const std::string& path) {
    return static_cast<std::size_t>(std::find(paths.begin(), paths.end(), path) - paths.begin());
  };
  const auto stem = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };

  std::atomic<std::size_t> waitingLoads{0}, endedEarly{0};
  std::atomic<bool> saveUnderWay{false};
  const auto untilStopped = testing::UntilStopped;
  const auto load = [&](const std::string& path, int width, int height,
                        const imaging::LoadOptions& options) -> Result<imaging::Picture> {
    const std::size_t index = indexOf(path);
    if (givenUp.count(index)) {
      ++waitingLoads;
      untilStopped(options.abandon);
      return Failure(FailureKind::kStoppedReading);
    }
    if (index == kFails) {
      ++endedEarly;
      return Failure(FailureKind::kJpegBadData);
    }
    imaging::Picture p;
    p.width = width, p.height = height, p.channels = 3;
    p.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 200);
    return p;
  };
  const auto save = [&](const imaging::Picture& pict, const std::string& path, const SaveSettings& settings,
                        const std::atomic<bool>* abandon) {
    if (stem(path) == "p" + std::to_string(kSavedAfterStop) + ".jpg") {
      saveUnderWay = true;
      untilStopped(abandon);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // still writing when Stop joins
      return SavePicture(pict, path, settings, nullptr);
    }
    const Result<imaging::SavedFile> saved = SavePicture(pict, path, settings, nullptr);
    ++endedEarly;
    return saved;
  };
  // Entries 3, 4 and 6 ended, 0 committed, the others in their load or save.
  const auto allInFlight = [&] {
    return testing::PollUntil(
        [&] { return waitingLoads.load() == givenUp.size() && saveUnderWay.load() && endedEarly.load() == 4; });
  };

  std::vector<Commit> commits;
  std::vector<std::string> events;  // commits and the stop, in the order they happened
  bool finished = false;
  QEventLoop loop;
  std::unique_ptr<BatchEngine> engine;
  engine = std::make_unique<BatchEngine>(
      BatchJob{paths, dest_, kW, kH}, static_cast<unsigned>(kCount),
      [&](std::size_t index, const EntryResult& r) {
        commits.push_back({index, r.ok, r.stopped});
        events.push_back(Numbered("+", index));
        if (r.stopped) {
          EXPECT_EQ(r.reason.code(), "stopped");
        }
        if (index == 0 && from == StopFrom::kInsideAHandler) {
          EXPECT_TRUE(allInFlight());
          engine->Stop();
          events.push_back("stopped");
        }
        events.push_back(Numbered("-", index));
        loop.quit();
      },
      [&] { finished = true; }, load, save);
  ASSERT_TRUE(engine->Start().ok());
  RunLoopGuarded(loop);  // entry 0's commit
  if (from == StopFrom::kOutside) {
    ASSERT_TRUE(allInFlight());
    engine->Stop();
    events.push_back("stopped");
  }
  const std::vector<std::string> eventsAtStop = events;
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(events, eventsAtStop) << "a handler ran after Stop() returned";

  const std::vector<Commit> expected = {{0, true, false}, {1, false, true}, {2, true, false}, {3, true, false},
                                        {4, false, false}, {5, false, true}, {6, true, false}};
  EXPECT_EQ(commits, expected);
  // From outside, the last commits run inside Stop(), before it returns; from inside the
  // first commit, they follow once that handler has returned.
  std::vector<std::string> expectedEvents = {"+0", "-0"};
  if (from == StopFrom::kInsideAHandler) expectedEvents.insert(expectedEvents.begin() + 1, "stopped");
  for (std::size_t i = 1; i < expected.size(); ++i) {
    expectedEvents.push_back(Numbered("+", i));
    expectedEvents.push_back(Numbered("-", i));
  }
  if (from == StopFrom::kOutside) expectedEvents.emplace_back("stopped");
  EXPECT_EQ(events, expectedEvents);
  EXPECT_FALSE(finished);
  EXPECT_FALSE(engine->Running());
  // Every file on disk is a done entry, and every done entry's file is there.
  std::set<std::string> done;
  for (const Commit& c : commits) {
    if (c.ok) done.insert(Numbered("p", c.index, ".jpg"));
  }
  EXPECT_EQ(Entries(dest_), done);
  for (const std::string& name : done) ExpectJpegOfTargetSize(dest_ + "/" + name);
}

INSTANTIATE_TEST_SUITE_P(Stop, BatchEngineInFlightStopTest,
                         ::testing::Values(StopFrom::kOutside, StopFrom::kInsideAHandler), [](const auto& p) {
                           return std::string(p.param == StopFrom::kOutside ? "outside" : "inside_a_handler");
                         });

// A load that is still running when the batch stops, and then ends with a good picture (as a
// decode past its last check does): the stop must keep that picture from being saved. The
// stand-in saver writes whatever it is given, whatever the flag says, as a write that has
// begun would; it is the engine that must not call it. Without a stop the same loads are
// all saved, through the same saver.
enum class LoadEnds { kAfterTheStop, kUnstopped };

class BatchEngineLoadAtStopTest : public BatchFixture,
                                  public ::testing::WithParamInterface<std::pair<unsigned, LoadEnds>> {};

TEST_P(BatchEngineLoadAtStopTest, APictureLoadedAfterTheStopIsNotSaved) {
  // Plain variables, not a structured binding: clang 14 cannot capture one in a lambda.
  const unsigned workers = GetParam().first;
  const LoadEnds ends = GetParam().second;
  const std::size_t count = 4;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < count; ++i) paths.push_back(root_ + "/src/p" + std::to_string(i) + ".jpg");

  std::atomic<std::size_t> loading{0};
  std::atomic<std::size_t> saves{0};
  const auto load = [&](const std::string&, int width, int height, const imaging::LoadOptions& options) {
    ++loading;
    if (ends == LoadEnds::kAfterTheStop) testing::UntilStopped(options.abandon);
    imaging::Picture p;
    p.width = width, p.height = height, p.channels = 3;
    p.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 200);
    return Result<imaging::Picture>(std::move(p));
  };
  const auto save = [&](const imaging::Picture& pict, const std::string& path, const SaveSettings& settings,
                        const std::atomic<bool>*) {
    ++saves;
    return SavePicture(pict, path, settings, nullptr);
  };

  Commits commits;
  bool finished = false;
  QEventLoop loop;
  BatchEngine engine(
      BatchJob{paths, dest_, kW, kH}, workers, [&](std::size_t index, const EntryResult& r) { commits.emplace_back(index, r.ok); },
      [&] {
        finished = true;
        loop.quit();
      },
      load, save);
  ASSERT_TRUE(engine.Start().ok());
  if (ends == LoadEnds::kAfterTheStop) {
    // Every worker is inside a load when the stop comes.
    const std::size_t inFlight = std::min<std::size_t>(workers, count);
    ASSERT_TRUE(testing::PollUntil([&] { return loading.load() >= inFlight; }));
    ASSERT_EQ(loading.load(), inFlight);
    engine.Stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(saves.load(), 0U);
    EXPECT_TRUE(commits.empty());
    EXPECT_FALSE(finished);
    EXPECT_TRUE(Entries(dest_).empty());
  } else {
    RunLoopGuarded(loop);
    EXPECT_EQ(saves.load(), count);
    EXPECT_EQ(commits, (Commits{{0, true}, {1, true}, {2, true}, {3, true}}));
    EXPECT_EQ(Entries(dest_), (std::set<std::string>{"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Stop, BatchEngineLoadAtStopTest,
                         ::testing::Values(std::pair{1U, LoadEnds::kAfterTheStop}, std::pair{8U, LoadEnds::kAfterTheStop},
                                           std::pair{1U, LoadEnds::kUnstopped}, std::pair{8U, LoadEnds::kUnstopped}),
                         [](const auto& p) {
                           return std::to_string(p.param.first) + "_workers_" +
                                  (p.param.second == LoadEnds::kAfterTheStop ? "stopped" : "unstopped");
                         });

}  // namespace
}  // namespace picresize::job
