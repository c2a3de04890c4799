// OpenPath: open(2) for a path of any length.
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

}  // namespace picresize
