// OutputRecord: picresize-batch's record, in the destination folder, of which picture made
// which output, so that a resumed or repeated run gives each picture its own output and
// replaces only files that it wrote itself.
//
// The record is the file ".picresize-record" in the destination: hidden, and no picture's
// name, so neither discovery nor a later batch whose source is that folder takes it for a
// picture; nor is it a temporary (platform/temporary_name.h), so nothing removes it. It is
// text, two lines per output, appended just before it is saved and once it has its name:
//
//   picresize-record 1 TAB output TAB source TAB source-bytes TAB source-mtime TAB
//   settings TAB output-bytes TAB output-mtime TAB crc32 LF
//
// output is the file's name in the destination; source the picture's path as listed, made
// absolute; mtimes are seconds.nanoseconds since the epoch; the output's bytes and mtime
// are "-" on the line before the save (RecordLine::beingWritten); settings what decides
// the output's content besides the source (RecordedSettings), " warned" after them for an
// output saved with a warning (no run asks for those, so a resumed one makes it again); crc32 (8 hex digits) is that of
// everything before its TAB. A tab, line end, backslash or other control byte in a field is
// written as \t, \n, \\ or \xHH. The last line for an output name is the one that counts.
// A line that does not end in LF or whose crc32 does not match (what a killed run or a full
// disk leaves) is not read, and the next append starts on a line of its own.
//
// Several writers share it: processes on one machine and, over NFS, on several. Each append
// takes an open-file-description write lock on the whole file (fcntl F_OFD_SETLKW, which
// NFS carries to the server as it does for the temporaries' locks), then writes the line in
// one write() at the end (O_APPEND). Where the file system has no locks, appends go on
// without them: O_APPEND alone keeps the writers of one machine apart. Reading at start
// takes a read lock, so it never sees another writer's line half written.
//
// Thread-safe: Append may be called from every worker at once; the rest is read-only after
// Open.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace picresize::job {

inline constexpr std::string_view kRecordFileName = ".picresize-record";

// What tells one version of a file from another without reading it.
struct FileStamp {
  std::uint64_t bytes = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the regular file at `path`, through links or (an output) not; empty when
// there is none.
std::optional<FileStamp> StampOf(const std::string& path, bool followLinks = false);

struct RecordLine {
  std::string output;  // the file's name in the destination
  std::string source;  // the picture's path, absolute
  FileStamp sourceStamp;
  std::string settings;
  FileStamp outputStamp;
  // Written just before the output is saved, and followed by the line with its stamp once
  // it is: a run killed in between leaves this as the last line of the name, and the file
  // of that name, whatever it is then, is one that the run was about to write.
  bool beingWritten = false;
  bool operator==(const RecordLine&) const = default;
};

// One line of the record, its LF included.
std::string FormatRecordLine(const RecordLine& line);

// The CRC-32 (that of zlib and PNG) that ends each line, of the text before its last TAB.
std::uint32_t RecordCrc32(std::string_view text);

// Every whole line of `bytes`, in order; torn or damaged lines are left out.
std::vector<RecordLine> ParseRecord(std::string_view bytes);

// `path` made absolute against the working folder and lexically normal ("./a/../b" -> "b"),
// without following links: how a source is named in the record.
std::string RecordedSourcePath(const std::string& path);

class OutputRecord {
 public:
  // Reads the record of `destination`. Writable: it is created when missing and kept open
  // for Append. Read-only (a dry run): a missing record is an empty one, nothing is made.
  static Result<std::unique_ptr<OutputRecord>> Open(const std::string& destination, bool writable);
  // An empty record that writes nowhere: for tests of what reads it.
  static std::unique_ptr<OutputRecord> InMemory(std::vector<RecordLine> lines);

  const std::string& Path() const { return path_; }
  // The last line for each output name, oldest first.
  const std::vector<RecordLine>& Latest() const { return latest_; }
  // The last line for `outputName`, or null.
  const RecordLine* LatestFor(std::string_view outputName) const;

  // Whether a file of `name` may be in the destination: it was in its listing when the
  // record was opened (every name may, where it could not be listed). Saves a look-up per
  // output, which on many cores contended with the other workers' links into the folder;
  // a file that another program puts there after the start is not seen.
  bool MayExist(std::string_view name) const;

  // Appends `line` (see above). Fails with the system's reason; in memory, always succeeds.
  Status Append(const RecordLine& line);
  // Asks the system for any write error it has not told yet (a full disk seen late, an NFS
  // server's refusal): once, when the run ends.
  Status Flush();

 private:
  OutputRecord(std::string path, UniqueFd fd, std::vector<RecordLine> lines);

  std::string path_;
  UniqueFd fd_;
  std::vector<RecordLine> latest_;
  std::unordered_map<std::string, std::size_t> byName_;
  bool listed_ = false;
  std::unordered_set<std::string> present_;  // the destination's names at the start
  std::mutex appendMutex_;  // the lock is the open file description's, shared by the threads
};

}  // namespace picresize::job
