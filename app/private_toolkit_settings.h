// PrivateToolkitSettings: the toolkit's own settings go to a private folder of this run.
//
// Qt keeps a few things of its own in the user's settings (QSettings' user scope): its file
// dialog writes its history, the last folder it showed and its sidebar there when it goes,
// and reads them back when the next one opens. While this object lives, that scope is a
// temporary folder of this run, removed with the object: the program leaves nothing in the
// user's configuration and reads nothing that another Qt program left there. Made once, at
// start-up before any dialog, and kept until the last dialog is gone (it outlives the
// window). The setting is process-wide. GUI thread.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "platform/result.h"

namespace picresize::app {

class PrivateToolkitSettings {
 public:
  // Fails, having changed nothing, when no temporary folder can be made.
  static Result<std::unique_ptr<PrivateToolkitSettings>> Create();

  PrivateToolkitSettings(const PrivateToolkitSettings&) = delete;
  PrivateToolkitSettings& operator=(const PrivateToolkitSettings&) = delete;

  QString folder() const { return dir_.path(); }

 private:
  PrivateToolkitSettings() = default;

  QTemporaryDir dir_;
};

}  // namespace picresize::app
