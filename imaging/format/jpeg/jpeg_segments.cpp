#include "imaging/format/jpeg/jpeg_segments.h"

#include <cstring>
#include <array>

namespace picresize::imaging::jpeg {

bool IsFrameHeader(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

std::optional<Segment> JpegSegments::Next() {
  if (end_ != SegmentsEnd::kWalking) return std::nullopt;
  if (!started_) {
    const auto soi = bytes_.Be16(0);
    if (!soi) return Stop(bytes_.size() < 2 ? SegmentsEnd::kCut : SegmentsEnd::kNotJpeg);
    if (*soi != 0xFFD8u) return Stop(SegmentsEnd::kNotJpeg);
    started_ = true;
    at_ = 2;
  }
  for (;;) {
    const auto first = bytes_.U8(at_);
    if (!first) return Stop(SegmentsEnd::kCut);
    if (*first != 0xFF) return Stop(SegmentsEnd::kNotMarker);
    std::optional<std::uint32_t> m = bytes_.U8(at_ + 1);
    while (m == 0xFFu) {  // fill bytes
      ++at_;
      m = bytes_.U8(at_ + 1);
    }
    if (!m) return Stop(SegmentsEnd::kCut);
    const std::uint8_t marker = static_cast<std::uint8_t>(*m);
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // TEM and RSTn: no length
      at_ += 2;
      continue;
    }
    if (marker == kSoi) return Stop(SegmentsEnd::kSecondSoi);
    if (marker == kEoi) return Stop(SegmentsEnd::kEndOfImage);
    const auto length = bytes_.Be16(at_ + 2);
    if (!length) return Stop(SegmentsEnd::kCut);
    if (*length < 2) return Stop(SegmentsEnd::kBadLength);
    Segment s{marker, at_, at_ + 4, *length - 2};
    if (!bytes_.Has(s.payloadAt, s.payloadSize)) return Stop(SegmentsEnd::kCut);
    at_ = s.end();
    if (marker == kSos) end_ = SegmentsEnd::kScan;
    return s;
  }
}

SegmentsEnd JpegSegments::Finish() {
  while (Next()) {
  }
  return end_;
}

bool JpegSegments::Begins(const Segment& s, std::string_view signature) {
  std::array<std::uint8_t, 64> head{};
  if (s.payloadSize < signature.size() || signature.size() > head.size()) return false;
  return bytes_.Read(s.payloadAt, signature.size(), head.data()) &&
         std::memcmp(head.data(), signature.data(), signature.size()) == 0;
}

std::span<const std::uint8_t> FirstExifPayload(std::span<const std::uint8_t> jpeg) {
  SpanSource bytes(jpeg);
  JpegSegments walk(bytes);
  while (const std::optional<Segment> s = walk.Next()) {
    if (s->marker == kApp1 && walk.Begins(*s, kExifSignature)) return jpeg.subspan(s->payloadAt, s->payloadSize);
  }
  return {};
}

}  // namespace picresize::imaging::jpeg
