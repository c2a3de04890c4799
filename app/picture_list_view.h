// PictureListView: the view of lstPictureList, a single-column list of text lines with
// single selection, quick with 100,000 entries and more.
//
// Rows have one uniform height, so laying the list out takes no look at its entries. Qt's
// list view lays the whole list out again after any entry's text changes, which costs
// time in proportion to the length of the list; rewriting and selecting each entry in turn,
// as a batch does, would then cost the square of it. Here a changed entry is only
// repainted: with uniform rows a new text cannot move any row. The first row is the
// exception, since Qt's own handler lays the list out again for it.
//
// Paths are long: every row is as wide as the widest entry, with room for the mark and the
// blank that a batch puts in front, so the list scrolls sideways to show any path whole
// (an elided middle would hide just the folders that tell two pictures apart). The widest
// entry is found without measuring every row: the rows that look longest, wide characters
// counted twice, are measured. GUI thread only.
#pragma once

#include <QListView>

namespace picresize::app {

class EntryWidthDelegate;

class PictureListView : public QListView {
  Q_OBJECT

 public:
  explicit PictureListView(QWidget* parent = nullptr);

  void reset() override;

 protected:
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void changeEvent(QEvent* event) override;

 private:
  // Widens the rows to the widest of rows first..last, if that is wider.
  void MeasureRows(int first, int last);

  EntryWidthDelegate* widths_;
};

}  // namespace picresize::app
