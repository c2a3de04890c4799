#include "imaging/format/gif/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/decode/header_size.h"
#include "imaging/failures.h"
#include "imaging/format/byte_source.h"
#include "imaging/format/gif/gif_blocks.h"
#include "imaging/limits.h"
#include "imaging/stop_asked.h"

namespace picresize::imaging {

namespace {

// Rows decoded between two looks at the stop flag.
constexpr int kRowsPerCheck = 16;

// Extension blocks (at most 256 bytes each) read between two looks at the stop flag.
constexpr std::uint32_t kBlocksPerCheck = 4096;

constexpr std::size_t kNoPatch = SIZE_MAX;

// The file as giflib reads it: its bytes in memory, or, for a file cut inside its first
// frame's data, the same mended to end there (MendCut).
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t patchAt = kNoPatch;  // a sub-block's length, made to end with the file
  std::uint8_t patchValue = 0;
  bool mended = false;             // an empty sub-block and the trailer follow the file
  std::size_t at = 0;

  std::size_t Length() const { return size + (mended ? 2 : 0); }
  std::uint8_t At(std::size_t i) const {
    if (i == patchAt) return patchValue;
    if (i < size) return data[i];
    return i == size ? 0x00 : 0x3B;
  }
};

// giflib's reads; a read past the end comes back short.
int ReadBytes(GifFileType* gif, GifByteType* into, int length) {
  auto* in = static_cast<Bytes*>(gif->UserData);
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(length, 0)), in->Length() - in->at);
  if (in->patchAt == kNoPatch && in->at + n <= in->size) {
    std::memcpy(into, in->data + in->at, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) into[i] = in->At(in->at + i);
  }
  in->at += n;
  return static_cast<int>(n);
}

// giflib reads a frame's data a sub-block at a time and decodes nothing of a block that the
// file cuts short. For a file that ends inside its first frame's data, the view that ends
// that data where the file ends: the last block's length cut to what is there, an empty
// block and the trailer after it, so the frame decodes as far as its bytes go. Nothing when
// the file is not cut there.
bool MendCut(Bytes& b) {
  SpanSource bytes(b.data, b.size);
  gif::GifBlocks walk(bytes);
  if (!walk.ReadScreen()) return false;
  std::optional<gif::Block> block = walk.Next();
  while (block && block->introducer != gif::kImage) block = walk.Next();
  if (!block || walk.Next() || walk.end() != gif::BlocksEnd::kCut) return false;  // no frame, or its data is whole
  const gif::Cut& cut = walk.cut();
  if (walk.end() != gif::BlocksEnd::kCut || cut.introducer != gif::kImage || !cut.inData) return false;
  if (cut.subBlockAt < b.size) {
    b.patchAt = cut.subBlockAt;
    b.patchValue = static_cast<std::uint8_t>(b.size - cut.subBlockAt - 1);
  }
  b.mended = true;
  return true;
}

struct GifClose {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifFile = std::unique_ptr<GifFileType, GifClose>;

Failure GifFailure(int error) {
  // Worded by its code: giflib's own text is English.
  if (error == D_GIF_ERR_NOT_ENOUGH_MEM) return Failure(FailureKind::kPictureOutOfMemory);
  if (error == D_GIF_ERR_READ_FAILED) return Failure(FailureKind::kEndsEarly, "GIF");
  return Failure(FailureKind::kBadData, "GIF");
}

// The canvas colours, as R, G, B.
constexpr std::uint8_t kWhite[3] = {255, 255, 255};
constexpr std::uint8_t kBlack[3] = {0, 0, 0};

// The first frame, as far as the file has it.
struct Frame {
  GifImageDesc desc{};
  const ColorMapObject* map = nullptr;  // the frame's own or the global table; may be null
  int transparent = -1;                 // the transparent index, -1 for none
  bool hasTransparency = false;
};

// How one decode of the frame went: every pixel; its end code before the frame was full; or
// its data ran out or went wrong.
enum class Ending { kWhole, kEndCode, kCut };

class GifDecode {
 public:
  GifDecode(const Bytes& bytes, const LoadOptions& options) : bytes_(bytes), options_(options) {}

  // Opens the file and reads up to the first frame's descriptor.
  Status Open() {
    int error = 0;
    gif_.reset(DGifOpen(&bytes_, ReadBytes, &error));
    if (!gif_) return GifFailure(error);
    for (;;) {
      GifRecordType record = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif_.get(), &record) == GIF_ERROR) return GifFailure(gif_->Error);
      if (record == TERMINATE_RECORD_TYPE) return Failure(FailureKind::kNoImageIn, "GIF");
      if (record == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif_.get(), &code, &block) == GIF_ERROR) return GifFailure(gif_->Error);
        // The graphic control extension that comes before the frame tells its transparency.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
          frame_.hasTransparency = (block[1] & 1) != 0;
          frame_.transparent = frame_.hasTransparency ? block[4] : -1;
        }
        // A file may hold nothing but extension blocks up to its size: a stop is looked for
        // between them too.
        while (block != nullptr) {
          if (++blocks_ % kBlocksPerCheck == 0 && StopAsked(options_)) return Failure(FailureKind::kStoppedReading);
          if (DGifGetExtensionNext(gif_.get(), &block) == GIF_ERROR) return GifFailure(gif_->Error);
        }
        continue;
      }
      if (record == IMAGE_DESC_RECORD_TYPE) {
        if (DGifGetImageDesc(gif_.get()) == GIF_ERROR) return GifFailure(gif_->Error);
        frame_.desc = gif_->Image;
        frame_.map = frame_.desc.ColorMap != nullptr ? frame_.desc.ColorMap : gif_->SColorMap;
        return {};
      }
    }
  }

  const Frame& frame() const { return frame_; }
  int screenWidth() const { return gif_->SWidth; }
  int screenHeight() const { return gif_->SHeight; }
  int background() const { return gif_->SBackGroundColor; }

  // The frame's pixels onto `canvas` (width × height, R, G, B), a row at a time, or a pixel
  // at a time when `exact`: a row that fails part way leaves its decoded part unknown, a
  // pixel that fails does not.
  Result<Ending> DecodeOnto(Picture& canvas, bool exact) {
    const GifImageDesc& d = frame_.desc;
    std::vector<GifPixelType> row(static_cast<std::size_t>(std::max(d.Width, 1)));
    for (int i = 0; i < d.Height; ++i) {
      if (i % kRowsPerCheck == 0 && StopAsked(options_)) return Failure(FailureKind::kStoppedReading);
      int decoded = d.Width;
      int status = GIF_OK;
      if (!exact) {
        status = DGifGetLine(gif_.get(), row.data(), d.Width);
        if (status == GIF_ERROR) decoded = 0;
      } else {
        for (int x = 0; x < d.Width && status == GIF_OK; ++x) {
          status = DGifGetLine(gif_.get(), row.data() + x, 1);
          if (status == GIF_ERROR) decoded = x;
        }
      }
      Put(canvas, RowAt(i), row.data(), decoded);
      if (status == GIF_ERROR && gif_->Error == D_GIF_ERR_NOT_ENOUGH_MEM) return Failure(FailureKind::kPictureOutOfMemory);
      if (status == GIF_ERROR) return gif_->Error == D_GIF_ERR_EOF_TOO_SOON ? Ending::kEndCode : Ending::kCut;
    }
    return Ending::kWhole;
  }

  // A colour of the frame's table as R, G, B; white past its end or for the transparent index.
  const std::uint8_t* Colour(int index, std::uint8_t (&scratch)[3]) const {
    if (index == frame_.transparent) return kWhite;
    if (frame_.map == nullptr) return kBlack;
    if (index >= frame_.map->ColorCount) return kWhite;
    const GifColorType& c = frame_.map->Colors[index];
    scratch[0] = c.Red;
    scratch[1] = c.Green;
    scratch[2] = c.Blue;
    return scratch;
  }

 private:
  // The canvas row of the frame's i-th stored row: interlaced frames store every eighth
  // row from 0, every eighth from 4, every fourth from 2, then every second from 1.
  int RowAt(int i) const {
    const int h = frame_.desc.Height;
    if (!frame_.desc.Interlace) return frame_.desc.Top + i;
    const int pass1 = (h + 7) / 8, pass2 = (h + 3) / 8, pass3 = (h + 1) / 4;
    if (i < pass1) return frame_.desc.Top + i * 8;
    i -= pass1;
    if (i < pass2) return frame_.desc.Top + 4 + i * 8;
    i -= pass2;
    if (i < pass3) return frame_.desc.Top + 2 + i * 4;
    i -= pass3;
    return frame_.desc.Top + 1 + i * 2;
  }

  // The first `count` pixels of a stored row at canvas row `y`, clipped to the canvas.
  void Put(Picture& canvas, int y, const GifPixelType* row, int count) const {
    const int left = frame_.desc.Left;
    if (y < 0 || y >= canvas.height || left >= canvas.width) return;
    const int end = std::min(count, canvas.width - left);
    std::uint8_t* out = canvas.pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width) +
                                                static_cast<std::size_t>(left)) * 3;
    std::uint8_t scratch[3];
    for (int x = 0; x < end; ++x, out += 3) std::memcpy(out, Colour(row[x], scratch), 3);
  }

  Bytes bytes_;
  const LoadOptions& options_;
  std::uint32_t blocks_ = 0;  // extension blocks read, for the stop
  GifFile gif_;
  Frame frame_;
};

// The canvas before the frame is drawn: outside the frame white (with transparency) or the
// background colour, inside it black (or white): what the frame's data never reaches.
Picture Canvas(const GifDecode& gif, int width, int height) {
  const Frame& f = gif.frame();
  Picture p;
  p.width = width;
  p.height = height;
  p.channels = 3;
  p.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  std::uint8_t scratch[3];
  const std::uint8_t* outside = f.hasTransparency ? kWhite : gif.Colour(gif.background(), scratch);
  const std::uint8_t* inside = f.hasTransparency ? kWhite : kBlack;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = p.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
    const bool rowInFrame = y >= f.desc.Top && y < f.desc.Top + f.desc.Height;
    for (int x = 0; x < width; ++x, out += 3) {
      const bool in = rowInFrame && x >= f.desc.Left && x < f.desc.Left + f.desc.Width;
      std::memcpy(out, in ? inside : outside, 3);
    }
  }
  return p;
}

}  // namespace

Result<Picture> DecodeGif(const std::uint8_t* data, std::size_t size, const LoadOptions& options) {
  if (size > static_cast<std::size_t>(kMaxFileBytes)) return Failure(FailureKind::kFileOver1GiB);
  const HeaderSize claim = ReadHeaderSize(data, size, PictureKind::kGif);
  if (!WithinOtherLimits(claim.width, claim.height)) return Failure(FailureKind::kOverPixelLimit);
  if (StopAsked(options)) return Failure(FailureKind::kStoppedReading);

  // Decoded row by row; when that ends part way, decoded again pixel by pixel, so that what
  // is shown of a cut file ends at its last pixel.
  Bytes bytes{data, size};
  for (const bool exact : {false, true}) {
    GifDecode gif(bytes, options);
    if (const Status opened = gif.Open(); !opened) return opened.failure();
    const GifImageDesc& d = gif.frame().desc;
    // What giflib read is what counts, whatever the quick look at the header saw.
    if (!WithinOtherLimits(std::max<std::int64_t>(gif.screenWidth(), d.Left + d.Width),
                           std::max<std::int64_t>(gif.screenHeight(), d.Top + d.Height))) {
      return Failure(FailureKind::kOverPixelLimit);
    }
    const int width = gif.screenWidth() > 0 ? gif.screenWidth() : d.Left + d.Width;
    const int height = gif.screenHeight() > 0 ? gif.screenHeight() : d.Top + d.Height;
    // A first frame of no pixels shows nothing of the picture (the reference refuses it).
    if (width < 1 || height < 1 || d.Width < 1 || d.Height < 1) return Failure(FailureKind::kNoImageIn, "GIF");
    Picture canvas = Canvas(gif, width, height);
    const Result<Ending> ending = gif.DecodeOnto(canvas, exact);
    if (!ending) return ending.failure();
    if (ending.value() == Ending::kWhole && !bytes.mended) return canvas;
    if (!exact) MendCut(bytes);
    // Whole data whose end code comes before the frame is full: the frame is what its pixels
    // are, as the toolkit showed it. Otherwise the file ends inside the frame's data (cut),
    // or the data is there but its blocks end first or go wrong (bad): the same words
    // whether that fails the load or is kept with the picture.
    const bool endedByItsCode = ending.value() == Ending::kEndCode && !bytes.mended;
    const Failure warning = endedByItsCode ? Failure()
                            : bytes.mended ? Failure(FailureKind::kEndsEarly, "GIF")
                                           : Failure(FailureKind::kBadData, "GIF");
    if (!warning.none() && options.failOnWarning) return warning;
    if (!exact) continue;
    canvas.warning = warning;
    return canvas;
  }
  return Failure(FailureKind::kBadData, "GIF");  // not reached: the exact decode returns
}

}  // namespace picresize::imaging
