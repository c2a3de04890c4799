// The two streams that picresize-batch reports on, written so that a lost report is known.
//
// Each text goes out in one write and is flushed at once; into a regular file, the part of
// a text that a failed write left (a full disk takes what fits) is taken back, so the
// report ends with its last whole line. A write that fails (a full disk,
// a file over its size limit, a pipe whose reader has gone: EPIPE, since SIGPIPE is
// ignored; a stream closed before the program started) loses the report: from then on
// nothing more is written to either stream, since a report with a gap would account for a
// run that no one can check. When standard output is the one lost and standard error still
// works, one line there says why, whatever --quiet says. Close() closes both as GNU's
// close_stdout does: a failure still in a stream's buffer or of its close counts too, and a
// stream closed before the program started counts only if something was written to it.
// Main thread only.
#pragma once

#include <cstdio>
#include <string_view>

#include "platform/failure_words.h"

namespace picresize::cli {

// Puts /dev/null, opened the wrong way round, on each of descriptors 0, 1 and 2 that is
// closed, so that no file the program opens later takes its place and receives the
// report, and so that a write there still fails as it would on the closed descriptor (as
// gnulib's stdopen does). Before anything else is opened.
void TakeClosedStandardDescriptors();

class ReportStreams {
 public:
  // `language`: of the line that tells of a lost standard output.
  ReportStreams(std::FILE* out, std::FILE* err, Language language) : out_(out), err_(err), language_(language) {}
  ReportStreams(const ReportStreams&) = delete;
  ReportStreams& operator=(const ReportStreams&) = delete;

  // False when this write or an earlier one failed; then nothing was written.
  bool Out(std::string_view text) { return Put(out_, text); }
  bool Err(std::string_view text) { return Put(err_, text); }
  bool lost() const { return lost_; }

  // Closes both streams; false when the report was lost, then or before. Nothing may be
  // written after it.
  bool Close();

 private:
  bool Put(std::FILE* stream, std::string_view text);
  void Lose(std::FILE* stream, int error);
  // One line on standard error: standard output could not be written.
  void TellOutputLost(int error);

  std::FILE* const out_;
  std::FILE* const err_;
  const Language language_;
  bool lost_ = false;
};

}  // namespace picresize::cli
