// TiffWriter: a TIFF structure laid out by hand, each IFD and value at the offset a test
// chooses, for the layouts that cameras write and ExifBuilder does not (maker notes that
// point past their length, GPS IFDs in odd places).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace picresize::testing {

struct TiffField {
  std::uint16_t tag, type;
  std::uint32_t count, value;  // the value itself when it fits, else its offset
};

class TiffWriter {
 public:
  TiffWriter(bool little, std::size_t size) : little_(little), b(size, 0) {
    b[0] = b[1] = little ? 'I' : 'M';
    Put16(2, 42);
    Put32(4, 8);
  }
  void Put16(std::size_t o, std::uint32_t v) {
    b[o + (little_ ? 0 : 1)] = static_cast<std::uint8_t>(v);
    b[o + (little_ ? 1 : 0)] = static_cast<std::uint8_t>(v >> 8);
  }
  void Put32(std::size_t o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[o + static_cast<std::size_t>(little_ ? i : 3 - i)] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void Bytes(std::size_t o, const std::string& s) { std::memcpy(b.data() + o, s.data(), s.size()); }
  void Fill(std::size_t o, std::size_t n, std::uint8_t v) { std::memset(b.data() + o, v, n); }
  // An IFD at `at`; where it ends.
  std::size_t Ifd(std::size_t at, const std::vector<TiffField>& fields, std::uint32_t next = 0) {
    Put16(at, static_cast<std::uint32_t>(fields.size()));
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::size_t e = at + 2 + 12 * i;
      const TiffField& f = fields[i];
      Put16(e, f.tag);
      Put16(e + 2, f.type);
      Put32(e + 4, f.count);
      if (f.type == 3 && f.count == 1) Put16(e + 8, f.value);
      else Put32(e + 8, f.value);
    }
    const std::size_t end = at + 2 + 12 * fields.size();
    Put32(end, next);
    return end + 4;
  }

  bool little_;
  std::vector<std::uint8_t> b;
};

}  // namespace picresize::testing
