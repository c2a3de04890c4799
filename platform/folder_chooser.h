// FolderChooser: the modal folder chooser, owned by the main window.
//
// ChooseFolder() shows `title`, lets the user confirm exactly one existing folder, starts
// with nothing selected, and returns its full path, or the empty text when the user
// cancels. GUI thread only.
#pragma once

#include <QString>

namespace picresize {

class FolderChooser {
 public:
  virtual ~FolderChooser() = default;
  virtual QString ChooseFolder(const QString& title) = 0;
};

}  // namespace picresize
