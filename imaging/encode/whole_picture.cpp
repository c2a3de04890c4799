#include "imaging/encode/whole_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "imaging/unique_fd.h"

namespace picresize::imaging {
namespace {

using U64 = std::uint64_t;

// The bytes of a file read where the checks ask, through a window so that walking a chain of
// small headers costs one read per window, not one per header.
class Bytes {
 public:
  using Fetch = std::function<bool(U64 at, std::uint8_t* out, std::size_t n)>;
  Bytes(U64 size, Fetch fetch) : size_(size), fetch_(std::move(fetch)) {}

  U64 size() const { return size_; }

  // `n` bytes from `at`; false when they are not all within the file or cannot be read.
  bool Read(U64 at, std::size_t n, std::uint8_t* out) {
    if (at > size_ || n > size_ - at) return false;
    if (at < windowAt_ || at + n > windowAt_ + window_.size()) {
      if (n > kWindow) return fetch_(at, out, n);
      window_.resize(static_cast<std::size_t>(std::min<U64>(kWindow, size_ - at)));
      windowAt_ = at;
      if (!fetch_(at, window_.data(), window_.size())) {
        window_.clear();
        return false;
      }
    }
    std::memcpy(out, window_.data() + (at - windowAt_), n);
    return true;
  }

  std::optional<std::uint32_t> Byte(U64 at) { return Number(at, 1, true); }
  std::optional<std::uint32_t> Be16(U64 at) { return Number(at, 2, true); }
  std::optional<std::uint32_t> Be32(U64 at) { return Number(at, 4, true); }
  std::optional<std::uint32_t> U16(U64 at, bool bigEndian) { return Number(at, 2, bigEndian); }
  std::optional<std::uint32_t> U32(U64 at, bool bigEndian) { return Number(at, 4, bigEndian); }

 private:
  static constexpr std::size_t kWindow = 64 * 1024;

  std::optional<std::uint32_t> Number(U64 at, std::size_t n, bool bigEndian) {
    std::array<std::uint8_t, 4> b{};
    if (!Read(at, n, b.data())) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint32_t{b[bigEndian ? i : n - 1 - i]} << (8 * (n - 1 - i));
    return v;
  }

  const U64 size_;
  Fetch fetch_;
  std::vector<std::uint8_t> window_;
  U64 windowAt_ = 0;
};

std::optional<PixelSize> Sized(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return std::nullopt;
  return PixelSize{static_cast<int>(width), static_cast<int>(height)};
}

bool IsFrameHeader(std::uint32_t m) {
  // SOF0 to SOF15, without DHT (C4), JPG (C8) and DAC (CC), which share the range.
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

std::optional<PixelSize> WholeJpeg(Bytes& b) {
  const U64 n = b.size();
  if (n < 4 || b.Be16(0) != 0xFFD8u || b.Be16(n - 2) != 0xFFD9u) return std::nullopt;
  // The segments up to the first scan: the frame header among them, and each within the file
  // before its last two bytes, so that a file cut inside its tables cannot pass for whole on
  // bytes that read FF D9 by chance.
  std::optional<PixelSize> frame;
  U64 at = 2;
  for (;;) {
    if (b.Byte(at) != 0xFFu) return std::nullopt;
    while (b.Byte(at + 1) == 0xFFu) ++at;  // fill bytes
    const std::optional<std::uint32_t> m = b.Byte(at + 1);
    if (!m) return std::nullopt;
    at += 2;
    if (*m == 0x01 || (*m >= 0xD0 && *m <= 0xD7)) continue;  // markers without a length
    // A second SOI or the end before any scan: not a picture the batch wrote.
    if (*m == 0xD8 || *m == 0xD9) return std::nullopt;
    const std::optional<std::uint32_t> length = b.Be16(at);
    if (!length || *length < 2 || at + *length > n - 2) return std::nullopt;
    if (*m == 0xDA) return frame;
    if (IsFrameHeader(*m)) {
      const auto height = b.Be16(at + 3);
      const auto width = b.Be16(at + 5);
      if (frame || *length < 8 || !height || !width) return std::nullopt;
      frame = Sized(*width, *height);
      if (!frame) return std::nullopt;
    }
    at += *length;
  }
}

bool IsLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::optional<PixelSize> WholePng(Bytes& b) {
  static constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  static constexpr std::array<std::uint8_t, 8> kIendTail = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  std::array<std::uint8_t, 8> head{};
  if (!b.Read(0, head.size(), head.data()) || head != kSignature) return std::nullopt;
  std::array<std::uint8_t, 4> type{};
  if (b.Be32(8) != 13u || !b.Read(12, 4, type.data()) || std::memcmp(type.data(), "IHDR", 4) != 0) return std::nullopt;
  const auto width = b.Be32(16);
  const auto height = b.Be32(20);
  if (!width || !height) return std::nullopt;
  U64 at = 8;
  for (;;) {
    const std::optional<std::uint32_t> length = b.Be32(at);
    if (!length || *length > 0x7FFFFFFFu || !b.Read(at + 4, 4, type.data())) return std::nullopt;
    if (!std::all_of(type.begin(), type.end(), IsLetter)) return std::nullopt;
    const U64 end = at + 12 + *length;
    if (end > b.size()) return std::nullopt;
    if (std::memcmp(type.data(), "IEND", 4) == 0) {
      std::array<std::uint8_t, 8> tail{};
      if (*length != 0 || end != b.size() || !b.Read(at + 4, 8, tail.data()) || tail != kIendTail) return std::nullopt;
      return Sized(*width, *height);
    }
    at = end;
  }
}

// Past the data sub-blocks at `at` (each a length byte and that many bytes, a 0 ending
// them), or empty when they run past the end.
std::optional<U64> SkipSubBlocks(Bytes& b, U64 at) {
  for (;;) {
    const std::optional<std::uint32_t> length = b.Byte(at);
    if (!length) return std::nullopt;
    at += 1 + *length;
    if (*length == 0) return at;
  }
}

// A GIF's blocks are walked to its trailer: a cut file may end in 0x3B by chance, inside its
// image data.
std::optional<PixelSize> WholeGif(Bytes& b) {
  std::array<std::uint8_t, 6> head{};
  if (!b.Read(0, head.size(), head.data())) return std::nullopt;
  if (std::memcmp(head.data(), "GIF87a", 6) != 0 && std::memcmp(head.data(), "GIF89a", 6) != 0) return std::nullopt;
  const auto width = b.U16(6, false);
  const auto height = b.U16(8, false);
  const auto flags = b.Byte(10);
  if (!width || !height || !flags) return std::nullopt;
  // A colour table of 2^(n+1) entries follows a descriptor whose top flag bit is set.
  const auto table = [](std::uint32_t f) { return (f & 0x80) != 0 ? U64{3} << ((f & 7) + 1) : U64{0}; };
  U64 at = 13 + table(*flags);
  bool image = false;
  for (;;) {
    const std::optional<std::uint32_t> block = b.Byte(at);
    if (!block) return std::nullopt;
    if (*block == 0x3B) {
      if (!image || at + 1 != b.size()) return std::nullopt;
      return Sized(*width, *height);
    }
    std::optional<U64> next;
    if (*block == 0x21) {  // an extension: its label, then sub-blocks
      next = SkipSubBlocks(b, at + 2);
    } else if (*block == 0x2C) {  // an image: its descriptor, colour table, LZW code size, data
      const auto imageFlags = b.Byte(at + 9);
      if (!imageFlags) return std::nullopt;
      next = SkipSubBlocks(b, at + 10 + table(*imageFlags) + 1);
      image = true;
    }
    if (!next) return std::nullopt;
    at = *next;
  }
}

// Classic TIFF's field types by their size: BYTE, ASCII, SHORT, LONG, RATIONAL, and the
// signed and floating ones.
std::uint32_t TiffTypeSize(std::uint32_t type) {
  static constexpr std::array<std::uint32_t, 13> kSizes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type < kSizes.size() ? kSizes[type] : 0;
}

struct TiffField {
  std::uint32_t type = 0;
  std::uint32_t count = 0;
  U64 valueAt = 0;  // where the values are: in the entry when they fit 4 bytes
};

std::optional<PixelSize> WholeTiff(Bytes& b) {
  const auto order = b.Be16(0);
  if (order != 0x4949u && order != 0x4D4Du) return std::nullopt;
  const bool be = *order == 0x4D4Du;
  if (b.U16(2, be) != 42u) return std::nullopt;
  const auto ifd = b.U32(4, be);
  if (!ifd || *ifd < 8) return std::nullopt;
  const auto entries = b.U16(*ifd, be);
  // The entries and the offset of the next IFD.
  if (!entries || *entries == 0 || U64{*ifd} + 2 + 12 * U64{*entries} + 4 > b.size()) return std::nullopt;

  std::optional<TiffField> width, length, offsets, counts;
  for (std::uint32_t e = 0; e < *entries; ++e) {
    const U64 at = U64{*ifd} + 2 + 12 * U64{e};
    const auto tag = b.U16(at, be);
    const auto type = b.U16(at + 2, be);
    const auto count = b.U32(at + 4, be);
    if (!tag || !type || !count) return std::nullopt;
    const U64 bytes = U64{TiffTypeSize(*type)} * *count;
    TiffField field{*type, *count, at + 8};
    if (bytes > 4) {
      const auto valueAt = b.U32(at + 8, be);
      if (!valueAt || *valueAt + bytes > b.size()) return std::nullopt;
      field.valueAt = *valueAt;
    }
    if (*tag == 256) width = field;
    if (*tag == 257) length = field;
    if (*tag == 273) offsets = field;
    if (*tag == 279) counts = field;
    if (*tag == 322 || *tag == 324) return std::nullopt;  // tiled
  }
  // One SHORT or LONG value of a field, the i-th.
  const auto value = [&](const TiffField& f, std::uint32_t i) -> std::optional<std::uint32_t> {
    if (f.type == 3) return b.U16(f.valueAt + 2 * U64{i}, be);
    if (f.type == 4) return b.U32(f.valueAt + 4 * U64{i}, be);
    return std::nullopt;
  };
  if (!width || !length || !offsets || !counts || width->count != 1 || length->count != 1) return std::nullopt;
  if (offsets->count == 0 || offsets->count != counts->count) return std::nullopt;
  for (std::uint32_t i = 0; i < offsets->count; ++i) {
    const auto offset = value(*offsets, i);
    const auto count = value(*counts, i);
    if (!offset || !count || U64{*offset} + *count > b.size()) return std::nullopt;
  }
  const auto w = value(*width, 0);
  const auto h = value(*length, 0);
  if (!w || !h) return std::nullopt;
  return Sized(*w, *h);
}

std::optional<PixelSize> WholeBmp(Bytes& b) {
  if (b.Be16(0) != 0x424Du || b.U32(2, false) != b.size()) return std::nullopt;
  const auto pixelsAt = b.U32(10, false);
  const auto infoSize = b.U32(14, false);
  if (!pixelsAt || !infoSize || *infoSize < 40 || 14 + U64{*infoSize} > *pixelsAt) return std::nullopt;
  const auto width = b.U32(18, false);
  const auto rawHeight = b.U32(22, false);
  const auto bits = b.U16(28, false);
  const auto compression = b.U32(30, false);
  auto image = b.U32(34, false);
  if (!width || !rawHeight || !bits || !compression || !image) return std::nullopt;
  const std::int32_t signedHeight = static_cast<std::int32_t>(*rawHeight);
  if (signedHeight == INT32_MIN || static_cast<std::int32_t>(*width) <= 0) return std::nullopt;
  const U64 height = static_cast<U64>(signedHeight < 0 ? -std::int64_t{signedHeight} : signedHeight);
  U64 imageBytes = *image;
  if (imageBytes == 0) {
    if (*compression != 0) return std::nullopt;  // BI_RGB alone may leave the size out
    imageBytes = (U64{*width} * *bits + 31) / 32 * 4 * height;
  }
  if (U64{*pixelsAt} + imageBytes != b.size()) return std::nullopt;
  return Sized(*width, static_cast<std::uint32_t>(height));
}

std::optional<PixelSize> WholeOfType(Bytes& b, std::string_view picType) {
  if (picType == ".jpg") return WholeJpeg(b);
  if (picType == ".png") return WholePng(b);
  if (picType == ".gif") return WholeGif(b);
  if (picType == ".tiff") return WholeTiff(b);
  if (picType == ".bmp") return WholeBmp(b);
  return std::nullopt;
}

}  // namespace

std::optional<PixelSize> WholePictureSize(std::span<const std::uint8_t> bytes, std::string_view picType) {
  Bytes b(bytes.size(), [bytes](U64 at, std::uint8_t* out, std::size_t n) {
    std::memcpy(out, bytes.data() + at, n);
    return true;
  });
  return WholeOfType(b, picType);
}

std::optional<PixelSize> WholePictureFileSize(const std::string& path, std::string_view picType) {
  // Without blocking: a FIFO of that name must not hold the batch up.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  Bytes b(static_cast<U64>(st.st_size), [&fd](U64 at, std::uint8_t* out, std::size_t n) {
    while (n > 0) {
      const ssize_t got = ::pread(fd.get(), out, n, static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;  // an error, or the file shrank meanwhile
      out += got;
      at += static_cast<U64>(got);
      n -= static_cast<std::size_t>(got);
    }
    return true;
  });
  return WholeOfType(b, picType);
}

}  // namespace picresize::imaging
