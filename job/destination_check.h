// The destination check: a batch starts only into a folder that it can write, and never
// overwrites a picture of its own list.
//
// Runs after the settings check has passed. Refuses, in this order:
// 1. a destination that cannot be identified as a folder (it does not exist, is a file, or
//    cannot be reached): kCannotOpenFolder and its path;
// 2. a destination that is the source folder or the folder of any listed picture, or of the
//    file that a listed link leads to. Folders are compared by identity (device and inode),
//    not by text, so a link to the folder or a second mount of it is caught too. A picture
//    folder that can no longer be identified is passed over;
// 3. a destination in which no file can be made (read-only file system, no permission),
//    found by making a temporary file there and removing it: kCannotWriteFolder and its path.
// Every refusal has style 64 and the window's prompt title. Apart from that one temporary file,
// changes nothing. Any thread; the caller owns the folder service.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "job/settings_check.h"
#include "platform/folder_service.h"

namespace picresize::job {

// Empty when the batch may start; otherwise the refusal to show. Paths are raw bytes; a
// refusal names its folder through the file-name decoding of Qt (as the text boxes encode
// them).
// `probeWrite` false leaves out step 3, and so changes nothing at all (a dry run's check).
std::optional<SettingsRefusal> CheckDestination(FolderService& folders, const std::string& destination,
                                                const std::string& source,
                                                const std::vector<std::string>& paths, bool probeWrite = true);

}  // namespace picresize::job
