// EXIF for an output picture: the source's EXIF (its TIFF structure: the payload of a JPEG's
// APP1 "Exif" segment after "Exif\0\0", a PNG's eXIf chunk, Photoshop's resource 0x0422)
// made true of the resized, upright output. Format-neutral: bytes in, bytes out.
//
// The structure is patched where it stands, never laid out anew, so that offsets into it
// stay right, a maker note's own among them (maker notes are opaque and often point into
// the block by absolute offsets, even past their declared length): the orientation becomes
// 1, the pixel dimensions the output's, and the thumbnail (IFD1 and the data it points to)
// goes: its pointer taken out, its bytes zeroed, and cut off the end of the block only where
// nothing but the thumbnail lies from there on, so that every byte a kept value, a maker
// note or its sub-IFDs can reach stays. A thumbnail that a maker note seems to share is
// left in place (only its pointer goes). XMP (0x02BC), IPTC (0x83BB) and Photoshop's
// resources (0x8649) inside IFD0 are rewritten where they stand as their own segments are.
//
// Without the location, every GPS pointer (0x8825) of every IFD walked goes, and each GPS
// IFD it points to is zeroed with its values, wherever they lie, inside the maker note too;
// a pointer to nothing (0, outside the block) just goes. When the location cannot be taken
// out for sure (a GPS IFD that shares bytes with what is kept, or runs past the block) the
// whole block is refused. Every offset and count is checked against the block before it is
// followed (through the one IFD walker); an IFD is read once. Plain functions; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/result.h"

namespace picresize::imaging {

struct ExifRewrite {
  int width = 0;             // the output's pixels
  int height = 0;
  bool keepLocation = true;  // false: every GPS IFD goes
};

// The rewritten TIFF structure, or a failure (kExifUnreadable, a short English detail for
// the log: the caller words it for the user) when the structure cannot be trusted: a bad
// header, an IFD0 or an IFD it must change that lies outside the block or loops, a location
// it cannot take out for sure. What was left out of it (XMP, IPTC inside IFD0 that could
// not be read) is added to `leftOut` when given.
Result<std::vector<std::uint8_t>> RewriteExif(std::span<const std::uint8_t> tiff, const ExifRewrite& to,
                                              std::vector<FailureKind>* leftOut = nullptr);

}  // namespace picresize::imaging
