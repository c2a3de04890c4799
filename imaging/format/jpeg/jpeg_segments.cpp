#include "imaging/format/jpeg/jpeg_segments.h"

#include <cstring>
#include <algorithm>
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

std::optional<ScanData> JpegSegments::PassScanData() {
  if (end_ != SegmentsEnd::kScan) return std::nullopt;
  ScanData scan;
  // Read a chunk at a time, whatever the source: a byte at a time would cost as much as a
  // decode's worth of calls on a large file. A marker is 0xFF followed by a byte that is
  // neither 0x00 (a stuffed 0xFF of data) nor RSTn; 0xFF fill bytes may come before it.
  std::array<std::uint8_t, 64 * 1024> chunk{};
  std::uint64_t at = at_;
  for (;;) {
    const std::uint64_t left = bytes_.size() - std::min(at, bytes_.size());
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
    // One byte past each 0xFF is needed to tell it: a chunk that ends in 0xFF is read again
    // from there.
    if (n < 2 || !bytes_.Read(at, n, chunk.data())) {
      end_ = SegmentsEnd::kCut;
      return std::nullopt;
    }
    std::size_t i = 0;
    while (i + 1 < n) {
      const void* ff = std::memchr(chunk.data() + i, 0xFF, n - 1 - i);
      if (ff == nullptr) {
        i = n - 1;
        break;
      }
      i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - chunk.data());
      const std::uint8_t next = chunk[i + 1];
      if (next == 0x00) {
        i += 2;
      } else if (next >= 0xD0 && next <= 0xD7) {
        scan.restartsInOrder = scan.restartsInOrder && next - 0xD0 == static_cast<int>(scan.restarts % 8);
        ++scan.restarts;
        i += 2;
      } else {
        scan.end = at + i;
        at_ = scan.end;
        end_ = SegmentsEnd::kWalking;
        return scan;
      }
    }
    at += i;
  }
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
