#include "job/batch_engine.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include <unistd.h>

#include "imaging/failures.h"
#include "imaging/encode/whole_picture.h"
#include "imaging/metadata/metadata_blocks.h"
#include "imaging/picture_io.h"
#include "job/machine_fit.h"
#include "job/output_names.h"
#include "job/output_plan.h"
#include "job/output_record.h"
#include "platform/errno_failure.h"
#include "platform/picture_heap.h"
#include "platform/process_share.h"
#include "platform/temporary_lock.h"

namespace picresize::job {
namespace {

// How long one run of the commits may hold the GUI thread. Pictures that fail at once (or
// small ones on many cores) are ready faster than the window can commit them; without a
// limit the commits would never give the event loop back until the batch ends.
constexpr std::chrono::milliseconds kDrainSlice{10};

std::vector<std::size_t> HandledIndexes(const BatchJob& job) {
  if (!job.share.empty()) return job.share;
  std::vector<std::size_t> all(job.paths.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

std::vector<std::string> RecordedSources(const BatchJob& job) {
  std::vector<std::string> sources;
  if (!job.record) return sources;
  sources.reserve(job.paths.size());
  for (const std::string& path : job.paths) sources.push_back(RecordedSourcePath(path));
  return sources;
}

std::string NameIn(const std::string& outputPath) { return outputPath.substr(outputPath.rfind('/') + 1); }

}  // namespace

Result<imaging::SavedFile> SavePicture(const imaging::Picture& pict, const std::string& path, const SaveSettings& save,
                                       const std::atomic<bool>* abandon) {
  return imaging::SavePictureFile(pict, path, save, abandon);
}

unsigned BatchEngine::DefaultWorkers() { return FitWorkers(ReadProcessShare()); }

std::vector<std::string> JobOutputPaths(const BatchJob& job) {
  return OutputPaths(job.destination, job.paths,
                     job.typeExtension ? std::string_view(job.save.picType) : std::string_view());
}

BatchEngine::BatchEngine(BatchJob job, unsigned workers, CommitHandler onCommit, FinishHandler onFinish,
                         Loader load, Saver save)
    : outputs_(!job.outputs.empty() ? std::move(job.outputs) : JobOutputPaths(job)),
      job_(std::move(job)),
      order_(HandledIndexes(job_)),
      recordedSources_(RecordedSources(job_)),
      recordedSettings_(job_.record ? RecordedSettings(job_) : std::string()),
      canvasWidth_(imaging::CanvasWidth(job_.W)),
      workers_(workers == 0 ? DefaultWorkers() : workers),
      lead_(2 * static_cast<std::size_t>(workers_)),
      ceiling_(job_.memoryCeiling != 0 ? job_.memoryCeiling : FitMemoryCeiling(ReadProcessShare())),
      onCommit_(std::move(onCommit)),
      onFinish_(std::move(onFinish)),
      load_(std::move(load)),
      save_(std::move(save)),
      wakeup_(std::make_unique<BatchWakeup>([this] { Drain(); })),
      slots_(order_.size()),
      memory_(job_.memoryBudget != 0 ? job_.memoryBudget : FitMemoryBudget(ReadProcessShare(), workers_)) {}

BatchEngine::~BatchEngine() {
  // The handlers' owner may be half gone by now: nothing more is committed.
  StopWorkers();
  wakeup_.reset();
}

Status BatchEngine::Start() {
  if (started_) return {};
  // What a killed batch left in the destination goes before this one writes there; a live
  // writer's temporaries, whose locks are held, stay (temporary_lock.h).
  RemoveAbandonedTemporaries(job_.destination);
  const std::size_t count = order_.size();
  const std::size_t threads = std::min<std::size_t>(workers_, count);
  // Under a cgroup memory limit what the heaps keep is resident and counted against it;
  // under an address-space limit the workers' heaps must leave the budget its room.
  const ProcessShare share = ReadProcessShare();
  // For the workers that the budget was fitted to, even when the list has fewer entries.
  if (FitReturnsFreedPictures(share, workers_)) ReturnFreedPictures();
  if (const unsigned arenas = FitHeapArenas(share, static_cast<unsigned>(threads), memory_.LimitBytes()); arenas != 0) {
    CapHeapArenas(arenas);
  }
  threads_.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error& error) {
      // Fewer workers than asked for still finish the batch; none cannot.
      if (!threads_.empty()) break;
      return Failure(FailureKind::kNoWorkerThread, ErrnoName(error.code().value()));
    }
  }
  started_ = true;
  // Nothing to hand out: the batch is finished at once, reported from the event loop like
  // any other end.
  if (count == 0) wakeup_->Signal();
  return {};
}

void BatchEngine::Stop() {
  StopWorkers();
  // Inside a handler, the drain that runs it commits the rest once the handler returns.
  if (draining_) return;
  draining_ = true;
  CommitAfterStop();
  draining_ = false;
}

void BatchEngine::StopWorkers() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  abandon_.store(true, std::memory_order_relaxed);
  memory_.Cancel();
  room_.notify_all();
  JoinWorkers();
}

void BatchEngine::CommitAfterStop() {
  // Called with draining_ set, so that a handler running an event loop of its own sees no
  // nested commit.
  if (!started_ || finished_) return;
  // The workers have left: the slots are final and read without the lock from here on.
  std::size_t end = committed_;
  for (std::size_t position = committed_; position < slots_.size(); ++position) {
    if (slots_[position].outcome != Outcome::kPending) end = position + 1;
  }
  while (committed_ < end) {
    Slot& slot = slots_[committed_];
    const std::size_t index = order_[committed_++];
    EntryResult result;
    result.ok = slot.outcome == Outcome::kOk || slot.outcome == Outcome::kSkipped;
    result.skipped = slot.outcome == Outcome::kSkipped;
    result.stopped = slot.outcome == Outcome::kPending;
    // An entry given up by a stop, committed ahead of a later one that ended.
    result.reason = result.stopped ? Failure(FailureKind::kStoppedUnsaved) : std::move(slot.reason);
    result.size = slot.size;
    result.saved = slot.saved;
    if (onCommit_) onCommit_(index, result);
  }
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
  const std::size_t count = order_.size();
  for (;;) {
    std::size_t position = 0;
    bool last = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      const auto mayGo = [&] { return stopping_ || next_ >= count || next_ < committed_ + lead_; };
      if (!mayGo()) {
        ++roomWaiters_;
        room_.wait(lock, mayGo);
        --roomWaiters_;
      }
      if (stopping_ || next_ >= count) return;
      position = next_++;
      // The last entry is out: whoever still waits for room waits for nothing now.
      last = next_ == count && roomWaiters_ > 0;
    }
    if (last) room_.notify_all();

    Slot handled;
    bool outOfMemory = false;
    handled.outcome = Attempt(order_[position], false, handled, outOfMemory);
    if (handled.outcome == Outcome::kFailed && outOfMemory && std::min<std::size_t>(workers_, count) > 1) {
      // The memory may have run out for the pictures beside it (the estimates err, the
      // allocator's arenas keep what others freed): once more alone, holding the whole
      // budget, before it is called failed. Its place in the commit order waits for it.
      MemoryBudget::Reservation whole = memory_.Reserve(std::max(memory_.LimitBytes(), memory_.LimitBytes() + 1));
      if (!whole.held()) return;  // the batch is stopping
      ReleaseFreedHeap();
      handled = Slot{};
      handled.outcome = Attempt(order_[position], true, handled, outOfMemory);
    }
    if (handled.outcome == Outcome::kPending) return;  // abandoned: the batch is stopping

    bool post = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      slots_[position] = std::move(handled);
      // One wake-up at a time: the drain takes every entry that is ready when it runs.
      if (position == committed_ && !wakeupPending_) {
        wakeupPending_ = true;
        post = true;
      }
    }
    if (post) wakeup_->Signal();
  }
}

BatchEngine::Outcome BatchEngine::Attempt(std::size_t index, bool alone, Slot& result, bool& outOfMemory) const {
  outOfMemory = false;
  try {
    return Handle(index, alone, result, outOfMemory);
  } catch (const std::bad_alloc&) {
    // A picture too large for the memory left fails alone: it is marked as failed, and
    // the batch goes on with the next one.
    outOfMemory = true;
    result = {Outcome::kFailed, Failure(FailureKind::kOutOfMemory), {}};
  } catch (const std::exception& error) {
    result = {Outcome::kFailed, Failure(FailureKind::kInternal, error.what()), {}};
  }
  return Outcome::kFailed;
}

BatchEngine::Outcome BatchEngine::Handle(std::size_t index, bool alone, Slot& result, bool& outOfMemory) const {
  // What the record will say of this output; the source's stamp taken before it is read, so
  // that a change while it is read makes the next run do it again.
  RecordLine made;
  if (job_.record) {
    made.output = NameIn(outputs_[index]);
    made.source = recordedSources_[index];
    made.sourceStamp = StampOf(job_.paths[index], true).value_or(FileStamp{});
    made.settings = recordedSettings_;
    // On the worker: the whole-file check reads the file's headers and its end, which on a
    // resumed run of many pictures is most of the run.
    const OutputPlan plan = PlanOutput(*job_.record, outputs_[index], made.output, made,
                                       {job_.skipExisting, job_.overwrite, job_.save.picType});
    if (plan.action == OutputAction::kSkip) {
      result.size = plan.size;
      return Outcome::kSkipped;
    }
    if (plan.action == OutputAction::kRefuse) {
      result.reason = Failure(FailureKind::kNotWrittenByUs, outputs_[index]);
      return Outcome::kFailed;
    }
  }
  Failure& reason = result.reason;
  imaging::LoadOptions options;
  options.failOnWarning = job_.failOnWarning;
  options.abandon = &abandon_;
  options.saveType = job_.save.picType;
  options.target = job_.target;
  // Held until the picture is saved: the estimate counts the save as well. Alone, the
  // caller holds the whole budget already.
  MemoryBudget::Reservation memory;
  bool aboveCeiling = false;
  options.reserveMemory = [&](std::uint64_t bytes) {
    aboveCeiling = bytes > ceiling_;
    if (aboveCeiling) return false;
    if (alone) return !Abandoned();
    memory = memory_.Reserve(bytes);
    return memory.held();
  };
  Result<imaging::Picture> pict = load_(job_.paths[index], canvasWidth_, job_.H, options);
  // A stop that came during the load: the picture is not saved, so that closing the window
  // writes nothing more than what is already being written.
  if (Abandoned()) return Outcome::kPending;
  if (aboveCeiling) {
    reason = Failure(FailureKind::kPictureOutOfMemory);
    return Outcome::kFailed;
  }
  if (!pict) {
    reason = pict.failure();
    outOfMemory = imaging::RanOutOfMemory(pict.failure());
    return Outcome::kFailed;
  }
  std::vector<FailureNote> notKept;
  AttachSourceMetadata(job_.paths[index], job_.metadata, pict.value(), notKept);
  if (job_.save.picType != ".jpg" && imaging::HoldsJpegOnlyMetadata(pict.value().metadata)) {
    // A WebP or an AVIF has chunks or items for EXIF and XMP only.
    notKept.push_back(FailureKind::kJpegOnlyMetadataNotKept);
  }
  if (job_.record) {
    // Said before the file changes: a run killed between the save and its next line leaves
    // this, and the next run knows the file as one it was writing, not another program's.
    RecordLine writing = made;
    writing.beingWritten = true;
    if (Status said = job_.record->Append(writing); !said) {
      reason = said.failure();
      return Outcome::kFailed;
    }
  }
  const Result<imaging::SavedFile> saved = save_(pict.value(), outputs_[index], job_.save, &abandon_);
  if (!saved) {
    if (Abandoned()) return Outcome::kPending;
    reason = saved.failure();
    outOfMemory = imaging::RanOutOfMemory(saved.failure());
    return Outcome::kFailed;
  }
  if (job_.metadata != MetadataKeeping::kNone) {
    if (const Status dated = CopyModificationTime(job_.paths[index], outputs_[index]); !dated) {
      notKept.push_back(NoteWithReason(FailureKind::kModificationTimeNotKept, dated.failure()));
    }
  }
  notKept.insert(notKept.end(), saved.value().notKept.begin(), saved.value().notKept.end());
  reason = pict.value().warning;
  reason.AddNotes(notKept);
  if (job_.record) {
    // Recorded even after a stop: the file is there, and the next run must know it as ours.
    const std::optional<FileStamp> written = StampOf(outputs_[index]);
    made.outputStamp = written.value_or(FileStamp{});
    // Saved with a warning: settings that no run asks for, so that --skip-existing makes it
    // again and the warning is told again (under --fail-on warning, as a failure) rather
    // than the picture counting as done with nothing said.
    if (!reason.none()) made.settings += " warned";
    Status recorded = written ? job_.record->Append(made)
                              : Status(Failure(FailureKind::kRecordNotWritten, job_.record->Path(),
                                               FailureKind::kFileNotFound));
    if (!recorded) {
      // Left unrecorded, the file would count as another program's from now on.
      ::unlink(outputs_[index].c_str());
      reason = recorded.failure();
      return Outcome::kFailed;
    }
  }
  result.size = {pict.value().width, pict.value().height};
  result.saved = saved.value();
  return Outcome::kOk;
}

void BatchEngine::Drain() {
  // A handler that runs an event loop of its own (a modal box) must not see the next entry
  // before it returns: the outer drain goes on with it afterwards.
  if (draining_) return;
  draining_ = true;
  const std::size_t count = order_.size();
  const auto sliceEnd = std::chrono::steady_clock::now() + kDrainSlice;
  bool done = false;
  bool stopped = false;
  bool sliceOver = false;
  for (;;) {
    std::size_t index = 0;
    EntryResult result;
    bool wakeOne = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) {
        stopped = true;
        break;
      }
      if (committed_ == count) {
        done = true;
        break;
      }
      Slot& slot = slots_[committed_];
      if (slot.outcome == Outcome::kPending) {
        wakeupPending_ = false;
        break;
      }
      if (std::chrono::steady_clock::now() >= sliceEnd) {
        sliceOver = true;
        break;
      }
      index = order_[committed_++];
      result.ok = slot.outcome == Outcome::kOk || slot.outcome == Outcome::kSkipped;
      result.skipped = slot.outcome == Outcome::kSkipped;
      result.reason = std::move(slot.reason);
      result.size = slot.size;
      result.saved = slot.saved;
      // The commit made room for one more entry: one waiting worker may take it. Any of
      // them will do, and the one that gets there first takes it; nobody else needs waking.
      wakeOne = roomWaiters_ > 0;
    }
    if (wakeOne) room_.notify_one();
    if (onCommit_) onCommit_(index, result);
  }
  // The wake-up stays pending and comes back after the window's other events.
  if (sliceOver) wakeup_->Signal();
  if (stopped) {
    // The Stop() that this sees ran on this thread and has joined the workers. One from
    // inside a handler above left the rest to this drain; any other has committed it
    // already, and this finds nothing.
    CommitAfterStop();
    draining_ = false;
    return;
  }
  if (!done || finished_) {
    draining_ = false;
    return;
  }
  // Every entry is handed out and done: the workers are leaving.
  JoinWorkers();
  ReleaseFreedHeap();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  draining_ = false;
  if (onFinish_) onFinish_();
}

}  // namespace picresize::job
