// One batch of picresize-batch on the engine the window runs, reported as the run goes.
//
// Each entry comes back from the engine in list order: with --json as one line on standard
// output; a failed entry (and a done one with a warning) as a line on standard error unless
// quiet. On a terminal the progress line is redrawn every 100 ms. At the end, the summary
// (standard error, unless quiet; the JSON summary with --json), then `onEnd(status)`: 0
// when every entry was done, 1 when some failed or a sub folder could not be read, 130
// after Stop(). Stop() ends the batch as
// closing the window does: no further entry and nothing partial; the entries that ended
// before the workers left are reported first, in list order, so that every file written has
// its line (see BatchEngine::Stop), and nothing is reported after the summary.
// A report that cannot be written (ReportStreams) ends the batch the same way, at once,
// with status 1 and nothing more written.
// Main thread only, which must run the Qt event loop; `onEnd` is called from it, and the
// run must not be destroyed from inside `onEnd`.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/batch_preparation.h"
#include "cli/cli_texts.h"
#include "cli/report_streams.h"
#include "job/batch_engine.h"
#include "platform/result.h"

namespace picresize::cli {

struct RunDisplay {
  bool json = false;
  bool skipExisting = false;  // the summary line counts the skipped entries
  bool quiet = false;
  bool progress = false;  // standard error is a terminal
  unsigned workers = 0;   // 0: one per core
  bool quality = false;   // --max-bytes: the JSON tells each output's quality and encodes
};

class BatchRun {
 public:
  // `texts`: the language of the text report and of the JSON's reasons; it outlives the run.
  BatchRun(PreparedBatch batch, RunDisplay display, const CliTexts& texts, ReportStreams& report,
           std::function<void(int status)> onEnd);
  ~BatchRun();
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  // Fails only when not even one worker can be started.
  Status Start();
  void Stop();

 private:
  void OnCommit(std::size_t index, const job::EntryResult& result);
  void OnFinish();
  void End(bool stopped);
  // After a write: a lost report stops the batch.
  void CheckReport();
  void DrawProgress();
  void ClearProgress();

  const RunDisplay display_;
  const CliTexts& texts_;
  ReportStreams& report_;
  std::function<void(int)> onEnd_;
  std::size_t listed_ = 0;  // entries in the whole list, shards included
  std::size_t handled_ = 0;  // entries this run is to handle
  std::size_t unreadableFolders_ = 0;
  std::unique_ptr<job::BatchEngine> engine_;
  std::shared_ptr<job::OutputRecord> record_;  // flushed at the end
  QTimer progressTimer_;
  QElapsedTimer clock_;
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
  std::size_t skipped_ = 0;  // kept as they were (--skip-existing)
  std::size_t givenUp_ = 0;  // entries a stop gave up, reported ahead of a later one done
  bool progressShown_ = false;
  bool ended_ = false;
};

}  // namespace picresize::cli
