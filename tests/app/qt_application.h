// One QApplication for a whole test binary, made on first use (Qt's offscreen platform
// under ctest). Test thread only.
#pragma once

#include <QApplication>

namespace picresize::testing {

inline QApplication& Application() {
  static int argc = 1;
  static char name[] = "picresize_app_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

}  // namespace picresize::testing
