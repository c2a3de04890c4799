// The batch tests' thread is the engine's GUI thread: the engine's hand-overs need a
// QCoreApplication, made once for the whole test program.
#pragma once

#include <QCoreApplication>

namespace picresize::job {

inline void EnsureCoreApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "picresize_batch_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

}  // namespace picresize::job
