// libFuzzer target for the JPEG segment walker: any bytes as the head of a JPEG file. The
// walk must stay inside the bytes, tell segments in order and within them, and be settled
// only where more bytes would not change it: a head that settles walks the same as the
// whole, and a walk through the file source over the same bytes agrees with the one in
// memory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/format/byte_source.h"
#include "imaging/format/jpeg/jpeg_scans.h"
#include "imaging/format/jpeg/jpeg_segments.h"

namespace {

using namespace picresize::imaging;

struct Walked {
  std::vector<jpeg::Segment> segments;
  jpeg::SegmentsEnd end;
  bool settled;
};

Walked WalkOf(ByteSource& bytes) {
  jpeg::JpegSegments walk(bytes);
  Walked w{};
  std::uint64_t last = 0;
  while (const std::optional<jpeg::Segment> s = walk.Next()) {
    if (s->at < last || s->payloadAt != s->at + 4 || !bytes.Has(s->payloadAt, s->payloadSize)) __builtin_trap();
    last = s->end();
    w.segments.push_back(*s);
  }
  w.end = walk.end();
  w.settled = walk.settled();
  if (w.end == jpeg::SegmentsEnd::kWalking) __builtin_trap();
  if (w.end == jpeg::SegmentsEnd::kScan && (w.segments.empty() || w.segments.back().marker != jpeg::kSos)) __builtin_trap();
  return w;
}

bool Same(const Walked& a, const Walked& b) {
  if (a.end != b.end || a.segments.size() != b.segments.size()) return false;
  for (std::size_t i = 0; i < a.segments.size(); ++i) {
    if (a.segments[i].at != b.segments[i].at || a.segments[i].payloadSize != b.segments[i].payloadSize ||
        a.segments[i].marker != b.segments[i].marker) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SpanSource whole(data, size);
  const Walked all = WalkOf(whole);
  // Heads cut where a walk turns: around each segment's marker, length and end, and every
  // one of the first bytes. One that settles must walk as the whole does.
  std::vector<std::uint64_t> cuts;
  for (std::uint64_t c = 0; c < 40 && c < size; ++c) cuts.push_back(c);
  for (const jpeg::Segment& s : all.segments) {
    for (const std::uint64_t c : {s.at, s.at + 1, s.at + 2, s.payloadAt - 1, s.payloadAt, s.end() - 1, s.end(), s.end() + 1}) {
      if (c < size) cuts.push_back(c);
    }
  }
  for (const std::uint64_t cut : cuts) {
    SpanSource head(data, static_cast<std::size_t>(cut));
    const Walked part = WalkOf(head);
    if (part.settled && !Same(part, all)) __builtin_trap();
  }
  PrefixSource prefix(whole, size);
  if (!Same(WalkOf(prefix), all)) __builtin_trap();
  // The scans in order, apart and within the bytes; a regular walk ended at an EOI after them.
  const jpeg::JpegScanScript script = jpeg::WalkJpegScans({data, size}, 64);
  std::uint64_t after = 0;
  for (const jpeg::JpegScan& scan : script.scans) {
    if (scan.at < after || scan.end < scan.at || scan.end > size || scan.componentCount < 1 || scan.se > 63) __builtin_trap();
    after = scan.end;
  }
  if (script.regular && (script.scans.empty() || after + 2 > size)) __builtin_trap();
  return 0;
}
