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
// counted twice, are measured.
//
// A batch rewrites and selects thousands of entries a second. Each change told to
// accessibility on its own (the entry's new text, the selection, the focus) becomes D-Bus
// signals to a screen reader's bus, which took more time than the batch itself. While
// changes are held, entries are repainted and selected as always but told to accessibility
// only at FlushAccessibleChanges: once, the rows changed since the last flush and the current
// entry, which is what a screen reader can follow; a key or a click in the list flushes at
// once, so that the user's own moves are heard as they make them. GUI thread only.
#pragma once

#include <QListView>
#include <functional>

class QAccessibleEvent;

namespace picresize::app {

class EntryWidthDelegate;

class PictureListView : public QListView {
  Q_OBJECT

 public:
  explicit PictureListView(QWidget* parent = nullptr);

  void reset() override;

  // Holds (true) or lets go of (false, after a flush) the accessibility changes.
  void HoldAccessibleChanges(bool hold);
  // Tells accessibility what changed while held, if anything did.
  void FlushAccessibleChanges();
  // Where the changes are told: QAccessible::updateAccessibility when accessibility is on,
  // by default. For tests, which run where it cannot be.
  void SetAccessibleSink(std::function<void(QAccessibleEvent*)> sink) { sink_ = std::move(sink); }

 protected:
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void changeEvent(QEvent* event) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  // What the user does in the list is told at once, held or not.
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  // Widens the rows to the widest of rows first..last, if that is wider.
  void MeasureRows(int first, int last);

  void Tell(QAccessibleEvent* event);

  EntryWidthDelegate* widths_;
  bool held_ = false;
  int changedFirst_ = -1, changedLast_ = -1;  // rows rewritten since the last flush
  bool currentMoved_ = false;
  std::function<void(QAccessibleEvent*)> sink_;
};

}  // namespace picresize::app
