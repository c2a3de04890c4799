#include "job/batch_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <system_error>
#include <utility>

#include "imaging/picture_io.h"
#include "job/output_names.h"

namespace picresize::job {
namespace {

// What every output is saved as.
constexpr std::string_view kPicType = ".jpg";
constexpr int kQuality = 80;
constexpr int kTiffColorDepth = 24;
constexpr int kTiffCompression = 6;

// How long one run of the commits may hold the GUI thread. Pictures that fail at once (or
// small ones on many cores) are ready faster than the window can commit them; without a
// limit the commits would never give the event loop back until the batch ends.
constexpr std::chrono::milliseconds kDrainSlice{10};

// One worker's working memory grows with the canvas: the stretch's open rows, the result
// and the encoder's buffers take about 12 bytes a canvas pixel (a 100-megapixel canvas,
// the largest the settings allow, takes some 1.2 GB). All workers together stay within
// this, so a large target runs on fewer cores instead of exhausting memory.
constexpr double kBytesPerCanvasPixel = 12;
constexpr double kWorkersMemoryBytes = 4.0 * 1024 * 1024 * 1024;

unsigned WorkersThatFit(unsigned wanted, int width, int height) {
  const double perWorker =
      std::max(1.0, kBytesPerCanvasPixel * std::max(width, 1) * static_cast<double>(std::max(height, 1)));
  const double fit = std::max(1.0, std::floor(kWorkersMemoryBytes / perWorker));
  return fit < wanted ? static_cast<unsigned>(fit) : wanted;
}

}  // namespace

unsigned BatchEngine::DefaultWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

BatchEngine::BatchEngine(BatchJob job, unsigned workers, CommitHandler onCommit, FinishHandler onFinish)
    : job_(std::move(job)),
      outputs_(job::OutputPaths(job_.destination, job_.paths)),
      canvasWidth_(imaging::CanvasWidth(job_.W)),
      workers_(WorkersThatFit(workers == 0 ? DefaultWorkers() : workers, canvasWidth_, job_.H)),
      lead_(2 * static_cast<std::size_t>(workers_)),
      onCommit_(std::move(onCommit)),
      onFinish_(std::move(onFinish)),
      wakeup_(std::make_unique<BatchWakeup>([this] { Drain(); })),
      outcomes_(job_.paths.size(), Outcome::kPending) {}

BatchEngine::~BatchEngine() {
  Stop();
  wakeup_.reset();
}

Status BatchEngine::Start() {
  if (started_) return {};
  const std::size_t count = job_.paths.size();
  const std::size_t threads = std::min<std::size_t>(workers_, count);
  threads_.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error& error) {
      // Fewer workers than asked for still finish the batch; none cannot.
      if (!threads_.empty()) break;
      return Failure(failure_number::kOutOfMemory, error.what());
    }
  }
  started_ = true;
  // Nothing to hand out: the batch is finished at once, reported from the event loop like
  // any other end.
  if (count == 0) wakeup_->Signal();
  return {};
}

void BatchEngine::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  abandon_.store(true, std::memory_order_relaxed);
  room_.notify_all();
  JoinWorkers();
}

bool BatchEngine::Running() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return started_ && !finished_ && !stopping_;
}

void BatchEngine::JoinWorkers() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

void BatchEngine::Work() {
  const std::size_t count = job_.paths.size();
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      room_.wait(lock, [&] { return stopping_ || next_ >= count || next_ < committed_ + lead_; });
      if (stopping_ || next_ >= count) return;
      index = next_++;
    }

    Outcome outcome = Outcome::kFailed;
    try {
      outcome = Handle(index);
    } catch (const std::exception&) {
      // A picture too large for the memory left fails alone: it is marked as failed, and
      // the batch goes on with the next one.
      outcome = Outcome::kFailed;
    }
    if (outcome == Outcome::kPending) return;  // abandoned: the batch is stopping

    bool post = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      outcomes_[index] = outcome;
      // One wake-up at a time: the drain takes every entry that is ready when it runs.
      if (index == committed_ && !wakeupPending_) {
        wakeupPending_ = true;
        post = true;
      }
    }
    if (post) wakeup_->Signal();
  }
}

BatchEngine::Outcome BatchEngine::Handle(std::size_t index) const {
  Result<imaging::Picture> pict = imaging::LoadStretched(job_.paths[index], canvasWidth_, job_.H);
  // A stop that came during the load: the picture is not saved, so that closing the window
  // writes nothing more than what is already being written.
  if (Abandoned()) return Outcome::kPending;
  if (!pict) return Outcome::kFailed;
  const Status saved =
      imaging::EncodePicture(pict.value(), outputs_[index], kPicType, kQuality, kTiffColorDepth, kTiffCompression);
  return saved ? Outcome::kOk : Outcome::kFailed;
}

void BatchEngine::Drain() {
  // A handler that runs an event loop of its own (a modal box) must not see the next entry
  // before it returns: the outer drain goes on with it afterwards.
  if (draining_) return;
  draining_ = true;
  const std::size_t count = job_.paths.size();
  const auto sliceEnd = std::chrono::steady_clock::now() + kDrainSlice;
  bool done = false;
  for (;;) {
    std::size_t index = 0;
    bool ok = false;
    if (std::chrono::steady_clock::now() >= sliceEnd) {
      // The wake-up stays pending and comes back after the window's other events.
      wakeup_->Signal();
      break;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) break;
      if (committed_ == count) {
        done = true;
        break;
      }
      if (outcomes_[committed_] == Outcome::kPending) {
        wakeupPending_ = false;
        break;
      }
      index = committed_++;
      ok = outcomes_[index] == Outcome::kOk;
    }
    room_.notify_all();
    if (onCommit_) onCommit_(index, ok);
  }
  if (!done || finished_) {
    draining_ = false;
    return;
  }
  // Every entry is handed out and done: the workers are leaving.
  JoinWorkers();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  draining_ = false;
  if (onFinish_) onFinish_();
}

}  // namespace picresize::job
