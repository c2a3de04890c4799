// libheif's errors as our failures, by their codes (libheif's own texts are English), and
// the name a HEIF file goes by in them. Plain functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/failure.h"

struct heif_error;

namespace picresize::imaging {

// "AVIF" for a file whose brand is AVIF's, "HEIF" otherwise.
std::string HeifFormatName(const std::uint8_t* data, std::size_t size);

Failure HeifFailure(const heif_error& error, const std::string& format);

}  // namespace picresize::imaging
