// The check box's values 0 (unticked), 1 (ticked) and 2 (greyed), mapped to Qt's states
// by name: Qt numbers them differently (Qt::PartiallyChecked is 1). Any thread.
#pragma once

#include <Qt>

namespace picresize::app {

enum class CheckValue { Unticked = 0, Ticked = 1, Greyed = 2 };

constexpr Qt::CheckState ToQtCheckState(CheckValue value) {
  switch (value) {
    case CheckValue::Ticked: return Qt::Checked;
    case CheckValue::Greyed: return Qt::PartiallyChecked;
    case CheckValue::Unticked: break;
  }
  return Qt::Unchecked;
}

constexpr CheckValue FromQtCheckState(Qt::CheckState state) {
  switch (state) {
    case Qt::Checked: return CheckValue::Ticked;
    case Qt::PartiallyChecked: return CheckValue::Greyed;
    case Qt::Unchecked: break;
  }
  return CheckValue::Unticked;
}

}  // namespace picresize::app
