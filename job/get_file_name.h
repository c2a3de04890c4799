// GetFileName: the file name part of a path.
//
// The text after the last "/" of `FilePath`, byte for byte (a name may hold "\" and need not
// be UTF-8); the whole text when it holds no "/"; the empty text when it ends with one.
// Pure function; any thread.
#pragma once

#include <string>

namespace picresize::job {

std::string GetFileName(const std::string& FilePath);

}  // namespace picresize::job
