// QtFolderChooser: the folder chooser as Qt's own (non-native) directory dialog.
//
// Modal and owned by the main window once it is set; directories only; opens at the
// file-system root with nothing selected, every time (it keeps no memory of earlier
// choices: what Qt's dialog saves of itself in the user-scope settings, its history, last
// folder and sidebar, is removed after each use; the program points those settings at a
// folder of its own at start-up, so no user's file is touched). Returns the chosen folder's full
// path, or the empty text on cancel. Qt's own dialog behaves the same on every desktop and
// can be driven under Xvfb. GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/folder_chooser.h"

namespace picresize {

class QtFolderChooser : public FolderChooser {
 public:
  void SetOwner(QWidget* owner) { owner_ = owner; }
  QString ChooseFolder(const QString& title) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace picresize
