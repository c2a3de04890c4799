// EntryWidthDelegate: draws the list's entries as Qt's own delegate does, but sizes them no
// narrower than a width its view gives it: that of the widest entry. With uniform row sizes
// Qt takes every row's size from one row alone, so without this a long path anywhere but
// there would be cut at the list's edge instead of being reachable by scrolling sideways.
// GUI thread only.
#pragma once

#include <QStyledItemDelegate>

namespace picresize::app {

class EntryWidthDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The size Qt's own delegate gives the entry.
  QSize NaturalSize(const QStyleOptionViewItem& option, const QModelIndex& index) const;

  int MinimumWidth() const { return minimumWidth_; }
  void SetMinimumWidth(int width) { minimumWidth_ = width; }

 private:
  int minimumWidth_ = 0;
};

}  // namespace picresize::app
