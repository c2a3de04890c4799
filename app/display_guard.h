// DisplayGuard: the window program started where no window can be shown ends with one line
// that says so and exit status 1, instead of Qt's abort (exit 134) and its pages of advice.
//
// Two checks, because neither alone is enough. Before QApplication: with no DISPLAY, no
// WAYLAND_DISPLAY and no QT_QPA_PLATFORM there is nothing to show a window on, so the program
// ends without loading any plugin. During QApplication's construction a message handler
// stands: a display that is named but cannot be reached, or a platform plugin that cannot
// be loaded, ends in Qt's fatal message, which the guard turns into the one line; the
// platform layer's warnings (qt.qpa.*) are left out meanwhile, every other message passes
// on. Main thread, around QApplication's construction only.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <string>

namespace picresize::app {

inline const QString kMsgNoDisplay =
    QStringLiteral("picresize：无法打开窗口：没有可用的图形显示（请在桌面会话中运行，或设置 DISPLAY 或 WAYLAND_DISPLAY）");

// The environment's say on a display, as the pre-check reads it.
struct DisplayEnvironment {
  std::optional<std::string> display;         // DISPLAY
  std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
  std::optional<std::string> qpaPlatform;     // QT_QPA_PLATFORM
};

DisplayEnvironment CurrentDisplayEnvironment();

// Whether a window may be tried at all: some display is named, or a platform chosen.
bool MayShowWindow(const DisplayEnvironment& environment);

// Writes kMsgNoDisplay and a line feed to standard error and ends the process with status 1,
// without running destructors (Qt is half made when this is called from the guard).
[[noreturn]] void EndWithoutDisplay();

class DisplayGuard {
 public:
  DisplayGuard();
  ~DisplayGuard();
  DisplayGuard(const DisplayGuard&) = delete;
  DisplayGuard& operator=(const DisplayGuard&) = delete;

 private:
  QtMessageHandler previous_;
};

}  // namespace picresize::app
