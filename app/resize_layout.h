// The window's layout on resize: thirteen steps over the window and seven of its controls.
//
// The steps keep the window's outer size above its strict minimum (6767 x 7600 twips,
// each dimension on its own) and stretch the list, its frame, the status line and the two
// folder rows with it. All values are twips in single precision, read afresh from the
// target at every step that uses them. A step whose write fails is skipped and the next one
// goes on. The steps run against LayoutTarget, so they can be run on a fake. GUI thread
// (whatever thread owns the target).
#pragma once

namespace picresize::app {

enum class LayoutItem {
  Form,  // the window itself: its outer size, title bar and borders included
  Frame1,
  lstPictureList,
  lblStatusMsg,
  txbDest,
  txbSource,
  cmdSetDestFolder,
  cmdSetSourceFolder,
  chkSelectSubFolder,
};

enum class LayoutProperty { Left, Top, Width, Height };

// The positions and sizes the steps read and write, in twips of the client area (the
// window's own: its outer size).
class LayoutTarget {
 public:
  virtual ~LayoutTarget() = default;
  virtual float Read(LayoutItem item, LayoutProperty property) const = 0;
  // False when the value was refused (a negative size, or the window's size while it is
  // maximized or minimized); the property then keeps its value.
  virtual bool Write(LayoutItem item, LayoutProperty property, float twips) = 0;
};

void RunResizeLayout(LayoutTarget& target);

}  // namespace picresize::app
