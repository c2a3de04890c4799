// PictureListView: the view of lstPictureList, a single-column list of text lines with
// single selection, quick with 100,000 entries and more.
//
// Rows have one uniform height, so laying the list out takes no look at its entries. Qt's
// list view lays the whole list out again after any entry's text changes, which costs
// time in proportion to the length of the list; rewriting and selecting each entry in turn,
// as a batch does, would then cost the square of it. Here a changed entry is only
// repainted: with uniform rows a new text cannot move any row. The first row is the
// exception, since the uniform size is measured on it. GUI thread only.
#pragma once

#include <QListView>

namespace picresize::app {

class PictureListView : public QListView {
  Q_OBJECT

 public:
  explicit PictureListView(QWidget* parent = nullptr);

 protected:
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles) override;
};

}  // namespace picresize::app
