// FolderService: reads folders for discovery and for the batch's folder checks.
//
// A path may be longer than the system's limit for one path (PATH_MAX): an implementation
// then reaches it part by part, so a deep tree is read as a whole.
//
// Paths are raw bytes (std::string): a Linux name need not be UTF-8, and a file is opened
// by its real name. A listing holds names only, without the folder part, in one fixed
// order: by name ignoring letter case, runs of digits compared as numbers, ties broken by
// the raw bytes. Sub folders are folders (links followed). Files are every other entry:
// regular files, and also FIFOs, sockets, devices and links that lead to no folder (a
// dangling one too), so that an entry named as a picture that is none still reaches the
// user, who is told what it is when it fails to load; listing opens none of them. Hidden
// entries are listed. Any thread; an implementation keeps no state between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"

namespace picresize {

// Identity of a folder on this machine: a link or a second mount of the same folder gives
// the same identity.
struct FolderId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FolderId&, const FolderId&) = default;
};

struct FolderListing {
  std::vector<std::string> files;
  std::vector<std::string> subFolders;
};

class FolderService {
 public:
  virtual ~FolderService() = default;
  // The identity of an existing folder; a failure for a path that names no folder or
  // cannot be opened.
  virtual Result<FolderId> Identify(const std::string& path) = 0;
  // The files and sub folders directly in the folder at `path`, in the fixed order.
  virtual Result<FolderListing> List(const std::string& path) = 0;
  // Whether a file can be made in the folder at `path`: creates a temporary file there and
  // removes it again. A failure names the cause (no permission, read-only file system, …).
  virtual Status ProbeWrite(const std::string& path) = 0;
};

}  // namespace picresize
