#include "app/picture_list_view.h"

namespace picresize::app {

PictureListView::PictureListView(QWidget* parent) : QListView(parent) {
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void PictureListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles) {
  if (topLeft.isValid() && topLeft.row() > 0) {
    // Repaint only: QListView's own handler would schedule a layout of every row.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    return;
  }
  QListView::dataChanged(topLeft, bottomRight, roles);
}

}  // namespace picresize::app
