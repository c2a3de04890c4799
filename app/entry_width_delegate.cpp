/*
 * Raises the width of Qt's own size hint to the stored minimum, leaving the height alone.
 */
#include "app/entry_width_delegate.h"

#include <algorithm>

namespace picresize::app {

QSize EntryWidthDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  QSize size = NaturalSize(option, index);
  size.setWidth(std::max(size.width(), minimumWidth_));
  return size;
}

QSize EntryWidthDelegate::NaturalSize(const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  // Qualified, since a plain sizeHint call would re-enter the override above and recurse
  // endlessly.
  return QStyledItemDelegate::sizeHint(option, index);
}

}  // namespace picresize::app
