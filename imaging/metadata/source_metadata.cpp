/*
 * Tells a picture's format from its first bytes and has that format's reader collect the metadata
 * into one SourceMetadata. JPEG goes to its own reader, which opens the path again and reads only
 * the head; PNG, WebP and HEIF are read whole into memory. Failing to read the file ends the call,
 * while an unreadable block in a PNG or HEIF becomes a note beside whatever else was found.
 */
#include "imaging/metadata/source_metadata.h"

#include "imaging/decode/picture_file.h"
#include "imaging/decode/picture_kind.h"
#include "imaging/format/byte_source.h"
#include "imaging/format/heif/heif_metadata.h"
#include "imaging/format/png/png_metadata.h"
#include "imaging/format/webp/webp_chunks.h"

namespace picresize::imaging {

Result<SourceMetadata> ReadSourceMetadata(const std::string& path, std::vector<FailureNote>& notKept) {
  Result<PictureFile> file = PictureFile::Open(path);
  if (!file) return file.failure();
  constexpr std::size_t kSniffed = 32;  // what SniffPicture looks at, and more
  if (Status read = file.value().ReadHead(kSniffed); !read) return read.failure();
  const std::vector<std::uint8_t>& head = file.value().head();
  const PictureKind kind = SniffPicture(head.data(), head.size());
  if (kind == PictureKind::kJpeg) return ReadJpegMetadata(path);
  // An unsupported kind is no failure: it gives empty metadata, and the file is not read any
  // further.
  if (kind != PictureKind::kWebp && kind != PictureKind::kHeif && kind != PictureKind::kPng) return SourceMetadata{};

  Result<std::vector<std::uint8_t>> bytes = file.value().ReadAll();
  if (!bytes) return bytes.failure();
  SourceMetadata found;
  if (kind == PictureKind::kPng) {
    SpanSource source(bytes.value().data(), bytes.value().size());
    png::PngMetadata png = png::ReadPngMetadata(source);
    // The reader's flag is the only sign of a bad block; without the note it would look like a
    // picture that never had one.
    if (png.exifUnread) notKept.emplace_back(FailureKind::kExifNotKept);
    if (png.xmpUnread) notKept.emplace_back(FailureKind::kXmpNotKept);
    found.exif = std::move(png.exif);
    found.xmp = std::move(png.xmp);
    return found;
  }
  if (kind == PictureKind::kWebp) {
    WebpChunks chunks = ReadWebpChunks(bytes.value().data(), bytes.value().size());
    if (!chunks.exif.empty()) found.exif = TiffOfExifChunk(chunks.exif);
    found.xmp.assign(chunks.xmp.begin(), chunks.xmp.end());
    return found;
  }
  // Only HEIF is left here, since the test above let no other kind through.
  Result<HeifMetadata> heif = ReadHeifMetadata(bytes.value().data(), bytes.value().size());
  if (!heif) return heif.failure();
  if (heif.value().exifUnread) notKept.emplace_back(FailureKind::kExifNotKept);
  if (heif.value().xmpUnread) notKept.emplace_back(FailureKind::kXmpNotKept);
  found.exif = std::move(heif.value().exif);
  found.xmp = std::move(heif.value().xmp);
  return found;
}

}  // namespace picresize::imaging
