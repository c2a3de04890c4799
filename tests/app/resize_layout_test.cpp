// The thirteen layout steps on a fake target, and the window's own target over widgets.
#include "app/resize_layout.h"

#include <QScreen>
#include <QTest>
#include <map>
#include <utility>

#include "app/control_table.h"
#include "app/widget_layout_target.h"
#include "window_fixture.h"

namespace picresize::testing {
namespace {

using app::LayoutItem;
using app::LayoutProperty;
using Item = LayoutItem;
using Prop = LayoutProperty;

// Holds every property in twips, starting from where the controls are created. Writes can
// be refused like a real window refuses them, and can land on a pixel grid.
class FakeLayout : public app::LayoutTarget {
 public:
  FakeLayout(float W, float H) {
    Put(Item::Form, {0, 0, static_cast<int>(W), static_cast<int>(H)});
    namespace t = app::control_table;
    Put(Item::Frame1, t::Frame1);
    Put(Item::lstPictureList, t::lstPictureList);
    Put(Item::lblStatusMsg, t::lblStatusMsg);
    Put(Item::txbDest, t::txbDest);
    Put(Item::txbSource, t::txbSource);
    Put(Item::cmdSetDestFolder, t::cmdSetDestFolder);
    Put(Item::cmdSetSourceFolder, t::cmdSetSourceFolder);
    Put(Item::chkSelectSubFolder, t::chkSelectSubFolder);
    values_[{Item::Form, Prop::Width}] = W;
    values_[{Item::Form, Prop::Height}] = H;
  }

  float Read(Item item, Prop p) const override { return values_.at({item, p}); }
  bool Write(Item item, Prop p, float twips) override {
    writes.push_back({item, p});
    const bool size = p == Prop::Width || p == Prop::Height;
    if (item == Item::Form && windowFixed) return false;
    if (size && twips < 0) return false;
    if (size && grid > 0) twips = grid * static_cast<float>(std::lround(twips / grid));
    values_[{item, p}] = twips;
    return true;
  }

  bool windowFixed = false;  // maximized or minimized: its size cannot be set
  float grid = 0;            // > 0: a written size reads back on this grid
  std::vector<std::pair<Item, Prop>> writes;

 private:
  void Put(Item item, const app::TwipsRect& r) {
    values_[{item, Prop::Left}] = static_cast<float>(r.left);
    values_[{item, Prop::Top}] = static_cast<float>(r.top);
    values_[{item, Prop::Width}] = static_cast<float>(r.width);
    values_[{item, Prop::Height}] = static_cast<float>(r.height);
  }
  std::map<std::pair<Item, Prop>, float> values_;
};

float Right(const FakeLayout& t, Item item) {
  return t.Read(item, Prop::Left) + t.Read(item, Prop::Width);
}

TEST(ResizeLayoutTest, StretchesWithTheWindow) {
  for (const auto& [W, H] : {std::pair{9000.0f, 9900.0f}, std::pair{6767.0f, 7600.0f},
                             std::pair{28800.0f, 16200.0f}}) {
    FakeLayout t(W, H);
    app::RunResizeLayout(t);
    EXPECT_EQ(t.Read(Item::Frame1, Prop::Width), W - 350) << W;
    EXPECT_EQ(t.Read(Item::Frame1, Prop::Top) + t.Read(Item::Frame1, Prop::Height), H - 800);
    EXPECT_EQ(t.Read(Item::lstPictureList, Prop::Width), W - 600);
    EXPECT_EQ(t.Read(Item::lstPictureList, Prop::Top) + t.Read(Item::lstPictureList, Prop::Height),
              H - 850);
    EXPECT_EQ(t.Read(Item::lblStatusMsg, Prop::Top), H - 700);
    EXPECT_EQ(t.Read(Item::lblStatusMsg, Prop::Width), W - 350);
    EXPECT_EQ(t.Read(Item::cmdSetDestFolder, Prop::Left), W - 715);
    EXPECT_EQ(t.Read(Item::cmdSetSourceFolder, Prop::Left), W - 715);
    EXPECT_EQ(Right(t, Item::cmdSetDestFolder), W - 220);
    EXPECT_EQ(Right(t, Item::cmdSetSourceFolder), W - 220);
    EXPECT_EQ(t.Read(Item::chkSelectSubFolder, Prop::Left), Right(t, Item::txbSource) + 80);
    // Left and top edges and the rows' heights stay.
    EXPECT_EQ(t.Read(Item::Frame1, Prop::Left), 120);
    EXPECT_EQ(t.Read(Item::lstPictureList, Prop::Left), 240);
    EXPECT_EQ(t.Read(Item::txbSource, Prop::Top), 120);
    EXPECT_EQ(t.Read(Item::lblStatusMsg, Prop::Left), 120);
    EXPECT_EQ(t.Read(Item::lblStatusMsg, Prop::Height), 255);
  }
}

struct MinimumCase {
  float W, H;            // the size as the window reports it
  float wantW, wantH;    // after the layout
  int formWrites;        // how many times the window's size was set
};

TEST(ResizeLayoutTest, StrictMinimumOneDimensionAtATime) {
  const MinimumCase cases[] = {
      {6767, 7600, 6767, 7600, 0},  // exactly the minimum: left alone
      {6766, 8000, 6767, 8000, 1},  // too narrow only
      {9000, 7599, 9000, 7600, 1},  // too low only
      {3000, 2000, 6767, 7600, 2},
      {6768, 7601, 6768, 7601, 0},
  };
  for (const MinimumCase& k : cases) {
    FakeLayout t(k.W, k.H);
    app::RunResizeLayout(t);
    EXPECT_EQ(t.Read(Item::Form, Prop::Width), k.wantW) << k.W << "x" << k.H;
    EXPECT_EQ(t.Read(Item::Form, Prop::Height), k.wantH) << k.W << "x" << k.H;
    int formWrites = 0;
    for (const auto& w : t.writes) formWrites += w.first == Item::Form;
    EXPECT_EQ(formWrites, k.formWrites) << k.W << "x" << k.H;
    // The steps after the correction lay out for the corrected size.
    EXPECT_EQ(t.Read(Item::Frame1, Prop::Width), k.wantW - 350);
    EXPECT_EQ(t.Read(Item::lblStatusMsg, Prop::Top), k.wantH - 700);
  }
}

TEST(ResizeLayoutTest, FailedStepIsSkippedAndTheRestGoOn) {
  // Minimized: the size cannot be set, and the window reports a size too small for the
  // source row, whose width would be negative.
  FakeLayout t(3000, 1500);
  t.windowFixed = true;
  app::RunResizeLayout(t);
  EXPECT_EQ(t.Read(Item::Form, Prop::Width), 3000);
  EXPECT_EQ(t.Read(Item::Form, Prop::Height), 1500);
  EXPECT_EQ(t.Read(Item::Frame1, Prop::Width), 2650);  // later steps use the size as reported
  EXPECT_EQ(t.Read(Item::Frame1, Prop::Height), 4455);  // 1500-2280-800 < 0: refused
  EXPECT_EQ(t.Read(Item::lstPictureList, Prop::Height), 4020);
  EXPECT_EQ(t.Read(Item::lblStatusMsg, Prop::Top), 800);  // a position may be anything
  EXPECT_EQ(t.Read(Item::txbDest, Prop::Width), 885);
  EXPECT_EQ(t.Read(Item::cmdSetDestFolder, Prop::Left), 2285);
  EXPECT_EQ(t.Read(Item::txbSource, Prop::Width), 3015);  // 3000-3570 < 0: refused
  EXPECT_EQ(t.Read(Item::chkSelectSubFolder, Prop::Left), 4415);  // from the width it kept
  EXPECT_EQ(t.Read(Item::cmdSetSourceFolder, Prop::Left), 5870);
}

TEST(ResizeLayoutTest, LaterStepsUseTheValuesAsReadBack) {
  FakeLayout t(9001, 9001);
  t.grid = 100;  // sizes land on a coarse grid; positions are kept as set
  app::RunResizeLayout(t);
  EXPECT_EQ(t.Read(Item::txbDest, Prop::Width), 6900);           // 6886 as computed
  EXPECT_EQ(t.Read(Item::cmdSetDestFolder, Prop::Left), 8300);   // 1320 + 6900 + 80
  EXPECT_EQ(t.Read(Item::txbSource, Prop::Width), 5400);         // 5431 as computed
  EXPECT_EQ(t.Read(Item::chkSelectSubFolder, Prop::Left), 6800); // 1320 + 5400 + 80
  EXPECT_EQ(t.Read(Item::cmdSetSourceFolder, Prop::Left), 8255); // 6800 + 1455
}

class WindowLayoutTest : public WindowTest {
 protected:
  // Resizes by the outer size, as a user's drag of the frame does.
  void ResizeOuter(int width, int height) {
    const QSize frame = window->frameGeometry().size() - window->size();
    window->resize(QSize(width, height) - frame);
    QCoreApplication::processEvents();
  }
};

TEST_F(WindowLayoutTest, WindowFollowsItsSizeInPixels) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ResizeOuter(900, 700);  // 13500 x 10500 twips
  ASSERT_EQ(window->frameGeometry().size(), QSize(900, 700));
  EXPECT_EQ(c().lstPictureList->geometry(), QRect(16, 168, 860, 475));  // 12900, 7130 twips
  EXPECT_EQ(c().Frame1->geometry(), QRect(8, 152, 877, 495));           // 13150, 7420 twips
  EXPECT_EQ(c().lblStatusMsg->geometry(), QRect(8, 653, 877, 17));      // top 9800 twips
  EXPECT_EQ(c().txbDest->width(), 759);                                 // 11385 twips
  EXPECT_EQ(c().txbSource->width(), 662);                               // 9930 twips
  EXPECT_EQ(c().cmdSetDestFolder->x(), 852);
  EXPECT_EQ(c().cmdSetSourceFolder->x(), 852);
  EXPECT_EQ(c().chkSelectSubFolder->x(), 755);
}

TEST_F(WindowLayoutTest, WindowStopsAtItsMinimumSize) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ResizeOuter(200, 900);
  EXPECT_EQ(window->frameGeometry().size(), QSize(451, 900));
  ResizeOuter(700, 100);
  EXPECT_EQ(window->frameGeometry().size(), QSize(700, 507));
}

TEST_F(WindowLayoutTest, MaximizedWindowRefusesSizesAndStretchesTheRows) {
  window->showMaximized();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QCoreApplication::processEvents();
  const QSize screen = window->screen()->availableGeometry().size();
  ASSERT_EQ(window->frameGeometry().size(), screen);
  app::WidgetLayoutTarget target(*window, c(), metrics);
  EXPECT_FALSE(target.Write(LayoutItem::Form, LayoutProperty::Width, 6767));
  EXPECT_FALSE(target.Write(LayoutItem::Form, LayoutProperty::Height, 7600));
  EXPECT_EQ(window->frameGeometry().size(), screen);
  EXPECT_EQ(c().lstPictureList->width(), screen.width() - 40);  // 600 twips
  EXPECT_EQ(c().cmdSetSourceFolder->geometry().right() + 1,
            screen.width() - 15);  // 220 twips, to the pixel
}

TEST_F(WindowLayoutTest, ControlRefusesANegativeSize) {
  app::WidgetLayoutTarget target(*window, c(), metrics);
  const QRect before = c().txbSource->geometry();
  EXPECT_FALSE(target.Write(LayoutItem::txbSource, LayoutProperty::Width, -570));
  EXPECT_EQ(c().txbSource->geometry(), before);
  EXPECT_TRUE(target.Write(LayoutItem::lblStatusMsg, LayoutProperty::Top, -150));
  EXPECT_EQ(c().lblStatusMsg->y(), -10);
  EXPECT_EQ(target.Read(LayoutItem::lblStatusMsg, LayoutProperty::Top), -150);
}

}  // namespace
}  // namespace picresize::testing
