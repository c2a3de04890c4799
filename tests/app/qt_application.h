// One QApplication for a whole test binary, made on first use (Qt's offscreen platform
// under ctest), with the toolkit's settings in a folder of the test's own, as the program
// has them: the dialogs under test never touch the settings of whoever runs the tests.
// Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include "app/private_toolkit_settings.h"

namespace picresize::testing {

inline QApplication& Application() {
  static int argc = 1;
  static char name[] = "picresize_app_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  static auto settings = app::PrivateToolkitSettings::Create();
  if (!settings) ADD_FAILURE() << settings.failure().Text(picresize::Language::kChinese);
  return *application;
}

}  // namespace picresize::testing
