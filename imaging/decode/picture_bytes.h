// The loaders over a file's content already in memory: what LoadPicture and LoadStretched
// do after reading the file, and what the fuzzer drives. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/picture.h"
#include "imaging/picture_io.h"
#include "platform/result.h"

namespace picresize::imaging {

// The picture in `data`, recognised by its first bytes, orientation applied.
Result<Picture> DecodePicture(const std::uint8_t* data, std::size_t size, const LoadOptions& options = {});

// The same stretched to width × height, JPEG on the fast path.
Result<Picture> DecodeStretched(const std::uint8_t* data, std::size_t size, int width, int height,
                                const LoadOptions& options = {});

}  // namespace picresize::imaging
