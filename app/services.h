// Services: what the window FrmProcess is given to work with, from the outside.
//
// The real program hands in the Qt and file-system implementations; tests hand in fakes,
// so every handler runs without a modal dialog. The window keeps references: every
// service must outlive it. GUI thread only.
#pragma once

#include "platform/folder_chooser.h"
#include "platform/folder_service.h"
#include "platform/message_box.h"
#include "platform/pixel_metrics.h"

namespace picresize::app {

struct Services {
  MessageBox& messageBox;
  FolderChooser& folderChooser;
  FolderService& folderService;
  PixelMetrics& pixelMetrics;
};

}  // namespace picresize::app
