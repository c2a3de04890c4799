// WriteFileAtomically: puts bytes at a path so that the path holds either its earlier file
// or the complete new one, never a part.
//
// The bytes go to a new temporary file (created exclusively, with a unique name) in the
// destination's own folder, which is then renamed over the path. On any failure (missing
// folder, no right to write, read-only file system, disk full on write or close) the
// temporary file is removed, the earlier file is untouched and the failure is returned.
// Any thread; two writers of different paths never meet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"

namespace picresize::imaging {

Status WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace picresize::imaging
