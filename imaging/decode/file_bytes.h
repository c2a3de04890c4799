// ReadPictureFile: the whole content of a picture file, read safely.
//
// The file is opened without blocking and read only when it is a regular file, so a FIFO,
// a socket or a link to a device named x.jpg fails at once instead of hanging. At most
// kMaxFileBytes are read. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"

namespace picresize::imaging {

Result<std::vector<std::uint8_t>> ReadPictureFile(const std::string& path);

}  // namespace picresize::imaging
