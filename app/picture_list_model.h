// PictureListModel: the picture list as a Qt list model, for lstPictureList.
//
// Owns the job::PictureList and changes it only through these calls, each of which tells
// the view what changed, so a list of 100,000 entries and more stays usable (a reset for a
// new list, one changed row for a rewritten entry). Rows are the entries in their order;
// the display text is the entry's text. The tooltip shows the entry's text whole (a long
// path is cut at the list's edge) and, on a line of its own below it, the entry's reason
// when it has one; the reason is also the row's accessible description. Read-only for the
// view. GUI thread only.
#pragma once

#include <QAbstractListModel>
#include <cstddef>
#include <string>
#include <vector>

#include "job/picture_list.h"

namespace picresize::app {

class PictureListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // True for a line that names no picture (the help), which no batch ever marks; an entry
  // that names one will get "√ " or "× " in front.
  static constexpr int kPlainLineRole = Qt::UserRole;

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  const job::PictureList& list() const { return list_; }

  // Appends one line at the end.
  void AddItem(const QString& text);
  // Replaces the whole list with one entry per path, in order, found in `folder`.
  void SetPaths(std::vector<std::string> paths, const QString& folder = {});
  // Rewrites the text of entry `i` and the reason it carries (none when empty); an index
  // past the end changes nothing and gives false.
  bool SetText(std::size_t i, const QString& text, const QString& reason = {});

 private:
  job::PictureList list_;
};

}  // namespace picresize::app
