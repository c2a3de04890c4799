// MessageBox: the modal message box of the window runtime.
//
// Show() blocks until the user closes the box; the answer is never read. Styles: 64 shows
// the information icon, 0 none; both have one OK button. Without a title the box shows the
// application's title (the window's "图片处理", app/window_texts.h). Other window events, timer ticks included, go on being
// delivered while it is open. GUI thread only.
#pragma once

#include <QString>
#include <optional>

namespace picresize {

inline constexpr int kStyleInformation = 64;
inline constexpr int kStyleOkOnly = 0;

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  virtual void Show(const QString& prompt, int style, const std::optional<QString>& title) = 0;
};

}  // namespace picresize
