/*
 * Turns list entries into the text they show, and incoming texts back into a form that stores no
 * string where it can. SetText compares a text with the entry's path, bare or behind a mark, and
 * on a match records only which form it was; text() then rebuilds the string from the raw path.
 * Any other text is kept whole in `line`.
 */
#include "job/picture_list.h"

#include <utility>

#include "job/batch_commit.h"

namespace picresize::job {
namespace {

// "√ " or "× " and the path as shown: what a batch makes of an entry.
bool IsMarked(const QString& text, const QString& mark, const QString& shown) {
  // The length test comes first and keeps at() and sliced() in range: a one-character mark before
  // a ten-character path needs exactly twelve characters.
  return text.size() == shown.size() + mark.size() + 1 && text.startsWith(mark) &&
         text.at(mark.size()) == QLatin1Char(' ') && QStringView(text).sliced(mark.size() + 1) == shown;
}

}  // namespace

QString PictureEntry::text() const {
  switch (shown) {
    case Shown::kPath: return DisplayPath(path);
    case Shown::kMarkedOk: return kMarkOk + QLatin1Char(' ') + DisplayPath(path);
    case Shown::kMarkedFailed: return kMarkFailed + QLatin1Char(' ') + DisplayPath(path);
    case Shown::kLine: break;
  }
  return line;
}

void PictureList::SetText(std::size_t i, const QString& text) {
  PictureEntry& e = entries_.at(i);
  if (!e.path.empty()) {
    const QString shown = DisplayPath(e.path);
    const auto set = [&e](PictureEntry::Shown how) {
      e.shown = how;
      e.line.clear();
    };
    if (text == shown) return set(PictureEntry::Shown::kPath);
    if (IsMarked(text, kMarkOk, shown)) return set(PictureEntry::Shown::kMarkedOk);
    if (IsMarked(text, kMarkFailed, shown)) return set(PictureEntry::Shown::kMarkedFailed);
  }
  // Also reached by an entry without a path, which has nothing to rebuild a text from.
  e.shown = PictureEntry::Shown::kLine;
  e.line = text;
}

QString DisplayPath(const std::string& path) {
  return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

void PictureList::Clear() {
  entries_.clear();
  folder_.clear();
}

void PictureList::SetPaths(std::vector<std::string> paths, const QString& folder) {
  entries_.clear();
  entries_.reserve(paths.size());
  // Each entry starts with an empty reason, so nothing from the former list carries over.
  for (std::string& path : paths) entries_.push_back({std::move(path), {}, PictureEntry::Shown::kPath, {}});
  folder_ = folder;
}

}  // namespace picresize::job
