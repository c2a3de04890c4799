// Loading of PNG, GIF (its first frame) and BMP through Qt's image readers.
//
// The format is the one named (found from the content by the caller, never from the
// file name). The header's size is checked against the limits before the pixels are
// read, and Qt's own allocation limit is kept. Transparent pixels are flattened onto
// white; the ICC profile travels with the picture. Any thread; no QGuiApplication needed.
#pragma once

#include <cstdint>

#include "imaging/picture.h"
#include "platform/result.h"

namespace picresize::imaging {

Result<Picture> DecodeWithQt(const std::uint8_t* data, std::size_t size, const char* format);

}  // namespace picresize::imaging
