// DecodePng: a PNG through libspng, a row at a time.
//
// The header's size is checked against the limits before anything is allocated, and
// libspng's own limits bound the side and the metadata chunks it keeps. Every colour type
// and bit depth comes out as 8-bit R, G, B: 16-bit samples to the nearest 8-bit value,
// transparency (alpha or tRNS) flattened onto white; gamma and colour chunks leave the
// samples as they are. The iCCP profile travels with the picture; an eXIf chunk is not
// read (pictures are shown as stored, as the toolkit showed them). A file cut short or
// damaged fails whatever LoadOptions::failOnWarning says (no PNG reader shows half a PNG);
// a damaged ancillary chunk is dropped. A stop fails with number 18, read every few rows.
// Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/picture.h"
#include "imaging/picture_io.h"
#include "platform/result.h"

namespace picresize::imaging {

Result<Picture> DecodePng(const std::uint8_t* data, std::size_t size, const LoadOptions& options = {});

}  // namespace picresize::imaging
