// FakeMessageBox: records every box it was asked to show and returns at once.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/message_box.h"

namespace picresize::testing {

struct ShownMessage {
  QString prompt;
  int style = -1;
  std::optional<QString> title;
};

class FakeMessageBox : public MessageBox {
 public:
  void Show(const QString& prompt, int style, const std::optional<QString>& title) override {
    shown.push_back({prompt, style, title});
    if (onShow) onShow(shown.back());
  }
  std::vector<ShownMessage> shown;
  // Runs while the "box is open", e.g. to check the pointer or to close the window.
  std::function<void(const ShownMessage&)> onShow;
};

}  // namespace picresize::testing
