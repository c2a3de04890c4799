// XMP for an output picture: the source's XMP packet made to agree with the resized,
// upright output and with what EXIF keeps.
//
// The packet is edited as text, never parsed and written anew, so that everything this does
// not know stays as it was: the orientation (tiff:Orientation) becomes 1, the dimensions
// (tiff:ImageWidth/ImageLength, exif:PixelXDimension/PixelYDimension) the output's, and on
// request the location (every exif:GPS… property) goes. The properties are found under the
// prefixes that the packet binds to the TIFF and EXIF namespaces, written as attributes
// (tiff:Orientation="6") or as elements (<tiff:Orientation>6</tiff:Orientation>). A
// property that is absent is not added. Plain function; any thread.
#pragma once

#include <string>
#include <string_view>

namespace picresize::imaging {

struct XmpRewrite {
  int width = 0;
  int height = 0;
  bool keepLocation = true;
};

std::string RewriteXmp(std::string_view packet, const XmpRewrite& to);

}  // namespace picresize::imaging
