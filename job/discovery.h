// Picture discovery: a source folder turned into the ordered list of picture paths.
//
// A picture is a file whose name's last four characters are ".jpg" in any letter case.
// Order: the folder's own pictures, then each sub folder depth first, pre-order, in the
// folder service's order. Links are followed, but no folder is walked twice. A sub folder
// that cannot be read is skipped. A folder whose path is longer than the system allows in
// one path (PATH_MAX) is read like any other, so no picture below it is dropped. Paths are
// raw bytes, joined with "/". Any thread; the caller owns the FolderService.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_service.h"
#include "platform/result.h"

namespace picresize::job {

bool IsPictureName(std::string_view name);

// Joins a folder path and a name with exactly one "/" between them.
std::string JoinPath(std::string_view folder, std::string_view name);

// The whole discovery: fails only when `fld` itself cannot be opened or listed.
Result<std::vector<std::string>> DetectPictureFiles(FolderService& folders, const std::string& fld,
                                                    bool includeSubFolders);

}  // namespace picresize::job
