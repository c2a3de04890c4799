// The window as it opens: texts, states, positions, tab order, help lines, accessibility.
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "window_fixture.h"

namespace picresize::testing {
namespace {

using StartTest = WindowTest;

TEST_F(StartTest, TextsAreTheWindowsOwn) {
  EXPECT_EQ(window->windowTitle(), QString::fromUtf16(u"图片处理 - Zerovane"));
  EXPECT_EQ(c().Label1->text(), QString::fromUtf16(u"图片文件夹\uFF1A"));
  EXPECT_EQ(c().Label2->text(), QString::fromUtf16(u"保存文件夹\uFF1A"));
  EXPECT_EQ(c().Label3->text(), QString::fromUtf16(u"宽度\uFF1A"));
  EXPECT_EQ(c().Label4->text(), QString::fromUtf16(u"高度\uFF1A"));
  EXPECT_EQ(c().Frame1->title(), QString::fromUtf16(u"图片列表"));
  EXPECT_EQ(c().chkSelectSubFolder->text(), QString::fromUtf16(u"包含子文件夹"));
  EXPECT_EQ(c().cmdProcess->text(), QString::fromUtf16(u"处理图片"));
  EXPECT_EQ(c().cmdSetSourceFolder->text(), QStringLiteral("..."));
  EXPECT_EQ(c().cmdSetDestFolder->text(), QStringLiteral("..."));
  EXPECT_EQ(c().txbWidth->text(), QStringLiteral("300"));
  EXPECT_EQ(c().txbHeight->text(), QStringLiteral("400"));
  EXPECT_EQ(c().txbSource->text(), QString());
  EXPECT_EQ(c().txbDest->text(), QString());
  EXPECT_EQ(c().lblStatusMsg->text(), QString());
  for (QPushButton* browse : {c().cmdSetSourceFolder, c().cmdSetDestFolder}) {
    EXPECT_EQ(browse->toolTip(), QString::fromUtf16(u"选择文件夹"));
  }
}

TEST_F(StartTest, ListHoldsTheSixHelpLinesWithNoneSelected) {
  const QStringList help = {
      QString::fromUtf16(u".::使用帮助::."),
      QString::fromUtf16(u"1\u3001先选择要处理的图片所在的文件夹\uFF08目前只能处理 .jpg 格式的图片文件\uFF09"),
      QString::fromUtf16(u"2\u3001如果要处理子文件夹中的图片\uFF0C请勾选\u201C包含子文件夹\u201D"),
      QString::fromUtf16(u"3\u3001再选择处理完成后的图片保存的文件夹"),
      QString::fromUtf16(u"4\u3001设置图片处理后的宽度和高度"),
      QString::fromUtf16(u"5\u3001点击\u201C处理图片\u201D按钮开始处理图片"),
  };
  EXPECT_EQ(Entries(), help);
  EXPECT_EQ(window->pictureList().rowCount(), 6);
  EXPECT_EQ(window->pictureList().data(window->pictureList().index(5), Qt::DisplayRole).toString(),
            help[5]);
  EXPECT_TRUE(c().lstPictureList->selectionModel()->selectedIndexes().isEmpty());
  EXPECT_EQ(c().lstPictureList->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(StartTest, StatesAndJobStateAtStart) {
  EXPECT_FALSE(c().cmdProcess->isEnabled());
  for (QWidget* w : std::initializer_list<QWidget*>{c().cmdSetSourceFolder, c().cmdSetDestFolder,
                                                    c().chkSelectSubFolder, c().txbSource,
                                                    c().txbDest, c().txbWidth, c().txbHeight,
                                                    c().lstPictureList, c().Frame1}) {
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  }
  EXPECT_EQ(c().chkSelectSubFolder->checkState(), Qt::Unchecked);
  EXPECT_FALSE(c().Timer1->isActive());
  EXPECT_EQ(c().Timer1->interval(), 100);
  EXPECT_TRUE(c().txbSource->isReadOnly());
  EXPECT_TRUE(c().txbDest->isReadOnly());
  EXPECT_FALSE(c().txbWidth->isReadOnly());
  EXPECT_FALSE(c().txbHeight->isReadOnly());
  const job::ProcessState& st = window->processState();
  EXPECT_EQ(st.intPictureCount, 0);
  EXPECT_EQ(st.intProcessedCount, 0);
  EXPECT_EQ(st.intErrorCount, 0);
  EXPECT_TRUE(st.strCurrentPicture.isEmpty());
  EXPECT_FALSE(st.blnStopProcess);
}

TEST_F(StartTest, FolderBoxesTakeNoTypingButTheirTextCanBeSelected) {
  c().txbSource->setText(QStringLiteral("/pictures"));
  window->show();
  c().txbSource->setFocus();
  QTest::keyClicks(c().txbSource, QStringLiteral("xyz"));
  QTest::keyClick(c().txbSource, Qt::Key_Backspace);
  EXPECT_EQ(c().txbSource->text(), QStringLiteral("/pictures"));
  c().txbSource->selectAll();
  EXPECT_EQ(c().txbSource->selectedText(), QStringLiteral("/pictures"));
  EXPECT_TRUE(c().txbSource->focusPolicy() & Qt::TabFocus);

  QTest::keyClicks(c().txbDest, QStringLiteral("abc"));
  EXPECT_EQ(c().txbDest->text(), QString());
  // The size boxes do take typing.
  c().txbWidth->clear();
  QTest::keyClicks(c().txbWidth, QStringLiteral("640"));
  EXPECT_EQ(c().txbWidth->text(), QStringLiteral("640"));
}

struct PlacedControl {
  const char* name;
  QRect pixels;  // at 15 twips per pixel
};

// The controls that the layout does not move, where they are created, in pixels at 96 DPI.
TEST_F(StartTest, ControlsArePlacedByTheirTwips) {
  const PlacedControl fixed[] = {
      {"txbDest", {88, 56, 305, 25}},          {"txbSource", {88, 8, 201, 25}},
      {"lstPictureList", {16, 168, 409, 268}}, {"cmdProcess", {352, 104, 81, 25}},
      {"txbHeight", {240, 104, 81, 25}},       {"txbWidth", {88, 104, 81, 25}},
      {"Frame1", {8, 152, 425, 297}},          {"chkSelectSubFolder", {304, 8, 97, 25}},
      {"lblStatusMsg", {8, 456, 857, 17}},     {"Label4", {192, 112, 41, 17}},
      {"Label3", {40, 112, 41, 17}},           {"Label2", {8, 64, 73, 17}},
      {"Label1", {8, 16, 73, 17}},             {"cmdSetSourceFolder", {400, 8, 33, 25}},
      {"cmdSetDestFolder", {400, 56, 33, 25}},
  };
  // Before the window is shown, nothing has been laid out yet.
  for (const PlacedControl& p : fixed) {
    const auto* w = window->findChild<QWidget*>(QLatin1String(p.name));
    ASSERT_NE(w, nullptr) << p.name;
    EXPECT_EQ(w->parentWidget(), window.get()) << p.name;
    EXPECT_EQ(w->geometry(), p.pixels) << p.name;
  }
}

TEST(StartMetricsTest, PositionsFollowThePixelMetrics) {
  Application();
  FakeMessageBox messageBox;
  FakeFolderChooser chooser;
  PosixFolderService folders;
  FakePixelMetrics metrics(12, 10);  // 120 DPI across, 144 DPI down
  app::FrmProcess window({messageBox, chooser, folders, metrics});
  EXPECT_EQ(window.controls().cmdSetDestFolder->geometry(), QRect(500, 84, 41, 38));
  EXPECT_EQ(window.frameGeometry().size(), QSize(564, 760));  // 6767/12, 7600/10
}

TEST_F(StartTest, OpensAtItsOuterSizeCentredAndLaidOut) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // 6767 x 7600 twips to the nearest pixel; offscreen there is no frame around the client.
  EXPECT_EQ(window->frameGeometry().size(), QSize(451, 507));
  const QPoint screenCentre = window->screen()->availableGeometry().center();
  EXPECT_LE((window->frameGeometry().center() - screenCentre).manhattanLength(), 1);

  // Laid out for 6765 x 7605 twips, the start size as the pixels read back.
  EXPECT_EQ(c().Frame1->geometry(), QRect(8, 152, 428, 302));         // W-350, H-2280-800
  EXPECT_EQ(c().lstPictureList->geometry(), QRect(16, 168, 411, 282));  // W-600, H-2520-850
  EXPECT_EQ(c().lblStatusMsg->geometry(), QRect(8, 460, 428, 17));    // top H-700, W-350
  EXPECT_EQ(c().cmdSetSourceFolder->x(), c().cmdSetDestFolder->x());
  EXPECT_EQ(c().cmdSetDestFolder->x(), 403);                          // W-715
  // The layout leaves these where they were created.
  EXPECT_EQ(c().txbWidth->geometry(), QRect(88, 104, 81, 25));
  EXPECT_EQ(c().cmdProcess->geometry(), QRect(352, 104, 81, 25));
}

TEST_F(StartTest, TabOrderStartsInTheWidthBox) {
  const std::vector<QWidget*> expected = {c().txbWidth,  c().txbHeight,        c().cmdProcess,
                                          c().cmdSetSourceFolder, c().lstPictureList,
                                          c().txbSource, c().txbDest,          c().cmdSetDestFolder,
                                          c().chkSelectSubFolder};
  EXPECT_EQ(window->focusWidget(), c().txbWidth);
  // Qt's chain, as Tab walks it: widgets that take the focus by Tab, in chain order.
  std::vector<QWidget*> chain;
  QWidget* w = c().txbWidth;
  do {
    if ((w->focusPolicy() & Qt::TabFocus) && w != window.get()) chain.push_back(w);
    w = w->nextInFocusChain();
  } while (w != c().txbWidth);
  EXPECT_EQ(chain, expected);

  // Tabbing skips the disabled start button.
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  EXPECT_EQ(QApplication::focusWidget(), c().txbWidth);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), c().cmdSetSourceFolder);
}

TEST_F(StartTest, LabelsAnnounceTheirBoxesAndButtonsWhatTheyChoose) {
  EXPECT_EQ(c().Label1->buddy(), c().txbSource);
  EXPECT_EQ(c().Label2->buddy(), c().txbDest);
  EXPECT_EQ(c().Label3->buddy(), c().txbWidth);
  EXPECT_EQ(c().Label4->buddy(), c().txbHeight);
  EXPECT_EQ(c().cmdSetSourceFolder->accessibleName(), QString::fromUtf16(u"选择图片文件夹"));
  EXPECT_EQ(c().cmdSetDestFolder->accessibleName(), QString::fromUtf16(u"选择保存文件夹"));
}

TEST_F(StartTest, ListLiesInFrontOfItsFrameWithoutBeingItsChild) {
  EXPECT_EQ(c().lstPictureList->parentWidget(), window.get());
  const QObjectList& order = window->children();  // back to front
  EXPECT_GT(order.indexOf(c().lstPictureList), order.indexOf(c().Frame1));
  EXPECT_TRUE(c().Frame1->geometry().contains(c().lstPictureList->geometry()));
}

TEST_F(StartTest, ClosingSetsTheStopFlagAndIsNeverRefused) {
  window->show();
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(window->processState().blnStopProcess);
  EXPECT_FALSE(window->isVisible());
}

// The frame's top border is drawn where the frame starts, through the middle of its
// caption, so the list, placed just below the frame's top, lies inside the drawn border.
TEST_F(StartTest, FrameBorderIsDrawnAboveTheList) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const QImage frame = c().Frame1->grab().toImage();
  // Right of the caption, the first pixel down from the top that is not the background.
  const int x = frame.width() - 4;
  const QRgb background = frame.pixel(x, 0);
  int border = -1;
  for (int y = 0; y < frame.height() && border < 0; ++y) {
    if (frame.pixel(x, y) != background) border = y;
  }
  ASSERT_GE(border, 0);
  EXPECT_LE(c().Frame1->y() + border, c().lstPictureList->y());
  // Through the caption's middle, as the classic frame draws it.
  EXPECT_NEAR(border, c().Frame1->fontMetrics().height() / 2, 1);
}

// The six help lines show whole in the list at start, so it has no sideways scroll bar:
// only entries that a batch will mark get room for the mark in front.
TEST_F(StartTest, HelpLinesNeedNoSidewaysScrolling) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QCoreApplication::processEvents();
  QListView* list = c().lstPictureList;
  const QFontMetrics font(list->font());
  int widest = 0;  // the ink of the widest line
  for (int row = 0; row < list->model()->rowCount(); ++row) {
    const QRect ink = font.tightBoundingRect(list->model()->index(row, 0).data().toString());
    widest = std::max(widest, ink.x() + ink.width());
  }
  ASSERT_LT(widest, list->viewport()->width()) << "the help no longer fits the list's width";
  EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace picresize::testing
