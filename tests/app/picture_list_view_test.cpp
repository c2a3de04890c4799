// The list view with a long list: rewriting and selecting entries one by one, as a batch
// does, must not lay the whole list out again each time. Counted in model look-ups, not in
// time: one layout of the list looks up every row.
#include "app/picture_list_view.h"

#include <gtest/gtest.h>

#include <QAbstractListModel>
#include <QTest>

#include "qt_application.h"

namespace picresize::testing {
namespace {

class CountingModel : public QAbstractListModel {
 public:
  static constexpr int kRows = 100000;
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : kRows;
  }
  QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override {
    ++lookups;
    return QAbstractListModel::index(row, column, parent);
  }
  QVariant data(const QModelIndex& i, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return (marked.contains(i.row()) ? QStringLiteral("\u221A /p/") : QStringLiteral("/p/")) +
           QString::number(i.row()) + QStringLiteral(".jpg");
  }
  void Mark(int row) {
    marked.insert(row);
    emit dataChanged(QAbstractListModel::index(row), QAbstractListModel::index(row));
  }
  mutable long lookups = 0;
  QSet<int> marked;
};

TEST(PictureListViewTest, RewritingAndSelectingEntriesDoesNotRelayTheWholeList) {
  Application();
  CountingModel model;
  app::PictureListView view;
  view.setModel(&model);
  view.resize(400, 300);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QCoreApplication::processEvents();

  model.lookups = 0;
  constexpr int kMarks = 50;
  for (int k = 1; k <= kMarks; ++k) {
    const int row = k * 1000;
    model.Mark(row);
    view.setCurrentIndex(model.index(row));
    view.scrollTo(model.index(row));
    QCoreApplication::processEvents();
  }
  // A single layout of the list would look every row up.
  EXPECT_LT(model.lookups, CountingModel::kRows) << model.lookups;
  EXPECT_EQ(view.currentIndex().row(), kMarks * 1000);
  ASSERT_EQ(view.selectionModel()->selectedIndexes().size(), 1);

  // The first row still lays the list out, as its size stands for every row's.
  model.lookups = 0;
  model.Mark(0);
  view.setCurrentIndex(model.index(0));
  QCoreApplication::processEvents();
  EXPECT_GE(model.lookups, CountingModel::kRows);
}

}  // namespace
}  // namespace picresize::testing
