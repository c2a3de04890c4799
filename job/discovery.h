// Picture discovery: a source folder turned into the ordered list of picture paths.
//
// A picture is a file whose name's last four characters are ".jpg" in any letter case.
// Order: the folder's own pictures, then each sub folder depth first, pre-order, in the
// folder service's order. Links are followed, but no folder is walked twice. A picture
// name is listed whatever the entry is (a FIFO, a device, a dangling link): its load says
// what it is. A sub folder that cannot be read (no permission, an I/O error, gone since
// its parent was read) leaves its pictures out; the walk goes on, and the folder comes back
// with its reason so that the user is told. A folder whose path is longer than the system
// allows in one path (PATH_MAX) is read like any other, so no picture below it is dropped.
// Paths are raw bytes, joined with "/". Any thread; the caller owns the FolderService.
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

// A sub folder that the walk reached but could not read.
struct UnreadableFolder {
  std::string path;
  // Why, in the folder service's words; `reason.systemError` is the errno behind it
  // (ErrnoCode gives its short code), 0 when the service gave none.
  Failure reason;
};

struct DiscoveredPictures {
  std::vector<std::string> pictures;
  std::vector<UnreadableFolder> unreadableFolders;  // in the walk's order
  // Files left out whose extension names a picture type that picresize-batch reads
  // (picture_extensions.h): what its --ext would list.
  std::size_t otherPictureNames = 0;
};

// The whole discovery: fails only when `fld` itself cannot be opened or listed. With
// `extensions` (lower case, without the dot: picresize-batch's --ext), a picture is a file
// whose name ends in "." and one of them, any letter case, in place of ".jpg".
Result<DiscoveredPictures> DetectPictureFiles(FolderService& folders, const std::string& fld,
                                              bool includeSubFolders, const std::vector<std::string>& extensions = {});

}  // namespace picresize::job
