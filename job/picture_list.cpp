#include "job/picture_list.h"

namespace picresize::job {

QString DisplayPath(const std::string& path) {
  return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

void PictureList::Clear() {
  entries_.clear();
  folder_.clear();
}

void PictureList::SetPaths(const std::vector<std::string>& paths, const QString& folder) {
  entries_.clear();
  entries_.reserve(paths.size());
  for (const std::string& path : paths) entries_.push_back({DisplayPath(path), path, {}});
  folder_ = folder;
}

}  // namespace picresize::job
