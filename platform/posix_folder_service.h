// PosixFolderService: the folder service over the real file system.
//
// Reads a folder with one pass of readdir, trusting the entry type that the file system
// reports and asking stat only for links and entries of unknown type (links are followed;
// one whose target cannot be reached is a file). A path longer than PATH_MAX is opened one
// piece at a time, each piece relative to the folder before it. Failures are those of
// platform/errno_failure.h for a folder. Any thread: no state is kept between calls.
#pragma once

#include <string>

#include "platform/folder_service.h"

namespace picresize {

class PosixFolderService : public FolderService {
 public:
  Result<FolderId> Identify(const std::string& path) override;
  Result<FolderListing> List(const std::string& path) override;
  Status ProbeWrite(const std::string& path) override;
};

}  // namespace picresize
