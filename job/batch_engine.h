// BatchEngine: one batch run over a pool of worker threads, committed in list order.
//
// Workers take the entries in list order and, for each, load the picture stretched to
// W × H (or to the size that the job's target policy gives that picture) and save it as a
// JPEG of quality 80 under its output name (see output_names.h).
// The thread that made the engine (the GUI thread, which must run a Qt event loop) gets
// the entries back strictly in list order through `onCommit(index, result)`, result.ok
// meaning that the picture loaded AND its output was written; a picture that finishes early
// waits for those before it. After the last entry `onFinish()` is called once. Whatever the
// number of workers, the commits and the files are the same.
//
// Start() first removes the temporaries that a killed batch left in the destination (only
// those whose writer has gone: temporary_lock.h).
//
// A job may name a share of its list (`share`): only those entries are handled and
// committed, while every output name is still computed from the whole list, so runs over
// disjoint shares together write exactly what one run over the whole list writes.
//
// Workers never run more than 2 × workers entries ahead of the commit, so the list follows
// the files closely and a stop gives up little work. Before a worker decodes a picture
// it reserves the picture's estimated peak memory (its decode, stretch and save) from the
// batch's memory budget, and waits while that is taken: all workers together stay within
// the budget, and a picture that alone needs more runs alone. A picture that fails for want
// of memory while other workers run is tried once more alone before it is called failed;
// one that needs more than the memory ceiling (what a cgroup limit leaves) fails at once.
//
// Stop() hands out no further entry and gives up the pictures in flight: a load or a JPEG
// encode stops at its next check (every few rows, scans or reads of the file), and nothing
// is saved after the stop; only a file write that has already begun completes, and a save
// never leaves a partial or temporary file. It then joins the workers and commits, still in
// list order, every entry that ended before they left, up to the last of them: so every
// file on disk has its entry. An entry before that one which was given up without a file
// comes as `stopped` (never as failed); entries after it are not committed. onFinish() is
// not called, and no handler is called once Stop() has returned. The destructor stops a
// running batch too, but commits nothing more.
//
// Threads: construct, Start, Stop and destroy on the GUI thread. The handlers run there,
// from its event loop or from inside Stop(), never inside Start. Stop() may be called from
// a handler (or from an event loop that a handler runs, such as a modal box): the last
// commits then follow when that handler returns, so that the handlers still see the entries
// one after the other. The engine must not be destroyed from inside one of its handlers.
// Workers touch no widget, no list and no job state: those belong to the handlers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imaging/picture.h"
#include "imaging/picture_io.h"
#include "job/batch_wakeup.h"
#include "job/kept_metadata.h"
#include "job/memory_budget.h"
#include "platform/result.h"

namespace picresize::job {

class OutputRecord;

// How every output of a batch is saved: the save type table's type and its parameters
// (".jpg", ".png", ".gif", ".tiff", ".bmp", and ".webp", ".avif"; others fail each entry).
using SaveSettings = imaging::SaveParameters;

// What one batch works on, taken when it starts.
struct BatchJob {
  std::vector<std::string> paths;  // the list's pictures, raw paths, in list order
  std::string destination;         // the destination folder's text, raw bytes
  double W = 0;                    // target width, unrounded
  std::int32_t H = 0;              // target height
  SaveSettings save{};
  // Each output takes the save type's extension in place of the picture's own
  // (p.jpg -> p.png). The window keeps the picture's own name.
  bool typeExtension = false;
  // A picture whose decoder warns (a cut-off or corrupt JPEG) fails; when false it is saved
  // as far as it decodes and its entry is done, the warning kept as its reason.
  bool failOnWarning = true;
  // The entries this run handles, ascending list indexes; empty means the whole list.
  std::vector<std::size_t> share{};
  // The memory that all workers together may reserve for their pictures (memory_budget.h).
  std::uint64_t memoryBudget = 0;  // 0: the default for the batch's workers (job/machine_fit.h)
  // The most that one picture may reserve even alone; a picture that needs more fails
  // ("图片太大：内存不足"). 0: what the process's cgroup leaves (FitMemoryCeiling).
  std::uint64_t memoryCeiling = 0;
  // How W × H becomes each picture's own size (target_size.h); the window's is exact.
  imaging::TargetPolicy target{};
  // The source's EXIF, XMP, IPTC and modification time kept in each output (JPEG saves
  // only); the window keeps none.
  MetadataKeeping metadata = MetadataKeeping::kNone;
  // Every entry's output path (OutputPaths of destination, paths and the type's extension),
  // when the caller worked them out already, off its own thread; empty: the engine does.
  std::vector<std::string> outputs{};
  // picresize-batch's record of what it wrote (output_record.h), read before the batch:
  // each output is planned from it (output_plan.h) and added to it once written. An output
  // whose record cannot be written fails, and is removed so that nothing unrecorded stays
  // under a name of the record. Null (the window): every output is written, a file of its
  // name replaced.
  std::shared_ptr<OutputRecord> record{};
  // With a record: an entry whose recorded output of the same source and settings is there
  // and whole is not done again: it comes as skipped.
  bool skipExisting = false;
  // With a record: a file of an output's name that picresize-batch did not write is
  // replaced; without it that entry fails and the file stays.
  bool overwrite = false;
};

// How one entry ended. `reason` says why it failed, or, for a done entry, what its decoder
// warned of (none when nothing): its words, in the window's wording, and its code.
struct EntryResult {
  bool ok = false;
  // Given up by a stop, with no file written (ok is false); committed only ahead of a later
  // entry that ended (see BatchEngine::Stop).
  bool stopped = false;
  Failure reason;
  // Its output was already there and whole (BatchJob::skipExisting): ok, nothing written.
  bool skipped = false;
  // The size of the picture written, or of the one found when skipped; 0 × 0 otherwise.
  imaging::PixelSize size{};
  // What the save took (the quality that a --max-bytes search found, its encodes); zero
  // when nothing was written.
  imaging::SavedFile saved{};
};

// The output path of every entry of `job`: what the engine works out unless the job brings
// them (BatchJob::outputs). Any thread.
std::vector<std::string> JobOutputPaths(const BatchJob& job);

// imaging::SavePictureFile with `save`'s type and parameters.
Result<imaging::SavedFile> SavePicture(const imaging::Picture& pict, const std::string& path, const SaveSettings& save,
                   const std::atomic<bool>* abandon);

class BatchEngine {
 public:
  using CommitHandler = std::function<void(std::size_t index, const EntryResult& result)>;
  using FinishHandler = std::function<void()>;
  // What loads one entry's picture stretched to width × height: imaging::LoadStretched,
  // or a stand-in that a test controls. Called on the workers.
  using Loader = std::function<Result<imaging::Picture>(const std::string& path, int width, int height,
                                                        const imaging::LoadOptions& options)>;
  // What saves one entry's picture under its output path: SavePicture, or a stand-in that a
  // test controls. Called on the workers; never for a picture whose load ended after a stop.
  using Saver = std::function<Result<imaging::SavedFile>(const imaging::Picture& pict, const std::string& path,
                                                         const SaveSettings& save, const std::atomic<bool>* abandon)>;

  // `workers` 0 means DefaultWorkers(). Output names are fixed here, before any work.
  BatchEngine(BatchJob job, unsigned workers, CommitHandler onCommit, FinishHandler onFinish,
              Loader load = imaging::LoadStretched, Saver save = SavePicture);
  ~BatchEngine();
  BatchEngine(const BatchEngine&) = delete;
  BatchEngine& operator=(const BatchEngine&) = delete;

  // Starts the workers. Once only; later calls do nothing. Fails, having started nothing,
  // only when the system gives not even one thread.
  Status Start();
  // Stops a running batch and waits for its workers (see above). Idempotent.
  void Stop();
  // Started and neither finished nor stopped.
  bool Running() const;

  unsigned Workers() const { return workers_; }
  const std::vector<std::string>& OutputPaths() const { return outputs_; }
  // The job's pictures, raw paths, in list order.
  const std::vector<std::string>& SourcePaths() const { return job_.paths; }
  // The batch's memory budget, with what it has seen.
  const MemoryBudget& Memory() const { return memory_; }

  // One per CPU that the process is given (job/machine_fit.h).
  static unsigned DefaultWorkers();

 private:
  enum class Outcome : std::uint8_t { kPending, kFailed, kOk, kSkipped };
  struct Slot {
    Outcome outcome = Outcome::kPending;
    Failure reason;
    imaging::PixelSize size{};
    imaging::SavedFile saved{};
  };

  void Work();
  // Handles list entry `index`; kPending when abandoned because the batch is stopping.
  // `alone`: the caller holds the whole memory budget, nothing more is reserved.
  // `outOfMemory` tells a failure for want of memory.
  Outcome Handle(std::size_t index, bool alone, Slot& result, bool& outOfMemory) const;
  // Handle, with what it throws turned into a failure.
  Outcome Attempt(std::size_t index, bool alone, Slot& result, bool& outOfMemory) const;
  bool Abandoned() const { return abandon_.load(std::memory_order_relaxed); }
  void Drain();
  // Stops and joins the workers; after it, no slot changes.
  void StopWorkers();
  // After StopWorkers: commits what ended before the workers left (see Stop). GUI thread,
  // with draining_ set.
  void CommitAfterStop();
  void JoinWorkers();

  // Before job_: taken from the job as it comes in (BatchJob::outputs), or worked out.
  const std::vector<std::string> outputs_;
  const BatchJob job_;
  const std::vector<std::size_t> order_;  // the list indexes handled, in list order
  // With a record: each source as the record names it, and the settings it records.
  const std::vector<std::string> recordedSources_;
  const std::string recordedSettings_;
  const int canvasWidth_;
  const unsigned workers_;
  const std::size_t lead_;  // how far the workers may run ahead of the commit
  const std::uint64_t ceiling_;  // the most that one picture may reserve
  CommitHandler onCommit_;
  FinishHandler onFinish_;
  const Loader load_;
  const Saver save_;

  // Brings the GUI thread to Drain() when the next entry in list order is done.
  std::unique_ptr<BatchWakeup> wakeup_;

  mutable std::mutex mutex_;
  // The commit moved on, or the last entry is out, or the batch is stopping. Each commit
  // wakes one waiting worker, not all: with many workers and small pictures, waking every
  // one of them on every commit kept the GUI thread and the workers in the scheduler.
  std::condition_variable room_;
  unsigned roomWaiters_ = 0;      // workers waiting on room_
  // Positions in order_, not list indexes.
  std::size_t next_ = 0;          // next entry to hand out
  std::size_t committed_ = 0;     // entries committed so far
  std::vector<Slot> slots_;
  bool wakeupPending_ = false;
  bool stopping_ = false;
  std::atomic<bool> abandon_{false};  // stopping_, read without the lock between load and save
  mutable MemoryBudget memory_;       // its own lock; cancelled when the batch is stopping

  std::vector<std::thread> threads_;
  // GUI thread only.
  bool started_ = false;
  bool finished_ = false;
  bool draining_ = false;
};

}  // namespace picresize::job
