// PictureList: the entries of the picture list, as data.
//
// Each entry has the text the list shows and, for an entry that discovery made, the raw
// path of its picture (empty for the help lines). The text of a path is the path decoded as
// UTF-8 as best it can be; the raw path is what the batch opens. Once the batch has handled
// an entry it may carry a reason: why it failed, or what its decoder warned of. The list
// also remembers the folder it was discovered from, as the window showed it. Holds a million
// entries and more. GUI thread only (the window's model wraps it).
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace picresize::job {

// An entry keeps its raw path and, only where it shows something else than the path or the
// path behind a batch's mark, a text of its own: the text of a listed picture is made when
// asked for. A row of a long list then costs its path and little more (about 170 bytes a
// row for paths of 60 characters, against 390 with the text kept beside the path).
struct PictureEntry {
  std::string path;  // raw bytes; empty for a line that names no picture
  QString reason;    // why the batch failed it, or what its load warned of; else empty

  // What the list shows.
  QString text() const;

  // How the text is made: the path as shown, behind a mark, or `line` as it stands.
  enum class Shown : std::uint8_t { kPath, kMarkedOk, kMarkedFailed, kLine };
  Shown shown = Shown::kLine;
  QString line;  // the text, for kLine only
};

// The path as it is shown: UTF-8 decoded, anything invalid as U+FFFD.
QString DisplayPath(const std::string& path);

class PictureList {
 public:
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const PictureEntry& at(std::size_t i) const { return entries_.at(i); }

  // The folder whose pictures these are; empty while the list holds no discovery.
  const QString& folder() const { return folder_; }

  void Clear();
  void AddItem(const QString& text) { entries_.push_back({{}, {}, PictureEntry::Shown::kLine, text}); }
  // Replaces the whole list with one entry per path, in order, found in `folder`.
  void SetPaths(std::vector<std::string> paths, const QString& folder = {});
  void SetText(std::size_t i, const QString& text);
  void SetReason(std::size_t i, const QString& reason) { entries_.at(i).reason = reason; }

 private:
  std::vector<PictureEntry> entries_;
  QString folder_;
};

}  // namespace picresize::job
