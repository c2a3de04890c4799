// The destination check: a batch never overwrites a picture of its own list.
//
// Runs after the settings check has passed. Refuses when the destination folder is the
// source folder or the folder of any listed picture, or of the file that a listed link
// leads to. Folders are compared by identity (device and inode), not by text, so a link to
// the folder or a second mount of it is caught too. A destination that cannot be identified
// (it does not exist) is not refused: the batch's saves then fail, and each entry is marked
// as failed. A picture folder that can no longer be identified is passed over. Changes
// nothing. Any thread; the caller owns the folder service.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "job/settings_check.h"
#include "platform/folder_service.h"

namespace picresize::job {

inline const QString kMsgDestinationHoldsPictures = QStringLiteral("保存文件夹不能是图片所在的文件夹！");

// Empty when the batch may start; otherwise the message to show (style 64, title "提示").
std::optional<SettingsRefusal> CheckDestination(FolderService& folders, const std::string& destination,
                                                const std::string& source,
                                                const std::vector<std::string>& paths);

}  // namespace picresize::job
