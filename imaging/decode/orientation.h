// EXIF orientation: reading the tag and turning a picture upright.
//
// Values 1 to 8 as the EXIF standard defines them (1 upright, 3 turned 180°, 6 to be turned
// 90° clockwise, 8 counter-clockwise, 2/4/5/7 their mirrors). Plain functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/picture.h"

namespace picresize::imaging {

// The orientation in the payload of an APP1 "Exif" segment (starting with "Exif\0\0"), or 1
// when it has none or cannot be read. Either byte order; the tag stored as a SHORT or a
// LONG. Never reads outside [data, data + size).
int ExifOrientation(const std::uint8_t* data, std::size_t size);

// Whether orientation `o` swaps width and height (5 to 8).
inline bool SwapsSides(int o) { return o >= 5 && o <= 8; }

// The picture as it is to be shown, for orientation `o` of its stored pixels.
Picture ApplyOrientation(Picture stored, int o);

}  // namespace picresize::imaging
