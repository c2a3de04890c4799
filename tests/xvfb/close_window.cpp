// close_window: asks an X window to close the way a window manager's close button does, by
// sending it WM_DELETE_WINDOW. Fails (status 1) when the window does not take part in that
// protocol, or the display cannot be opened. Usage: close_window WINDOW-ID (decimal or 0x..).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

struct XFreer {
  void operator()(Atom* atoms) const { XFree(atoms); }
};

bool TakesDelete(Display* display, Window window, Atom deleteWindow) {
  Atom* raw = nullptr;
  int count = 0;
  if (!XGetWMProtocols(display, window, &raw, &count)) return false;
  const std::unique_ptr<Atom, XFreer> protocols(raw);
  for (int i = 0; i < count; ++i) {
    if (protocols.get()[i] == deleteWindow) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s WINDOW-ID\n", argv[0]);
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  const Atom protocols = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display.get(), "WM_DELETE_WINDOW", False);
  if (!TakesDelete(display.get(), window, deleteWindow)) {
    std::fprintf(stderr, "window %lu does not take WM_DELETE_WINDOW\n", window);
    return 1;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(deleteWindow);
  event.xclient.data.l[1] = CurrentTime;
  if (!XSendEvent(display.get(), window, False, NoEventMask, &event)) return 1;
  XSync(display.get(), False);
  return 0;
}
