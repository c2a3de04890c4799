// PosixFolderService: the folder service over the real file system.
//
// Reads a folder with one pass of readdir, trusting the entry type that the file system
// reports and asking stat only for links and entries of unknown type (links are followed;
// a broken link is neither file nor folder). Failures carry the runtime's numbers: 76 for a
// path that names no folder, 70 for one that may not be read, 7 for memory, 57 for other
// read errors. Any thread: no state is kept between calls.
#pragma once

#include <string>

#include "platform/folder_service.h"

namespace picresize {

class PosixFolderService : public FolderService {
 public:
  Result<FolderId> Identify(const std::string& path) override;
  Result<FolderListing> List(const std::string& path) override;
};

// The failure for a system error `err` met while reading `path`.
Failure FolderFailure(int err, const std::string& path);

}  // namespace picresize
