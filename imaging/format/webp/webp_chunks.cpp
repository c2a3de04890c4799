/*
 * Sniffs the WebP container, reads the size its header claims and copies out the chunks beside the
 * picture. ReadWebpChunks asks the demuxer's format flags which chunks to expect and has Chunk
 * fetch them. The functions share no state, and the vectors they return outlive the bytes passed
 * in.
 */
#include "imaging/format/webp/webp_chunks.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

namespace picresize::imaging {

namespace {

struct DemuxDelete {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

std::vector<std::uint8_t> Chunk(const WebPDemuxer* demux, const char* fourcc) {
  WebPChunkIterator it;
  std::vector<std::uint8_t> out;
  // Chunks are numbered from 1, so a repeated fourcc gives its first. The iterator points into the
  // demuxed bytes, hence the copy.
  if (WebPDemuxGetChunk(demux, fourcc, 1, &it) != 0) out.assign(it.chunk.bytes, it.chunk.bytes + it.chunk.size);
  WebPDemuxReleaseChunkIterator(&it);
  return out;
}

}  // namespace

bool IsWebp(const std::uint8_t* d, std::size_t n) {
  // The length is tested first, as the comparisons read up to byte 12.
  return n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0;
}

WebpChunks ReadWebpChunks(const std::uint8_t* data, std::size_t size) {
  WebpChunks chunks;
  const WebPData whole{data, size};
  const std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemux(&whole));
  if (!demux) return chunks;
  const std::uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
  if ((flags & ICCP_FLAG) != 0) chunks.icc = Chunk(demux.get(), "ICCP");
  if ((flags & EXIF_FLAG) != 0) chunks.exif = Chunk(demux.get(), "EXIF");
  if ((flags & XMP_FLAG) != 0) chunks.xmp = Chunk(demux.get(), "XMP ");
  return chunks;
}

std::vector<std::uint8_t> TiffOfExifChunk(const std::vector<std::uint8_t>& chunk) {
  const bool signed_ = chunk.size() >= 6 && std::memcmp(chunk.data(), "Exif\0\0", 6) == 0;
  return {chunk.begin() + (signed_ ? 6 : 0), chunk.end()};
}

WebpClaim ReadWebpClaim(const std::uint8_t* data, std::size_t size) {
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data, size, &features);
  // Not complete means that a longer head may help; an unreadable header is complete at 0 × 0, as
  // more bytes would not mend it.
  if (status == VP8_STATUS_NOT_ENOUGH_DATA) return {};
  if (status != VP8_STATUS_OK) return {0, 0, true};
  return {features.width, features.height, true};
}

}  // namespace picresize::imaging
