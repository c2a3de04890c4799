#include "app/resize_layout.h"

#include "app/control_table.h"

namespace picresize::app {
namespace {

using Item = LayoutItem;
using Prop = LayoutProperty;

// A refused write leaves its property as it was; the remaining steps read what is there,
// so nothing needs to be done about it.
void Step(LayoutTarget& t, Item item, Prop property, float twips) {
  static_cast<void>(t.Write(item, property, twips));
}

}  // namespace

void RunResizeLayout(LayoutTarget& t) {
  const auto W = [&t] { return t.Read(Item::Form, Prop::Width); };
  const auto H = [&t] { return t.Read(Item::Form, Prop::Height); };
  const auto get = [&t](Item item, Prop property) { return t.Read(item, property); };
  constexpr float kMinWidth = kStartOuterWidth;
  constexpr float kMinHeight = kStartOuterHeight;

  // 1, 2: the minimum is strict, each dimension tested on its own.
  if (W() < kMinWidth) Step(t, Item::Form, Prop::Width, kMinWidth);
  if (H() < kMinHeight) Step(t, Item::Form, Prop::Height, kMinHeight);

  // 3 to 8: the frame, the list and the status line follow the window's size.
  Step(t, Item::Frame1, Prop::Width, W() - 350.0f);
  Step(t, Item::Frame1, Prop::Height, H() - get(Item::Frame1, Prop::Top) - 800.0f);
  Step(t, Item::lstPictureList, Prop::Width, W() - 600.0f);
  Step(t, Item::lstPictureList, Prop::Height,
       H() - get(Item::lstPictureList, Prop::Top) - 850.0f);
  Step(t, Item::lblStatusMsg, Prop::Top, H() - 700.0f);
  Step(t, Item::lblStatusMsg, Prop::Width, W() - 350.0f);

  // 9, 10: the folder boxes take the room that their row's buttons leave.
  Step(t, Item::txbDest, Prop::Width,
       W() - get(Item::txbDest, Prop::Left) - get(Item::cmdSetDestFolder, Prop::Width) - 300.0f);
  Step(t, Item::txbSource, Prop::Width,
       W() - get(Item::txbSource, Prop::Left) - get(Item::cmdSetSourceFolder, Prop::Width) -
           get(Item::chkSelectSubFolder, Prop::Width) - 300.0f);

  // 11 to 13: the buttons and the check box follow the boxes, as the boxes now read.
  Step(t, Item::cmdSetDestFolder, Prop::Left,
       get(Item::txbDest, Prop::Left) + get(Item::txbDest, Prop::Width) + 80.0f);
  Step(t, Item::chkSelectSubFolder, Prop::Left,
       get(Item::txbSource, Prop::Left) + get(Item::txbSource, Prop::Width) + 80.0f);
  Step(t, Item::cmdSetSourceFolder, Prop::Left,
       get(Item::chkSelectSubFolder, Prop::Left) + get(Item::chkSelectSubFolder, Prop::Width));
}

}  // namespace picresize::app
