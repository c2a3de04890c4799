/*
 * Cuts a path at its last "/", so "a/b/" gives "a/b".
 */
#include "platform/folder_of.h"

namespace picresize {

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace picresize
