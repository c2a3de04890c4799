/*
 * Cuts a path after its last slash: "/a/b.jpg" gives "b.jpg", "a/" gives "".
 */
#include "job/get_file_name.h"

namespace picresize::job {

std::string GetFileName(const std::string& FilePath) {
  const std::string::size_type slash = FilePath.rfind('/');
  if (slash == std::string::npos) return FilePath;
  return FilePath.substr(slash + 1);
}

}  // namespace picresize::job
