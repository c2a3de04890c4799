// DecodeGif: a GIF's first frame on its logical screen, through giflib, a row at a time.
//
// What is shown is what the toolkit's reader showed: the canvas is the logical screen (a
// side of 0 takes the frame's extent); the frame's pixels are looked up in its own colour
// table or else the global one, an index past the table's end, or the frame's transparent
// index, showing white (transparency flattened onto white). Outside the frame the canvas is
// white when the frame has a transparent index, else the background colour (looked up as a
// frame pixel is); pixels of the frame that the data never reaches are black, or white
// with a transparent index. A file without any colour table shows black. Later frames are
// never decoded; a first frame of no pixels is no picture. Data that ends with its end code
// before the frame is full is what its pixels are. A file that ends inside the frame's data
// ends early; data that is there but whose blocks end before its end code, or that is
// damaged, is bad data. Either fails, unless LoadOptions::failOnWarning is false: the frame
// then shows as far as it decoded, and Picture::warning says so. The header's sizes (screen and
// frame) are checked against the limits before anything is allocated; a stop fails with
// number 18, read every few rows and every few thousand extension blocks. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/picture.h"
#include "imaging/picture_io.h"
#include "platform/result.h"

namespace picresize::imaging {

Result<Picture> DecodeGif(const std::uint8_t* data, std::size_t size, const LoadOptions& options = {});

}  // namespace picresize::imaging
