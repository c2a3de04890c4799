/*
 * Collects the EXIF, XMP and IPTC segments at the front of a JPEG and builds from them the
 * segments for an output picture. Reading grows a buffer chunk by chunk and walks the segments
 * again from the start each time, until the walk reports that it is done, the file ends or the
 * size cap is reached. Building passes EXIF and XMP through their rewriters, copies the rest
 * unchanged and gathers what had to be dropped into one warning text.
 */
#include "imaging/metadata/jpeg_metadata.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "imaging/metadata/exif_rewrite.h"
#include "imaging/metadata/xmp_rewrite.h"
#include "platform/errno_failure.h"
#include "platform/open_path.h"
#include "platform/unique_fd.h"

namespace picresize::imaging {
namespace {

constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp13 = 0xED;
// The lengths are spelled out because the signatures hold zero bytes: taken from the bare literal,
// this one would end after "Exif", 4 of its 6 bytes, and leave two zeros in front of the TIFF
// structure.
constexpr std::string_view kExifSignature{"Exif\0\0", 6};
constexpr std::string_view kXmpSignature{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view kExtendedXmpSignature{"http://ns.adobe.com/xmp/extension/\0", 35};
constexpr std::string_view kIptcSignature{"Photoshop 3.0\0", 14};
// A marker segment's payload: its length field counts itself.
constexpr std::size_t kMaxPayload = 0xFFFF - 2;
constexpr std::size_t kMaxHead = std::size_t{16} << 20;

bool Begins(std::span<const std::uint8_t> payload, std::string_view signature) {
  return payload.size() >= signature.size() && std::memcmp(payload.data(), signature.data(), signature.size()) == 0;
}

// Walks the segments; `complete` tells whether the scan reached the first scan (or found
// that this is no JPEG) rather than the end of `head`.
SourceMetadata Scan(std::span<const std::uint8_t> head, bool& complete) {
  SourceMetadata found;
  complete = true;
  if (head.size() < 2 || head[0] != 0xFF || head[1] != 0xD8) {
    // With 0 or 1 bytes it is still open whether this is a JPEG, so more are asked for; two wrong
    // bytes settle it.
    complete = head.size() >= 2;
    return found;
  }
  std::size_t at = 2;
  while (true) {
    // Fill bytes (0xFF) may come before a marker.
    while (at < head.size() && head[at] == 0xFF && at + 1 < head.size() && head[at + 1] == 0xFF) ++at;
    if (at + 4 > head.size()) { complete = false; return found; }
    if (head[at] != 0xFF) return found;  // not a marker: stop here
    const std::uint8_t marker = head[at + 1];
    if (marker == 0xDA || marker == 0xD9) return found;  // the first scan, or the end
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { at += 2; continue; }  // no length
    // Big-endian, counting its own two bytes: 0x01 0x02 gives 258, so 256 bytes of payload, and
    // the next marker lies 260 bytes after this one.
    const std::size_t length = std::size_t{head[at + 2]} << 8 | head[at + 3];
    // A smaller value would make length - 2 below wrap round to a huge size.
    if (length < 2) return found;
    if (at + 2 + length > head.size()) { complete = false; return found; }
    const std::span<const std::uint8_t> payload = head.subspan(at + 4, length - 2);
    // The first EXIF block with a body wins and later ones are passed over; the same holds for XMP
    // and IPTC, while extended XMP parts add up in file order.
    if (marker == kApp1 && Begins(payload, kExifSignature) && found.exif.empty()) {
      found.exif.assign(payload.begin() + kExifSignature.size(), payload.end());
    } else if (marker == kApp1 && Begins(payload, kXmpSignature) && found.xmp.empty()) {
      found.xmp.assign(payload.begin() + kXmpSignature.size(), payload.end());
    } else if (marker == kApp1 && Begins(payload, kExtendedXmpSignature)) {
      found.extendedXmp.emplace_back(payload.begin(), payload.end());
    } else if (marker == kApp13 && Begins(payload, kIptcSignature) && found.iptc.empty()) {
      found.iptc.assign(payload.begin(), payload.end());
    }
    at += 2 + length;
  }
}

MetadataSegment Segment(std::uint8_t marker, std::string_view signature, std::span<const std::uint8_t> body) {
  MetadataSegment s{marker, {}};
  s.payload.reserve(signature.size() + body.size());
  s.payload.insert(s.payload.end(), signature.begin(), signature.end());
  s.payload.insert(s.payload.end(), body.begin(), body.end());
  return s;
}

void Note(std::string& warning, const std::string& what) {
  if (!warning.empty()) warning += "；";
  warning += what;
}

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
    // Grown by a full chunk, then cut to what arrived, so that the size of `head` is also the file
    // offset of the next read.
    head.resize(had + kChunk);
    const ssize_t got = ::pread(fd.get(), head.data() + had, kChunk, static_cast<off_t>(had));
    if (got < 0) {
      // The unread chunk is dropped first, or the retry would start 64 KiB too far on.
      if (errno == EINTR) { head.resize(had); continue; }
      return ErrnoFailure(errno, ErrnoSubject::kFileToRead, path);
    }
    head.resize(had + static_cast<std::size_t>(got));
    bool complete = false;
    SourceMetadata found = Scan(head, complete);
    if (complete || got == 0) return found;
  }
  // The cap was reached before the first scan: the segments that lie whole within what was read
  // still count.
  bool complete = false;
  return Scan(head, complete);
}

std::vector<MetadataSegment> OutputMetadata(const SourceMetadata& source, const KeepMetadata& keep,
                                            std::string& warning) {
  std::vector<MetadataSegment> out;
  if (!source.exif.empty()) {
    Result<std::vector<std::uint8_t>> exif =
        RewriteExif(source.exif, {keep.width, keep.height, keep.keepLocation});
    // Beside the 6-byte signature, 65527 bytes are left for the structure. A failed rewrite or a
    // larger result costs the EXIF alone; the other kinds still go out.
    if (exif && exif.value().size() + kExifSignature.size() <= kMaxPayload) {
      out.push_back(Segment(kApp1, kExifSignature, exif.value()));
    } else {
      Note(warning, FailureText(FailureKind::kExifNotKept, Language::kChinese));
    }
  }
  if (!source.xmp.empty()) {
    const std::string xmp = RewriteXmp(source.xmp, {keep.width, keep.height, keep.keepLocation});
    if (xmp.size() + kXmpSignature.size() <= kMaxPayload) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(xmp.data());
      out.push_back(Segment(kApp1, kXmpSignature, {bytes, xmp.size()}));
    } else {
      Note(warning, FailureText(FailureKind::kXmpTooLarge, Language::kChinese));
    }
  }
  if (!source.extendedXmp.empty()) {
    if (keep.keepLocation) {
      // These payloads still carry their signature, so they bypass Segment, which would put a
      // second one in front.
      for (const auto& payload : source.extendedXmp) out.push_back({kApp1, payload});
    } else {
      Note(warning, FailureText(FailureKind::kExtendedXmpNotKept, Language::kChinese));
    }
  }
  if (!source.iptc.empty()) out.push_back({kApp13, source.iptc});
  return out;
}

}  // namespace picresize::imaging
