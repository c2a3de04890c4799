// ClassicFrame: a group box drawn as the classic frame of such windows: its caption sits in
// the top edge, a little in from the left, and the top border runs through the middle of the
// caption, broken where the caption is. Qt's own styles draw the border below the caption
// instead, a line of text lower, where a list placed just inside the frame's top would
// poke out of it. The frame's geometry is the control table's; only the drawing differs.
// GUI thread only.
#pragma once

#include <QGroupBox>

namespace picresize::app {

class ClassicFrame : public QGroupBox {
  Q_OBJECT

 public:
  using QGroupBox::QGroupBox;

  // Where the top border is drawn, in the frame's own coordinates: the caption's middle.
  int TopBorderY() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The caption's rectangle, room on both sides included, which the border leaves out.
  QRect CaptionRect() const;
};

}  // namespace picresize::app
