// The machine output of a batch: one JSON object a line.
//
// Every entry gives {"index", "source", "output", "width", "height", "ok", "reason",
// "code"}, the size being the written picture's, "output", "width" and "height" null when
// nothing was written, "code" the failure's (or a kept warning's) stable code of
// platform/failure_words.h, null when there is none; "skipped": true when its output was
// already there, whole, and is kept (ok, with that file and its size), and "stopped": true
// when a stop gave it up before a later entry ended. The last line is the summary
// {"summary": true, "listed", "handled", "done", "failed", "skipped", "stopped", "given_up",
// "unreadable_folders"}, where handled = done + failed + skipped (done counts the pictures
// written) and given_up counts the stopped entries reported. A sub folder that could not be
// read is {"folder", "ok": false, "reason", "code"}, ahead of the entries. A refusal before
// the batch is one line {"refused": true, "code", "message"}. A dry run gives per entry
// {"index", "source", "output", "action", "ok", "reason", "code"} and its own summary
// (PlanSummaryJson). Text fields
// are UTF-8. A name that is not valid UTF-8 cannot be a JSON string as it is: its field
// shows it with each stray byte as U+FFFD, for reading, and a field of the same name with
// "_base64" appended carries its exact bytes (standard base64). Pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace picresize::cli {

// `bytes` as a JSON string literal, quotes included; stray bytes become U+FFFD.
std::string JsonString(std::string_view bytes);

std::string Base64(std::string_view bytes);

struct EntryRecord {
  std::size_t index = 0;  // zero-based, in the whole list
  std::string source;
  std::optional<std::string> output;  // none when nothing was written
  bool ok = false;
  std::string reason;
  bool stopped = false;
  // The size of the picture written; 0 × 0 when nothing was.
  int width = 0;
  int height = 0;
  bool skipped = false;
  std::string_view code;  // empty: null
  // With --max-bytes, a written output's quality and the encodes its search took; -1: none.
  int quality = -1;
  int encodes = 0;
};

struct FolderRecord {
  std::string folder;
  std::string reason;
  std::string code;  // a short code that does not change with the words
};

struct SummaryRecord {
  std::size_t listed = 0;   // the whole list
  std::size_t handled = 0;  // committed by this run, stopped entries aside
  std::size_t done = 0;
  std::size_t failed = 0;
  bool stopped = false;
  std::size_t givenUp = 0;
  std::size_t unreadableFolders = 0;  // sub folders whose pictures could not be listed
  std::size_t skipped = 0;
};

// One entry of a dry run: what the run would do with its output.
struct PlannedRecord {
  std::size_t index = 0;
  std::string source;
  std::string output;
  std::string_view action;  // "write", "replace", "skip" or "refuse"
  std::string reason;       // a refusal's words; empty otherwise
  std::string_view code;    // a refusal's code; empty: null
};

struct PlanSummaryRecord {
  std::size_t listed = 0;
  std::size_t write = 0;
  std::size_t replace = 0;
  std::size_t skip = 0;
  std::size_t refuse = 0;
};

// One line each, "\n" included.
std::string EntryJson(const EntryRecord& entry);
std::string FolderJson(const FolderRecord& folder);
std::string SummaryJson(const SummaryRecord& summary);
std::string RefusalJson(std::string_view code, std::string_view message);
std::string WorkersJson(unsigned workers, unsigned asked, std::string_view code, std::string_view message);
// {"index", "source", "output", "action", "ok", "reason", "code"}: ok is false for "refuse".
std::string PlannedJson(const PlannedRecord& entry);
// {"summary": true, "dry_run": true, "listed", "write", "replace", "skip", "refuse"}.
std::string PlanSummaryJson(const PlanSummaryRecord& summary);

}  // namespace picresize::cli
