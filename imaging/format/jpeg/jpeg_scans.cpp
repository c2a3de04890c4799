/*
 * Lists a JPEG's scans by alternating two calls on one walker: Next() gives segments up to a scan
 * header, then PassScanData() steps over the coded bytes so that Next() can go on. Each early
 * return hands back the scans gathered so far with regular still false. Scans are recorded in file
 * order.
 */
#include "imaging/format/jpeg/jpeg_scans.h"

#include <optional>

#include "imaging/format/byte_source.h"
#include "imaging/format/jpeg/jpeg_segments.h"

namespace picresize::imaging::jpeg {

namespace {

constexpr std::uint8_t kDri = 0xDD;

// The scan header's fields; false when they are not what a scan header holds.
bool ReadScanHeader(std::span<const std::uint8_t> payload, JpegScan& scan) {
  if (payload.empty()) return false;
  const int n = payload[0];
  // The size must fit the count, 6 bytes for one component and 10 for three, which keeps the reads
  // below in bounds.
  if (n < 1 || n > 4 || payload.size() != static_cast<std::size_t>(4 + 2 * n)) return false;
  scan.componentCount = n;
  for (int i = 0; i < n; ++i) scan.components[static_cast<std::size_t>(i)] = payload[static_cast<std::size_t>(1 + 2 * i)];
  const std::size_t p = static_cast<std::size_t>(1 + 2 * n);
  scan.ss = payload[p];
  scan.se = payload[p + 1];
  // A byte of 0x21 gives ah 2 and al 1.
  scan.ah = payload[p + 2] >> 4;
  scan.al = payload[p + 2] & 0x0F;
  return scan.ss <= scan.se && scan.se < 64;
}

}  // namespace

JpegScanScript WalkJpegScans(std::span<const std::uint8_t> jpeg, std::size_t maxScans) {
  JpegScanScript script;
  SpanSource bytes(jpeg);
  JpegSegments walk(bytes);
  std::uint32_t interval = 0;
  while (const std::optional<Segment> s = walk.Next()) {
    const std::span<const std::uint8_t> payload = jpeg.subspan(s->payloadAt, s->payloadSize);
    if (s->marker == kDri) {
      if (payload.size() != 2) return script;
      // Carries over to later scans until another DRI; bytes 0x01 0x40 give 320.
      interval = std::uint32_t{payload[0]} << 8 | payload[1];
    } else if (IsFrameHeader(s->marker) && !script.scans.empty()) {
      return script;  // a second frame: not one picture's scans
    } else if (s->marker == kSos) {
      // Exactly maxScans scans followed by EOI can still be regular.
      if (script.scans.size() == maxScans) return script;
      JpegScan scan;
      scan.at = s->at;
      scan.restartInterval = interval;
      if (!ReadScanHeader(payload, scan)) return script;
      const std::optional<ScanData> data = walk.PassScanData();
      if (!data || !data->restartsInOrder) return script;
      scan.end = data->end;
      scan.restarts = data->restarts;
      script.scans.push_back(scan);
    }
  }
  // EOI before any scan also ends the walk with kEndOfImage, hence the second test.
  script.regular = walk.end() == SegmentsEnd::kEndOfImage && !script.scans.empty();
  return script;
}

}  // namespace picresize::imaging::jpeg
