#include "app/picture_list_model.h"

#include <limits>

namespace picresize::app {
namespace {

// A view counts rows in int; entries beyond that (two thousand million) are not shown.
int ClampRow(std::size_t n) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<int>::max());
  return static_cast<int>(n < kMax ? n : kMax);
}

}  // namespace

int PictureListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ClampRow(list_.size());
}

QVariant PictureListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0) return {};
  if (static_cast<std::size_t>(index.row()) >= list_.size()) return {};
  // A long path is cut at the list's edge; its tooltip shows it whole.
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
    return list_.at(static_cast<std::size_t>(index.row())).text;
  }
  return {};
}

Qt::ItemFlags PictureListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void PictureListModel::AddItem(const QString& text) {
  const int row = ClampRow(list_.size());
  beginInsertRows({}, row, row);
  list_.AddItem(text);
  endInsertRows();
}

void PictureListModel::SetPaths(const std::vector<std::string>& paths) {
  beginResetModel();
  list_.SetPaths(paths);
  endResetModel();
}

bool PictureListModel::SetText(std::size_t i, const QString& text) {
  if (i >= list_.size()) return false;
  list_.SetText(i, text);
  const QModelIndex changed = index(ClampRow(i));
  emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::AccessibleTextRole, Qt::ToolTipRole});
  return true;
}

}  // namespace picresize::app
