// The list view with a long list: rewriting and selecting entries one by one, as a batch
// does, must not lay the whole list out again each time. Counted in model look-ups, not in
// time: one layout of the list looks up every row.
#include "app/picture_list_view.h"

#include <gtest/gtest.h>

#include <QAbstractListModel>
#include <QAccessible>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>

#include "qt_application.h"

#include <vector>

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

// While a batch holds them, the entries it rewrites and selects are not told to
// accessibility one by one (each would be D-Bus signals to a screen reader's bus): a flush
// tells once the rows changed since the last one and the current entry, and the selection
// itself is as it would be.
TEST(PictureListViewTest, HeldChangesAreToldOnceAFlushWithTheCurrentEntry) {
  Application();
  CountingModel model;
  app::PictureListView view;
  view.setModel(&model);
  view.resize(400, 300);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  struct Told {
    QAccessible::Event type;
    int child, first, last;
  };
  std::vector<Told> told;
  view.SetAccessibleSink([&](QAccessibleEvent* e) {
    Told t{e->type(), e->child(), -1, -1};
    if (e->type() == QAccessible::TableModelChanged) {
      const auto* change = static_cast<QAccessibleTableModelChangeEvent*>(e);
      t.first = change->firstRow();
      t.last = change->lastRow();
    }
    told.push_back(t);
  });

  view.HoldAccessibleChanges(true);
  for (int row = 10; row <= 2000; ++row) {
    model.Mark(row);
    view.selectionModel()->setCurrentIndex(model.index(row), QItemSelectionModel::ClearAndSelect);
    if (row % 100 == 0) QCoreApplication::processEvents();
  }
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(view.currentIndex().row(), 2000);
  ASSERT_EQ(view.selectionModel()->selectedIndexes().size(), 1);
  EXPECT_EQ(view.selectionModel()->selectedIndexes().front().row(), 2000);

  // One flush: the rows, the current entry as selected, and focused when the list has focus.
  const auto flushed = [&](int first, int last) {
    SCOPED_TRACE(last);
    ASSERT_EQ(told.size(), view.hasFocus() ? 3u : 2u);
    EXPECT_EQ(told[0].type, QAccessible::TableModelChanged);
    EXPECT_EQ(told[0].first, first);
    EXPECT_EQ(told[0].last, last);
    EXPECT_EQ(told[1].type, QAccessible::Selection);
    EXPECT_EQ(told[1].child, last);
    if (told.size() == 3) {
      EXPECT_EQ(told[2].type, QAccessible::Focus);
      EXPECT_EQ(told[2].child, last);
    }
    told.clear();
  };
  view.FlushAccessibleChanges();
  flushed(10, 2000);
  view.FlushAccessibleChanges();  // nothing changed since
  EXPECT_TRUE(told.empty());

  // The user's own move in the list is told at once, held or not.
  QTest::keyClick(&view, Qt::Key_Up);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back().child, 1999);
  told.clear();
  view.selectionModel()->setCurrentIndex(model.index(2000), QItemSelectionModel::ClearAndSelect);
  view.FlushAccessibleChanges();
  told.clear();

  // Letting go tells what is still held.
  model.Mark(2001);
  view.selectionModel()->setCurrentIndex(model.index(2001), QItemSelectionModel::ClearAndSelect);
  view.HoldAccessibleChanges(false);
  flushed(2001, 2001);
}

// A long entry anywhere in the list can be scrolled into view whole, also once a batch has
// put its mark in front, and also when it is wide for its wide characters rather than long.
TEST(PictureListViewTest, EveryEntryIsAsWideAsTheWidestMarkedEntry) {
  Application();
  const QString longAscii = QStringLiteral("/home/me/Pictures/") + QString(120, QLatin1Char('a')) +
                            QStringLiteral("/IMG_0001.jpg");
  // Fewer characters than the many ASCII rows below, but wider on the screen.
  const QString wideCjk = QStringLiteral("/照片/") + QString(100, QChar(0x6D77)) + QStringLiteral(".jpg");
  QStringList rows;
  for (int i = 0; i < 200; ++i) rows << QStringLiteral("/p/%1.jpg").arg(i);
  for (int i = 0; i < 40; ++i) rows << QString(110, QLatin1Char('i'));  // long but narrow
  rows.insert(50, longAscii);
  rows.insert(120, wideCjk);
  rows << QStringLiteral("/p/last.jpg");  // the row Qt would take every row's size from
  QStringListModel model(rows);
  app::PictureListView view;
  view.setModel(&model);
  view.resize(300, 200);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QCoreApplication::processEvents();

  const QFontMetrics metrics(view.font());
  const QString mark = QString(QChar(0x00D7)) + QLatin1Char(' ');
  for (const QString& text : {longAscii, wideCjk}) {
    const int row = static_cast<int>(rows.indexOf(text));
    const int needed = metrics.horizontalAdvance(mark + text);
    EXPECT_GE(view.visualRect(model.index(row)).width(), needed) << row;
    EXPECT_GE(view.horizontalScrollBar()->maximum() + view.viewport()->width(), needed) << row;
  }

  // A new list is measured again: short entries need no sideways scrolling.
  model.setStringList({QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.jpg")});
  QCoreApplication::processEvents();
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace picresize::testing
