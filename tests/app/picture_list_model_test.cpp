// The list model over the picture list: what the view is told when the list changes.
#include "app/picture_list_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "qt_application.h"

namespace picresize::testing {
namespace {

TEST(PictureListModelTest, NewListResetsAndARewrittenEntryChangesOneRow) {
  Application();
  app::PictureListModel model;
  // A row from before SetPaths: the count of exactly 100000 below shows that the new list replaces
  // it rather than following it.
  model.AddItem(QStringLiteral("help"));
  std::vector<std::string> paths;
  for (int i = 0; i < 100000; ++i) paths.push_back("/p/" + std::to_string(i) + ".jpg");

  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  model.SetPaths(paths);
  EXPECT_EQ(reset.count(), 1);
  ASSERT_EQ(model.rowCount(), 100000);
  EXPECT_EQ(model.data(model.index(99999), Qt::DisplayRole).toString(),
            QStringLiteral("/p/99999.jpg"));
  EXPECT_EQ(model.list().at(0).path, "/p/0.jpg");
  EXPECT_EQ(model.rowCount(model.index(0)), 0);  // a flat list

  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  ASSERT_TRUE(model.SetText(41, QString::fromUtf16(u"\u221A /p/41.jpg")));
  ASSERT_EQ(changed.count(), 1);
  // The first two arguments of dataChanged are the corners of the changed block; both at row 41
  // mean that a single row is reported, not the whole list.
  EXPECT_EQ(changed.front().at(0).toModelIndex().row(), 41);
  EXPECT_EQ(changed.front().at(1).toModelIndex().row(), 41);
  EXPECT_EQ(model.data(model.index(41), Qt::DisplayRole).toString(),
            QString::fromUtf16(u"\u221A /p/41.jpg"));
  EXPECT_EQ(model.list().at(41).path, "/p/41.jpg");  // the path to open stays

  // Rows run from 0 to 99999, so 100000 is the first one past the end: the write is refused
  // without a signal, and reading there gives an invalid QVariant.
  EXPECT_FALSE(model.SetText(100000, QStringLiteral("x")));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(model.data(model.index(100000), Qt::DisplayRole).isValid());
  EXPECT_FALSE(model.flags(model.index(0)) & Qt::ItemIsEditable);
}

TEST(PictureListModelTest, AddedLinesInsertAtTheEnd) {
  Application();
  app::PictureListModel model;
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  model.AddItem(QStringLiteral("one"));
  model.AddItem(QStringLiteral("two"));
  ASSERT_EQ(inserted.count(), 2);
  // rowsInserted carries the parent, the first row and the last row, so at(1).at(1) is the first
  // row of the second insertion: 1, just after "one" at 0.
  EXPECT_EQ(inserted.at(1).at(1).toInt(), 1);
  EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("two"));
  EXPECT_TRUE(model.list().at(1).path.empty());
}

// One SetText call and the tooltip expected from it: text and reason go in, tip comes out. The tip
// joins them with a line break, and is escaped HTML where the entry holds markup characters.
struct TipCase {
  const char* name;
  QString text, reason, tip;
};

TEST(PictureListModelTest, TooltipShowsTheWholeEntryThenItsReason) {
  Application();
  const TipCase cases[] = {
      {"NoReason", QStringLiteral("\u221A /p/a.jpg"), {}, QStringLiteral("\u221A /p/a.jpg")},
      {"Failed", QStringLiteral("\u00D7 /p/a.jpg"), QStringLiteral("无效的文件格式：文件是空的"),
       QStringLiteral("\u00D7 /p/a.jpg\n无效的文件格式：文件是空的")},
      {"DoneWithAWarning", QStringLiteral("\u221A /p/cut.jpg"), QStringLiteral("数据不完整"),
       QStringLiteral("\u221A /p/cut.jpg\n数据不完整")},
      // A name that looks like markup reads as written, not as bold text.
      {"NameLikeMarkup", QStringLiteral("\u00D7 /p/<b>x</b>.jpg"), QStringLiteral("a & b"),
       QStringLiteral("<p style=\"white-space:pre\">\u00D7 /p/&lt;b&gt;x&lt;/b&gt;.jpg<br>a &amp; b</p>")},
  };
  for (const TipCase& k : cases) {
    // A fresh model for each case, with the spy attached after SetPaths, so that the one
    // dataChanged counted below comes from SetText.
    app::PictureListModel model;
    model.SetPaths({"/p/a.jpg"});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(model.SetText(0, k.text, k.reason)) << k.name;
    EXPECT_EQ(model.data(model.index(0), Qt::ToolTipRole).toString(), k.tip) << k.name;
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), k.text) << k.name;
    EXPECT_EQ(model.list().at(0).reason, k.reason) << k.name;
    EXPECT_EQ(model.data(model.index(0), Qt::AccessibleDescriptionRole).toString(), k.reason)
        << k.name;
    ASSERT_EQ(changed.count(), 1) << k.name;
    // The third argument lists the roles that changed. Qt reads an empty list as all roles, but
    // this check wants the tooltip role named.
    const auto roles = changed.front().at(2).value<QList<int>>();
    EXPECT_TRUE(roles.contains(Qt::ToolTipRole)) << k.name;
  }
}

TEST(PictureListModelTest, RewritingAnEntryReplacesItsReasonAndANewListDropsThem) {
  Application();
  app::PictureListModel model;
  model.SetPaths({"/p/a.jpg", "/p/b.jpg"}, QStringLiteral("/p"));
  ASSERT_TRUE(model.SetText(0, QStringLiteral("\u00D7 /p/a.jpg"), QStringLiteral("r")));
  // No reason is passed this time, and the one from the line before must go with the old text, or
  // a finished entry would still show its failure.
  ASSERT_TRUE(model.SetText(0, QStringLiteral("\u221A /p/a.jpg")));
  EXPECT_EQ(model.data(model.index(0), Qt::ToolTipRole).toString(), QStringLiteral("\u221A /p/a.jpg"));

  ASSERT_TRUE(model.SetText(1, QStringLiteral("\u00D7 /p/b.jpg"), QStringLiteral("r")));
  model.SetPaths({"/q/b.jpg"}, QStringLiteral("/q"));
  EXPECT_EQ(model.data(model.index(0), Qt::ToolTipRole).toString(), QStringLiteral("/q/b.jpg"));
  EXPECT_EQ(model.list().folder(), QStringLiteral("/q"));
}

}  // namespace
}  // namespace picresize::testing
