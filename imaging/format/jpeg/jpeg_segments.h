// The one walker of a JPEG file's marker segments, from SOI to the first scan header: what
// tells the memory estimate that the head read so far holds the whole header, what the
// metadata kept on request and the orientation are read from, and what the whole-output
// check of a saved .jpg follows. libjpeg walks the same segments when it decodes; this
// walker ends where libjpeg would fail or stop (a second SOI, EOI before any scan, bytes that
// are no marker), so that what one accepts the others do too.
//
// Each segment is told with its marker's offset and its payload's offset and size; fill
// bytes (0xFF before a marker) are skipped; TEM and RSTn have no length. Every length is
// checked against the bytes before it is followed. Past a scan header the walk may go on
// through the scan's entropy-coded data (PassScanData) to the segments and scans after it,
// up to EOI: what finds a progressive file's scans without decoding them (jpeg_scans.h).
// Not thread-safe: one walk at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "imaging/format/byte_source.h"

namespace picresize::imaging::jpeg {

inline constexpr std::uint8_t kSoi = 0xD8;
inline constexpr std::uint8_t kEoi = 0xD9;
inline constexpr std::uint8_t kSos = 0xDA;
inline constexpr std::uint8_t kApp1 = 0xE1;
inline constexpr std::uint8_t kApp2 = 0xE2;
inline constexpr std::uint8_t kApp13 = 0xED;

// The signatures at the start of the APPn payloads that the metadata readers look for.
inline constexpr std::string_view kExifSignature{"Exif\0\0", 6};
inline constexpr std::string_view kXmpSignature{"http://ns.adobe.com/xap/1.0/\0", 29};
inline constexpr std::string_view kExtendedXmpSignature{"http://ns.adobe.com/xmp/extension/\0", 35};
inline constexpr std::string_view kIptcSignature{"Photoshop 3.0\0", 14};

// A segment's payload at most: its 16-bit length counts itself.
inline constexpr std::size_t kMaxPayload = 0xFFFF - 2;

// SOF0 to SOF15 without DHT (C4), JPG (C8) and DAC (CC), which share the range.
bool IsFrameHeader(std::uint8_t marker);

// A scan's entropy-coded data, walked by its markers.
struct ScanData {
  std::uint64_t end = 0;        // the first byte of the marker that ends it (or of its fill bytes)
  std::uint32_t restarts = 0;   // RSTn markers within it
  bool restartsInOrder = true;  // each RSTn the one after the last, from RST0
};

struct Segment {
  std::uint8_t marker = 0;
  std::uint64_t at = 0;           // the marker's 0xFF
  std::uint64_t payloadAt = 0;    // past the length field
  std::uint32_t payloadSize = 0;  // the length field less its own two bytes
  std::uint64_t end() const { return payloadAt + payloadSize; }
};

// How a walk ended.
enum class SegmentsEnd : std::uint8_t {
  kWalking,     // not yet
  kScan,        // at the first scan header, which lies whole within the bytes (the last segment)
  kEndOfImage,  // EOI before any scan
  kNotJpeg,     // no SOI at the start
  kNotMarker,   // a byte that is no marker where one belongs
  kSecondSoi,   // SOI again before any scan
  kBadLength,   // a length field below 2
  kCut,         // the bytes end inside a marker or a segment: a longer head may read on
};

class JpegSegments {
 public:
  explicit JpegSegments(ByteSource& bytes) : bytes_(bytes) {}

  // The next segment with a length (SOS the last of them), or empty once the walk has
  // ended (end() tells how).
  std::optional<Segment> Next();

  // Walks what is left; how it ended.
  SegmentsEnd Finish();

  SegmentsEnd end() const { return end_; }
  // Whether the walk has ended on something that more bytes would not change.
  bool settled() const { return end_ != SegmentsEnd::kWalking && end_ != SegmentsEnd::kCut; }

  // A segment's payload when it begins with `signature` (and the bytes can be read).
  bool Begins(const Segment& s, std::string_view signature);

  // Right after Next() gave a scan header: walks that scan's entropy-coded data to the marker
  // that ends it, and lets Next() go on from there. Empty when the bytes end first (end() is
  // then kCut) or no scan header came last.
  std::optional<ScanData> PassScanData();

 private:
  std::optional<Segment> Stop(SegmentsEnd e) {
    end_ = e;
    return std::nullopt;
  }

  ByteSource& bytes_;
  std::uint64_t at_ = 0;
  bool started_ = false;
  SegmentsEnd end_ = SegmentsEnd::kWalking;
};

// The payload of the first APP1 "Exif" segment of a JPEG in memory, signature and all (as
// ExifOrientation reads it); empty when it has none before its first scan.
std::span<const std::uint8_t> FirstExifPayload(std::span<const std::uint8_t> jpeg);

}  // namespace picresize::imaging::jpeg
