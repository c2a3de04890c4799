// Where each control of the window is created, in twips of the client area.
//
// The layout on resize moves and stretches some of them afterwards. Constants only; any
// thread.
#pragma once

namespace picresize::app {

struct TwipsRect {
  int left;
  int top;
  int width;
  int height;
};

namespace control_table {
inline constexpr TwipsRect cmdSetDestFolder{6000, 840, 495, 375};
inline constexpr TwipsRect txbDest{1320, 840, 4575, 375};
inline constexpr TwipsRect txbSource{1320, 120, 3015, 375};
inline constexpr TwipsRect lstPictureList{240, 2520, 6135, 4020};
inline constexpr TwipsRect cmdSetSourceFolder{6000, 120, 495, 375};
inline constexpr TwipsRect cmdProcess{5280, 1560, 1215, 375};
inline constexpr TwipsRect txbHeight{3600, 1560, 1215, 375};
inline constexpr TwipsRect txbWidth{1320, 1560, 1215, 375};
inline constexpr TwipsRect Frame1{120, 2280, 6375, 4455};
inline constexpr TwipsRect chkSelectSubFolder{4560, 120, 1455, 375};
inline constexpr TwipsRect lblStatusMsg{120, 6840, 12855, 255};
inline constexpr TwipsRect Label4{2880, 1680, 615, 255};
inline constexpr TwipsRect Label3{600, 1680, 615, 255};
inline constexpr TwipsRect Label2{120, 960, 1095, 255};
inline constexpr TwipsRect Label1{120, 240, 1095, 255};
}  // namespace control_table

// The window's outer size at start, which is also its least outer size.
inline constexpr int kStartOuterWidth = 6767;
inline constexpr int kStartOuterHeight = 7600;

inline constexpr int kTimer1IntervalMs = 100;

}  // namespace picresize::app
