// OpenPath: open(2) for a path of any length; PathAt: a path of any length as a folder and
// a name in it, for the *at calls (fstatat, openat).
//
// The kernel refuses a path of PATH_MAX bytes or more (ENAMETOOLONG) however short each of
// its names is. Such a path is opened in pieces shorter than the limit, cut at a "/", each
// relative to the folder opened before it; the result is the same file that the whole path
// names, links included. A shorter path is one plain open. On failure the descriptor is
// invalid and errno says why. Any thread.
#pragma once

#include <string>

#include "platform/unique_fd.h"

namespace picresize {

// `flags` as for open(2), used for the last piece; O_CLOEXEC is always added.
UniqueFd OpenPath(const std::string& path, int flags);

// A path shorter than PATH_MAX stays whole, relative to the working folder (AT_FDCWD), and
// nothing is opened; a longer one is its folder, opened with OpenPath (O_PATH), and its
// last name. Either way folder() and name() name the same entry as the path, its last link
// not yet followed, so a call can look at what it is before anything opens it.
class PathAt {
 public:
  explicit PathAt(const std::string& path);
  // False when a long path's folder could not be opened; errno then says why.
  bool valid() const { return valid_; }
  int folder() const;
  const char* name() const { return name_.c_str(); }

 private:
  UniqueFd folder_;
  std::string name_;
  bool valid_ = true;
};

}  // namespace picresize
