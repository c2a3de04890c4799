#include "app/picture_list_model.h"

#include <utility>
#include <QTextDocument>
#include <limits>

namespace picresize::app {
namespace {

// A view counts rows in int; entries beyond that (two thousand million) are not shown.
int ClampRow(std::size_t n) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<int>::max());
  return static_cast<int>(n < kMax ? n : kMax);
}

// The entry's text, then its reason on a line of its own. Qt renders a tooltip that looks
// like markup as rich text, so such a tip is escaped into markup that shows it as written
// (a file may well be named "<b>.jpg").
QString ToolTip(const job::PictureEntry& entry) {
  QString tip = entry.text();
  if (!entry.reason.isEmpty()) tip += QLatin1Char('\n') + entry.reason;
  if (!Qt::mightBeRichText(tip)) return tip;
  return QStringLiteral("<p style=\"white-space:pre\">") +
         tip.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
         QStringLiteral("</p>");
}

}  // namespace

int PictureListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ClampRow(list_.size());
}

QVariant PictureListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0) return {};
  if (static_cast<std::size_t>(index.row()) >= list_.size()) return {};
  const job::PictureEntry& entry = list_.at(static_cast<std::size_t>(index.row()));
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return entry.text();
  if (role == Qt::ToolTipRole) return ToolTip(entry);
  if (role == kPlainLineRole) return entry.path.empty();
  // What a screen reader says after the entry: the same reason, for those who cannot hover.
  if (role == Qt::AccessibleDescriptionRole && !entry.reason.isEmpty()) return entry.reason;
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

void PictureListModel::SetPaths(std::vector<std::string> paths, const QString& folder) {
  beginResetModel();
  list_.SetPaths(std::move(paths), folder);
  endResetModel();
}

bool PictureListModel::SetText(std::size_t i, const QString& text, const QString& reason) {
  if (i >= list_.size()) return false;
  list_.SetText(i, text);
  list_.SetReason(i, reason);
  const QModelIndex changed = index(ClampRow(i));
  emit dataChanged(changed, changed,
                   {Qt::DisplayRole, Qt::AccessibleTextRole, Qt::ToolTipRole,
                    Qt::AccessibleDescriptionRole});
  return true;
}

}  // namespace picresize::app
