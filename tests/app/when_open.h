// WhenOpen: runs a check on a modal dialog once it is open, from inside its own event loop.
// Test thread only.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

namespace picresize::testing {

// `*seen` becomes true once `inspect` has run; a dialog of another kind leaves it false.
template <typename Dialog>
void WhenOpen(std::function<void(Dialog&)> inspect, bool* seen) {
  QTimer::singleShot(0, [inspect, seen] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dialog) return;  // the test fails on *seen
    *seen = true;
    inspect(*dialog);
  });
}

}  // namespace picresize::testing
