// Photoshop image resources for an output picture (what a JPEG carries in its APP13
// "Photoshop 3.0" segments, a TIFF in its tag 34377): the source's resources made to agree
// with the resized, upright output. Format-neutral: the resource blocks in, the resource
// blocks out.
//
// Each block ("8BIM", its id, its name, its data) is walked and copied as it stands but for:
// the EXIF it may hold (0x0422, 0x0423) and its XMP (0x0424), rewritten as the segments of
// their own are (RewriteExif, RewriteXmp; left out when they cannot be); its thumbnails
// (0x0409, 0x040C: the source picture, not the output), left out; and, without the
// location, the place datasets of its IPTC record (0x0404: 2:26 location code, 2:27
// location name, 2:90 city, 2:92 sub-location, 2:95 province or state, 2:100 country code,
// 2:101 country), taken out, with the digest of the record (0x0425) that no longer agrees.
// Plain functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/failure_words.h"

namespace picresize::imaging {

struct PhotoshopRewrite {
  int width = 0;  // the output's pixels
  int height = 0;
  bool keepLocation = true;
};

struct PhotoshopResources {
  std::vector<std::uint8_t> bytes;   // the blocks kept; empty when none is left
  std::vector<FailureKind> leftOut;  // what could not be kept: kExifNotKept, kXmpNotKept, kIptcNotKept
};

// The blocks rewritten, or empty when they are not a run of whole resource blocks: then
// nothing of them can be checked.
std::optional<PhotoshopResources> RewritePhotoshopResources(std::span<const std::uint8_t> blocks, const PhotoshopRewrite& to);

// The IPTC record (its datasets) without the place datasets, or empty when it is not a run
// of whole datasets (zero bytes may pad its end).
std::optional<std::vector<std::uint8_t>> IptcWithoutLocation(std::span<const std::uint8_t> record, bool& changed);

}  // namespace picresize::imaging
