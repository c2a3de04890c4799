// XMP for an output picture: the source's XMP packet made to agree with the resized,
// upright output and with what EXIF keeps. Format-neutral: a packet in, a packet out,
// whatever segment, chunk or box carried it.
//
// The packet is walked as XML (elements, attributes, namespace declarations in scope) and
// edited in place, never written anew, so that everything this does not know stays as it
// was: the orientation (tiff:Orientation) becomes 1, the dimensions (tiff:ImageWidth/
// ImageLength, exif:PixelXDimension/PixelYDimension) the output's, under whatever prefix
// the packet binds to those namespaces, the default namespace included, as attributes or as
// elements. A property that is absent is not added.
//
// Without the location, every property in any namespace that names a position or a place
// goes with all it holds (IsLocationProperty): exif:GPS…, drone-dji:GpsLatitude,
// photoshop:City, Iptc4xmpExt:LocationCreated and the like, and every property of a phone's
// cell (Sony Ericsson's cell namespace: its tower, area and country). A packet that is not
// well-formed XML (or declares a DTD) cannot be checked and is not rewritten at all.
// Plain functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace picresize::imaging {

struct XmpRewrite {
  int width = 0;
  int height = 0;
  bool keepLocation = true;
};

// The rewritten packet, or empty when it is no well-formed XML.
std::optional<std::string> RewriteXmp(std::string_view packet, const XmpRewrite& to);

// Whether a property's local name (its name after the prefix) names a position or a place,
// in any namespace: it holds GPS, Latitude, Longitude, Altitude, Location, Geo, Country or
// Locality, or it is City, State, ProvinceState, WorldRegion, Coverage, County,
// Municipality, Continent, Island or WaterBody; letter case ignored.
bool IsLocationProperty(std::string_view localName);

}  // namespace picresize::imaging
