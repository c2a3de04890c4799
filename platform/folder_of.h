// FolderOf: the folder part of a path, the text before its last "/" ("/" itself for a name
// at the root, "." for a bare name). Text only: nothing is looked up. Any thread.
#pragma once

#include <string>

namespace picresize {

std::string FolderOf(const std::string& path);

}  // namespace picresize
