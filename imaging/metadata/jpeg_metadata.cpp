/*
 * Turns the APP1 and APP13 segments at the start of a JPEG into metadata for an output picture.
 * One walk over the bytes in memory sorts segments by signature into a SourceMetadata; the file
 * reader repeats that walk on a growing buffer until it settles, the file ends or the size limit
 * is reached. OutputMetadata then passes each part through its own rewriter and wraps what comes
 * back into segments again. A part that fails there costs only itself: it becomes a note in
 * `notKept` and the others go on.
 */
#include "imaging/metadata/jpeg_metadata.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "imaging/format/byte_source.h"
#include "imaging/format/jpeg/jpeg_segments.h"
#include "imaging/metadata/exif_rewrite.h"
#include "imaging/metadata/photoshop_rewrite.h"
#include "imaging/metadata/xmp_rewrite.h"
#include "platform/errno_failure.h"
#include "platform/open_path.h"
#include "platform/unique_fd.h"

namespace picresize::imaging {
namespace {

using jpeg::kApp1;
using jpeg::kApp13;
using jpeg::kExifSignature;
using jpeg::kExtendedXmpSignature;
using jpeg::kIptcSignature;
using jpeg::kMaxPayload;
using jpeg::kXmpSignature;
// The most of a file held in memory while looking for segments: 16 << 20 is 16,777,216 bytes, or
// 256 full reads of 64 KiB.
constexpr std::size_t kMaxHead = std::size_t{16} << 20;

// Walks the segments; `complete` tells whether the walk ended on what more of the file
// would not change (the first scan, or that this is no JPEG) rather than the end of `head`.
SourceMetadata Scan(std::span<const std::uint8_t> head, bool& complete) {
  SourceMetadata found;
  SpanSource bytes(head);
  jpeg::JpegSegments walk(bytes);
  while (const std::optional<jpeg::Segment> s = walk.Next()) {
    const std::span<const std::uint8_t> payload = head.subspan(s->payloadAt, s->payloadSize);
    // The first EXIF block that has a body wins; a later one matches no other branch and is passed
    // over. The main XMP packet follows the same rule.
    if (s->marker == kApp1 && walk.Begins(*s, kExifSignature) && found.exif.empty()) {
      found.exif.assign(payload.begin() + kExifSignature.size(), payload.end());
    } else if (s->marker == kApp1 && walk.Begins(*s, kXmpSignature) && found.xmp.empty()) {
      found.xmp.assign(payload.begin() + kXmpSignature.size(), payload.end());
    } else if (s->marker == kApp1 && walk.Begins(*s, kExtendedXmpSignature)) {
      // Kept with its signature, unlike the others, because OutputMetadata writes this payload
      // back as it stands.
      found.extendedXmp.emplace_back(payload.begin(), payload.end());
    } else if (s->marker == kApp13 && walk.Begins(*s, kIptcSignature)) {
      // Appended rather than assigned: a resource block may start in one APP13 segment and end in
      // the next, so it can only be read from the joined bytes.
      found.photoshop.insert(found.photoshop.end(), payload.begin() + kIptcSignature.size(), payload.end());
    }
  }
  complete = walk.settled();
  return found;
}

MetadataSegment Segment(std::uint8_t marker, std::string_view signature, std::span<const std::uint8_t> body) {
  MetadataSegment s{marker, {}};
  s.payload.reserve(signature.size() + body.size());
  s.payload.insert(s.payload.end(), signature.begin(), signature.end());
  s.payload.insert(s.payload.end(), body.begin(), body.end());
  return s;
}

void Note(std::vector<FailureNote>& notKept, FailureKind what) { notKept.emplace_back(what); }

}  // namespace

SourceMetadata ScanJpegMetadata(std::span<const std::uint8_t> head) {
  bool complete = false;
  return Scan(head, complete);
}

Result<SourceMetadata> ReadJpegMetadata(const std::string& path) {
  // Reached as the load reached it, so a picture deeper than PATH_MAX keeps its metadata too.
  const UniqueFd fd = OpenPath(path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (!fd.valid()) return ErrnoFailure(errno, ErrnoSubject::kFileToRead, path);
  std::vector<std::uint8_t> head;
  constexpr std::size_t kChunk = 64 * 1024;
  while (head.size() < kMaxHead) {
    const std::size_t had = head.size();
    // Grown before the read so that pread has room; every path that goes on must then shrink it to
    // the bytes that really arrived.
    head.resize(had + kChunk);
    const ssize_t got = ::pread(fd.get(), head.data() + had, kChunk, static_cast<off_t>(had));
    if (got < 0) {
      // An interrupted read brought nothing, so the new chunk is dropped and the same offset is
      // tried again.
      if (errno == EINTR) { head.resize(had); continue; }
      return ErrnoFailure(errno, ErrnoSubject::kFileToRead, path);
    }
    // Without this cut a short read would leave zero bytes at the end, and the scan would take
    // them for file content.
    head.resize(had + static_cast<std::size_t>(got));
    bool complete = false;
    // Scanned from the start each time: a segment cut short by the end of one chunk is left out of
    // that result and found whole in a later one.
    SourceMetadata found = Scan(head, complete);
    if (complete || got == 0) return found;
  }
  // The limit was reached before the walk settled. The results of the loop are gone with its
  // scope, so what was read is scanned once more.
  bool complete = false;
  return Scan(head, complete);
}

std::vector<MetadataSegment> OutputMetadata(const SourceMetadata& source, const KeepMetadata& keep,
                                            std::vector<FailureNote>& notKept) {
  std::vector<MetadataSegment> out;
  if (!source.exif.empty()) {
    std::vector<FailureKind> leftOut;
    Result<std::vector<std::uint8_t>> exif =
        RewriteExif(source.exif, {keep.width, keep.height, keep.keepLocation}, &leftOut);
    // The signature counts towards the segment's limit. EXIF is not split here, so a block that is
    // too large is dropped whole, and then its `leftOut` kinds are not noted either.
    if (exif && exif.value().size() + kExifSignature.size() <= kMaxPayload) {
      out.push_back(Segment(kApp1, kExifSignature, exif.value()));
      for (FailureKind k : leftOut) Note(notKept, k);
    } else {
      Note(notKept, FailureKind::kExifNotKept);
    }
  }
  if (!source.xmp.empty()) {
    const std::optional<std::string> xmp = RewriteXmp(source.xmp, {keep.width, keep.height, keep.keepLocation});
    if (!xmp) {
      Note(notKept, FailureKind::kXmpNotKept);
    } else if (xmp->size() + kXmpSignature.size() <= kMaxPayload) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(xmp->data());
      out.push_back(Segment(kApp1, kXmpSignature, {bytes, xmp->size()}));
    } else {
      Note(notKept, FailureKind::kXmpTooLarge);
    }
  }
  if (!source.extendedXmp.empty()) {
    if (keep.keepLocation) {
      for (const auto& payload : source.extendedXmp) out.push_back({kApp1, payload});
    } else {
      Note(notKept, FailureKind::kExtendedXmpNotKept);
    }
  }
  if (!source.photoshop.empty()) {
    const std::optional<PhotoshopResources> kept =
        RewritePhotoshopResources(source.photoshop, {keep.width, keep.height, keep.keepLocation});
    if (!kept) {
      Note(notKept, FailureKind::kIptcNotKept);
    } else {
      for (FailureKind k : kept->leftOut) Note(notKept, k);
      // As Photoshop splits them: a run too long for one segment goes on in the next.
      const std::span<const std::uint8_t> blocks(kept->bytes);
      // Each piece leaves room for its own signature. With blocks of 2 * kPiece + 1 bytes the loop
      // makes three segments, the last with one byte of data; with none it makes no segment.
      constexpr std::size_t kPiece = kMaxPayload - kIptcSignature.size();
      for (std::size_t at = 0; at < blocks.size(); at += kPiece) {
        out.push_back(Segment(kApp13, kIptcSignature, blocks.subspan(at, std::min(kPiece, blocks.size() - at))));
      }
    }
  }
  return out;
}

}  // namespace picresize::imaging
