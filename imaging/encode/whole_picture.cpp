#include "imaging/encode/whole_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "imaging/format/byte_source.h"
#include "imaging/format/bmp/bmp_header.h"
#include "imaging/format/gif/gif_blocks.h"
#include "imaging/format/jpeg/jpeg_segments.h"
#include "imaging/format/png/png_chunks.h"
#include "imaging/format/tiff/ifd_walker.h"
#include "imaging/unique_fd.h"

namespace picresize::imaging {
namespace {

using U64 = std::uint64_t;

// The bytes of a file read where the checks ask, through a window so that walking a chain of
// small headers costs one read per window, not one per header.
class FileWindow final : public ByteSource {
 public:
  FileWindow(int fd, U64 size) : fd_(fd), size_(size) {}
  U64 size() const override { return size_; }

 protected:
  bool Fetch(U64 at, std::size_t n, std::uint8_t* out) override {
    if (at < windowAt_ || at + n > windowAt_ + window_.size()) {
      if (n > kWindow) return ReadAt(at, out, n);
      window_.resize(static_cast<std::size_t>(std::min<U64>(kWindow, size_ - at)));
      windowAt_ = at;
      if (!ReadAt(at, window_.data(), window_.size())) {
        window_.clear();
        return false;
      }
    }
    std::memcpy(out, window_.data() + (at - windowAt_), n);
    return true;
  }

 private:
  static constexpr std::size_t kWindow = 64 * 1024;

  bool ReadAt(U64 at, std::uint8_t* out, std::size_t n) const {
    while (n > 0) {
      const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;  // an error, or the file shrank meanwhile
      out += got;
      at += static_cast<U64>(got);
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }

  const int fd_;
  const U64 size_;
  std::vector<std::uint8_t> window_;
  U64 windowAt_ = 0;
};

using Bytes = ByteSource;

std::optional<PixelSize> Sized(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return std::nullopt;
  return PixelSize{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<PixelSize> WholeJpeg(Bytes& b) {
  const U64 n = b.size();
  if (n < 4 || b.Be16(n - 2) != 0xFFD9u) return std::nullopt;
  // The segments up to the first scan, each within the file before its last two bytes, so
  // that a file cut inside its tables cannot pass for whole on bytes that read FF D9 by
  // chance; one frame header (SOFn) among them.
  PrefixSource beforeEnd(b, n - 2);
  jpeg::JpegSegments walk(beforeEnd);
  std::optional<PixelSize> frame;
  while (const std::optional<jpeg::Segment> s = walk.Next()) {
    if (!jpeg::IsFrameHeader(s->marker)) continue;
    const auto height = b.Be16(s->payloadAt + 1);
    const auto width = b.Be16(s->payloadAt + 3);
    if (frame || s->payloadSize < 6 || !height || !width) return std::nullopt;
    frame = Sized(*width, *height);
    if (!frame) return std::nullopt;
  }
  return walk.end() == jpeg::SegmentsEnd::kScan ? frame : std::nullopt;
}

std::optional<PixelSize> WholePng(Bytes& b) {
  static constexpr std::array<std::uint8_t, 4> kIendCrc = {0xAE, 0x42, 0x60, 0x82};
  png::PngChunks walk(b);
  const std::optional<png::Ihdr> ihdr = walk.ReadIhdr();
  if (!ihdr) return std::nullopt;
  while (const std::optional<png::Chunk> c = walk.Next()) {
    if (!c->Is("IEND")) continue;
    std::array<std::uint8_t, 4> crc{};
    if (c->length != 0 || c->end() != b.size() || !b.Read(c->crcAt(), 4, crc.data()) || crc != kIendCrc) return std::nullopt;
    return Sized(ihdr->width, ihdr->height);
  }
  return std::nullopt;
}

// A GIF's blocks are walked to its trailer: a cut file may end in 0x3B by chance, inside its
// image data.
std::optional<PixelSize> WholeGif(Bytes& b) {
  gif::GifBlocks walk(b);
  const std::optional<gif::Screen> screen = walk.ReadScreen();
  if (!screen) return std::nullopt;
  bool image = false;
  while (const std::optional<gif::Block> block = walk.Next()) {
    image = image || block->introducer == gif::kImage;
    if (block->introducer == gif::kTrailer) {
      if (!image || block->end != b.size()) return std::nullopt;
      return Sized(screen->width, screen->height);
    }
  }
  return std::nullopt;
}

std::optional<PixelSize> WholeTiff(Bytes& b) {
  std::optional<tiff::IfdWalker> walker = tiff::IfdWalker::Open(b);
  if (!walker) return std::nullopt;
  const std::optional<tiff::Ifd> ifd = walker->First();
  if (!ifd || ifd->entries.empty()) return std::nullopt;
  // Every value within the file; tiles are not what the batch writes.
  for (const tiff::IfdEntry& e : ifd->entries) {
    if (!e.valuesWithin) return std::nullopt;
    if (e.tag == tiff::kTagTileWidth || e.tag == tiff::kTagTileOffsets) return std::nullopt;
  }
  const tiff::IfdEntry* width = ifd->Find(tiff::kTagImageWidth);
  const tiff::IfdEntry* length = ifd->Find(tiff::kTagImageLength);
  const tiff::IfdEntry* offsets = ifd->Find(tiff::kTagStripOffsets);
  const tiff::IfdEntry* counts = ifd->Find(tiff::kTagStripByteCounts);
  if (!width || !length || !offsets || !counts || width->count != 1 || length->count != 1) return std::nullopt;
  if (offsets->count == 0 || offsets->count != counts->count) return std::nullopt;
  const auto w = walker->Value(*width, 0);
  const auto h = walker->Value(*length, 0);
  if (!w || !h) return std::nullopt;
  // A strip holds at least a row, so no more strips than rows (a file may claim billions).
  // The offsets are read in one pass and the counts in another, each through the window in
  // order, not one of each in turn, which would read both tables again for every strip.
  if (offsets->count > *h) return std::nullopt;
  std::vector<std::uint64_t> starts(offsets->count);
  for (std::uint32_t i = 0; i < offsets->count; ++i) {
    const auto offset = walker->Value(*offsets, i);
    if (!offset) return std::nullopt;
    starts[i] = *offset;
  }
  for (std::uint32_t i = 0; i < counts->count; ++i) {
    const auto count = walker->Value(*counts, i);
    if (!count || !b.Has(starts[i], *count)) return std::nullopt;
  }
  return Sized(*w, *h);
}

std::optional<PixelSize> WholeBmp(Bytes& b) {
  if (b.Be16(0) != 0x424Du) return std::nullopt;
  const Result<bmp::Header> read = bmp::ReadHeader(b);
  if (!read) return std::nullopt;
  const bmp::Header& h = read.value();
  // What the batch writes: a Windows info header, the pixels after it, the file's size told.
  if (h.fileSize != b.size() || h.core || bmp::kFileHeaderBytes + h.infoSize > h.pixelsOffset) return std::nullopt;
  U64 imageBytes = h.imageSize;
  if (imageBytes == 0) {
    if (h.compression != bmp::kRgb) return std::nullopt;  // BI_RGB alone may leave the size out
    imageBytes = (U64(h.width) * U64(h.bits) + 31) / 32 * 4 * U64(h.height);
  }
  if (U64{h.pixelsOffset} + imageBytes != b.size()) return std::nullopt;
  return Sized(static_cast<std::uint32_t>(h.width), static_cast<std::uint32_t>(h.height));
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
  SpanSource b(bytes);
  return WholeOfType(b, picType);
}

std::optional<PixelSize> WholePictureFileSize(const std::string& path, std::string_view picType) {
  // Without blocking: a FIFO of that name must not hold the batch up.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  FileWindow b(fd.get(), static_cast<U64>(st.st_size));
  return WholeOfType(b, picType);
}

}  // namespace picresize::imaging
