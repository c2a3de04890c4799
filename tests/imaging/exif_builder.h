// ExifBuilder: EXIF blocks (TIFF structures) laid out as cameras write them, for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace picresize::testing {

// Builds a TIFF structure as cameras write it: IFD0 (orientation, an Exif IFD, a GPS IFD),
// the Exif IFD (pixel dimensions as SHORTs, a maker note out of line), the GPS IFD (a
// latitude out of line), and IFD1 with a JPEG thumbnail at the end.
class ExifBuilder {
 public:
  explicit ExifBuilder(bool little) : little_(little) {}

  std::vector<std::uint8_t> Build(bool withGps = true, bool withThumbnail = true) {
    b_.assign(8, 0);
    b_[0] = b_[1] = little_ ? 'I' : 'M';
    Put16(2, 42);
    Put32(4, 8);
    // IFD0 at 8: orientation, make (ASCII out of line), Exif pointer, GPS pointer.
    const std::size_t n0 = withGps ? 4 : 3;
    const std::size_t ifd0 = 8, ifd0End = ifd0 + 2 + 12 * n0 + 4;
    const std::size_t make = ifd0End;                 // "CameraMaker\0", 12 bytes
    const std::size_t exif = make + 12;               // Exif IFD: 3 entries
    const std::size_t exifEnd = exif + 2 + 12 * 3 + 4;
    const std::size_t maker = exifEnd;                // maker note, 16 bytes
    const std::size_t gps = maker + 16;               // GPS IFD: 2 entries
    const std::size_t gpsEnd = gps + 2 + 12 * 2 + 4;
    const std::size_t latitude = gpsEnd;              // 3 RATIONALs, 24 bytes
    const std::size_t ifd1 = withGps ? latitude + 24 : gps;
    const std::size_t ifd1End = ifd1 + 2 + 12 * 2 + 4;
    const std::size_t thumb = ifd1End;
    b_.resize(withThumbnail ? thumb + kThumbnail : ifd1);

    Ifd(ifd0, n0, withThumbnail ? ifd1 : 0);
    Entry(ifd0, 0, 0x0112, 3, 1, 6);  // orientation 6
    Entry(ifd0, 1, 0x010F, 2, 12, static_cast<std::uint32_t>(make));
    std::memcpy(b_.data() + make, "CameraMaker", 12);
    Entry(ifd0, 2, 0x8769, 4, 1, static_cast<std::uint32_t>(exif));
    if (withGps) Entry(ifd0, 3, 0x8825, 4, 1, static_cast<std::uint32_t>(gps));

    Ifd(exif, 3, 0);
    Entry(exif, 0, 0xA002, 3, 1, 4000);
    Entry(exif, 1, 0xA003, 3, 1, 3000);
    Entry(exif, 2, 0x927C, 7, 16, static_cast<std::uint32_t>(maker));
    for (std::size_t i = 0; i < 16; ++i) b_[maker + i] = static_cast<std::uint8_t>(0xA0 + i);

    if (withGps) {
      Ifd(gps, 2, 0);
      Entry(gps, 0, 0x0001, 2, 2, 'N');  // "N\0" inline
      Entry(gps, 1, 0x0002, 5, 3, static_cast<std::uint32_t>(latitude));
      for (std::size_t i = 0; i < 24; ++i) b_[latitude + i] = 0x47;  // 'G': easy to find
    }
    if (withThumbnail) {
      Ifd(ifd1, 2, 0);
      Entry(ifd1, 0, 0x0201, 4, 1, static_cast<std::uint32_t>(thumb));
      Entry(ifd1, 1, 0x0202, 4, 1, kThumbnail);
      for (std::size_t i = 0; i < kThumbnail; ++i) b_[thumb + i] = 0x54;  // 'T'
    }
    makerAt = maker;
    return b_;
  }

  static constexpr std::uint32_t kThumbnail = 64;
  std::size_t makerAt = 0;

 private:
  void Put16(std::size_t o, std::uint32_t v) {
    b_[o + (little_ ? 0 : 1)] = static_cast<std::uint8_t>(v);
    b_[o + (little_ ? 1 : 0)] = static_cast<std::uint8_t>(v >> 8);
  }
  void Put32(std::size_t o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b_[o + static_cast<std::size_t>(little_ ? i : 3 - i)] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void Ifd(std::size_t at, std::size_t n, std::size_t next) {
    Put16(at, static_cast<std::uint32_t>(n));
    Put32(at + 2 + 12 * n, static_cast<std::uint32_t>(next));
  }
  void Entry(std::size_t ifd, std::size_t i, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
             std::uint32_t value) {
    const std::size_t e = ifd + 2 + 12 * i;
    Put16(e, tag);
    Put16(e + 2, type);
    Put32(e + 4, count);
    if (type == 3 && count == 1) {
      Put32(e + 8, 0);
      Put16(e + 8, value);
    } else if (type == 2 && count <= 4) {
      Put32(e + 8, 0);
      b_[e + 8] = static_cast<std::uint8_t>(value);
    } else {
      Put32(e + 8, value);
    }
  }

  bool little_;
  std::vector<std::uint8_t> b_;
};

}  // namespace picresize::testing
