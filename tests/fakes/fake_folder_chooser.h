// FakeFolderChooser: answers with queued paths (an empty one is a cancel) and records the
// titles it was shown with.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>

#include "platform/folder_chooser.h"

namespace picresize::testing {

class FakeFolderChooser : public FolderChooser {
 public:
  QString ChooseFolder(const QString& title) override {
    titles << title;
    if (answers.empty()) return {};
    QString answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<QString> answers;
  QStringList titles;
};

}  // namespace picresize::testing
