#include "app/picture_list_view.h"

#include <QAccessible>
#include <QEvent>
#include <QStyle>
#include <algorithm>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "app/entry_width_delegate.h"
#include "app/picture_list_model.h"
#include "job/batch_commit.h"

namespace picresize::app {
namespace {

// How many of the longest-looking rows are measured. Measuring a row costs microseconds,
// far too much for every row of a long list; guessing which is widest costs nothing.
constexpr std::size_t kMeasuredRows = 32;

// A row's length in narrow characters: East Asian and other wide ones count twice. Only
// used to pick the rows to measure.
int LooksLong(const QString& text) {
  int length = 0;
  for (const QChar ch : text) length += ch.unicode() >= 0x1100 ? 2 : 1;
  return length;
}

}  // namespace

PictureListView::PictureListView(QWidget* parent)
    : QListView(parent), widths_(new EntryWidthDelegate(this)) {
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegate(widths_);
  // Rows are never narrower than their text needs, except for a plain line whose blank
  // margin on the right is cut, which must not elide the text that does show whole.
  setTextElideMode(Qt::ElideNone);
}

void PictureListView::reset() {
  widths_->SetMinimumWidth(0);
  if (model()) MeasureRows(0, model()->rowCount(rootIndex()) - 1);
  QListView::reset();
}

void PictureListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles) {
  if (held_ && topLeft.isValid() && topLeft.row() > 0 && bottomRight.isValid()) {
    // Repaint only, and remember the rows for the flush.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) update(model()->index(row, 0, rootIndex()));
    changedFirst_ = changedFirst_ < 0 ? topLeft.row() : std::min(changedFirst_, topLeft.row());
    changedLast_ = std::max(changedLast_, bottomRight.row());
    return;
  }
  if (topLeft.isValid() && topLeft.row() > 0) {
    // Repaint only: QListView's own handler would schedule a layout of every row.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    return;
  }
  QListView::dataChanged(topLeft, bottomRight, roles);
}

void PictureListView::rowsInserted(const QModelIndex& parent, int start, int end) {
  if (parent == rootIndex()) MeasureRows(start, end);
  QListView::rowsInserted(parent, start, end);
}

void PictureListView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    widths_->SetMinimumWidth(0);
    if (model()) MeasureRows(0, model()->rowCount(rootIndex()) - 1);
  }
  QListView::changeEvent(event);
}

void PictureListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (!held_) {
    QListView::selectionChanged(selected, deselected);
    return;
  }
  // What the base does besides telling accessibility: repaint what changed.
  if (isVisible() && updatesEnabled()) {
    viewport()->update(visualRegionForSelection(deselected) | visualRegionForSelection(selected));
  }
}

void PictureListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (!held_) {
    QListView::currentChanged(current, previous);
    return;
  }
  // The rest of the base's work is for editing, which this list never does, and for
  // scrolling, which the batch does itself.
  if (previous.isValid()) update(previous);
  if (current.isValid()) update(current);
  currentMoved_ = true;
}

void PictureListView::keyPressEvent(QKeyEvent* event) {
  QListView::keyPressEvent(event);
  if (held_) FlushAccessibleChanges();
}

void PictureListView::mousePressEvent(QMouseEvent* event) {
  QListView::mousePressEvent(event);
  if (held_) FlushAccessibleChanges();
}

void PictureListView::HoldAccessibleChanges(bool hold) {
  if (!hold) FlushAccessibleChanges();
  held_ = hold;
}

void PictureListView::FlushAccessibleChanges() {
  const int first = changedFirst_, last = changedLast_;
  const bool moved = currentMoved_;
  changedFirst_ = changedLast_ = -1;
  currentMoved_ = false;
  if (!sink_ && !QAccessible::isActive()) return;
  if (first >= 0) {
    QAccessibleTableModelChangeEvent changed(this, QAccessibleTableModelChangeEvent::DataChanged);
    changed.setFirstRow(first);
    changed.setLastRow(last);
    changed.setFirstColumn(0);
    changed.setLastColumn(0);
    Tell(&changed);
  }
  const QModelIndex current = currentIndex();
  if (!moved || !current.isValid()) return;
  // As the list tells a selection and a focus of its own (a list's child is its row).
  QAccessibleEvent selection(this, QAccessible::Selection);
  selection.setChild(current.row());
  Tell(&selection);
  if (hasFocus()) {
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(current.row());
    Tell(&focus);
  }
}

void PictureListView::Tell(QAccessibleEvent* event) {
  if (sink_) {
    sink_(event);
  } else {
    QAccessible::updateAccessibility(event);
  }
}

void PictureListView::MeasureRows(int first, int last) {
  if (!model() || first > last) return;
  using Candidate = std::pair<int, int>;  // (how long it looks, row)
  std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> longest;
  for (int row = first; row <= last; ++row) {
    const int length = LooksLong(model()->index(row, 0, rootIndex()).data().toString());
    if (longest.size() < kMeasuredRows) {
      longest.emplace(length, row);
    } else if (length > longest.top().first) {
      longest.pop();
      longest.emplace(length, row);
    }
  }
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  // A batch puts a mark and a blank in front of every path: the room is kept from the
  // start, so that no commit has to lay the list out again. Lines that no batch marks (the
  // help) get no such room, or six lines that fit would scroll sideways.
  const QFontMetrics metrics(option.font);
  const int mark = std::max(metrics.horizontalAdvance(job::kMarkOk + QLatin1Char(' ')),
                            metrics.horizontalAdvance(job::kMarkFailed + QLatin1Char(' ')));
  // A line shows whole once its ink does: what the delegate keeps right of the text, and a
  // full-width bracket's blank half at its end, need no scrolling to see.
  const int textMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  int widest = widths_->MinimumWidth();
  for (; !longest.empty(); longest.pop()) {
    const QModelIndex row = model()->index(longest.top().second, 0, rootIndex());
    if (row.data(PictureListModel::kPlainLineRole).toBool()) {
      const QRect ink = metrics.tightBoundingRect(row.data().toString());
      widest = std::max(widest, textMargin + ink.x() + ink.width());
    } else {
      widest = std::max(widest, widths_->NaturalSize(option, row).width() + mark);
    }
  }
  widths_->SetMinimumWidth(widest);
}

}  // namespace picresize::app
