// The pictures of a batch read from a list instead of a folder.
//
// One path a line, or paths ending in NUL (as `find -print0` writes them). Paths are kept
// as raw bytes; empty entries (a blank line, the final separator) are skipped. A line may
// end in CR LF, as a list made on Windows does: the carriage return before the line feed
// (or at the end of the data) is the line's end, not part of the name. Nothing else is
// trimmed, since a blank may be part of a real name; a name that ends in a carriage return
// goes in a NUL-separated list. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace picresize::cli {

std::vector<std::string> SplitPathList(std::string_view data, char separator);

// Reads the whole of the open descriptor `fd` (not closed here). A failure's number is
// the system's errno.
Result<std::string> ReadAll(int fd);

// The list in file `file`, "-" meaning standard input. Fails when it cannot be read, with
// "无法读取列表文件：" and the file's name.
Result<std::vector<std::string>> ReadPathList(const std::string& file, bool nulSeparated);

}  // namespace picresize::cli
