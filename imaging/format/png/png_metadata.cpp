#include "imaging/format/png/png_metadata.h"

#include <algorithm>
#include <string_view>

#include "imaging/format/png/png_chunks.h"

namespace picresize::imaging::png {
namespace {

constexpr std::string_view kXmpKeyword = "XML:com.adobe.xmp";

// The chunk's data, or empty when it cannot be read.
std::vector<std::uint8_t> DataOf(ByteSource& bytes, const Chunk& c) {
  std::vector<std::uint8_t> data(c.length);
  if (!bytes.Read(c.dataAt(), data.size(), data.data())) data.clear();
  return data;
}

// The text chunk's keyword: the bytes before its first NUL (1 to 79 of them), or empty.
std::string_view KeywordOf(const std::vector<std::uint8_t>& data) {
  const auto nul = std::find(data.begin(), data.end(), std::uint8_t{0});
  if (nul == data.end() || nul == data.begin() || nul - data.begin() > 79) return {};
  return {reinterpret_cast<const char*>(data.data()), static_cast<std::size_t>(nul - data.begin())};
}

// ImageMagick's hex "Raw profile type" chunks: which block each holds.
void NoteRawProfile(std::string_view keyword, PngMetadata& found) {
  if (keyword == "Raw profile type exif" || keyword == "Raw profile type APP1") found.exifUnread = true;
  if (keyword == "Raw profile type xmp") found.xmpUnread = true;
}

// An iTXt chunk's text when it is uncompressed: keyword, NUL, compression flag and method,
// language tag, NUL, translated keyword, NUL, text. Empty with `unread` set when compressed
// or cut short.
std::string TextOfItxt(const std::vector<std::uint8_t>& data, std::size_t keywordSize, bool& unread) {
  std::size_t at = keywordSize + 1;
  if (data.size() < at + 2 || data[at] != 0) {  // compressed (flag 1), or no flag at all
    unread = true;
    return {};
  }
  at += 2;
  for (int field = 0; field < 2; ++field) {  // the language tag, the translated keyword
    const auto nul = std::find(data.begin() + static_cast<std::ptrdiff_t>(at), data.end(), std::uint8_t{0});
    if (nul == data.end()) {
      unread = true;
      return {};
    }
    at = static_cast<std::size_t>(nul - data.begin()) + 1;
  }
  return {reinterpret_cast<const char*>(data.data()) + at, data.size() - at};
}

}  // namespace

PngMetadata ReadPngMetadata(ByteSource& bytes) {
  PngMetadata found;
  PngChunks chunks(bytes);
  if (!chunks.ReadIhdr()) return found;
  while (const std::optional<Chunk> c = chunks.Next()) {
    if (c->Is("eXIf")) {
      std::vector<std::uint8_t> data = DataOf(bytes, *c);
      if (data.empty() || !found.exif.empty()) found.exifUnread = true;  // the standard allows one
      else found.exif = std::move(data);
    } else if (c->Is("iTXt") || c->Is("tEXt") || c->Is("zTXt")) {
      const std::vector<std::uint8_t> data = DataOf(bytes, *c);
      const std::string_view keyword = KeywordOf(data);
      NoteRawProfile(keyword, found);
      if (keyword != kXmpKeyword) continue;
      if (!c->Is("iTXt") || !found.xmp.empty()) {  // XMP belongs in one iTXt chunk
        found.xmpUnread = true;
        continue;
      }
      std::string text = TextOfItxt(data, keyword.size(), found.xmpUnread);
      if (!text.empty()) found.xmp = std::move(text);
    }
  }
  return found;
}

}  // namespace picresize::imaging::png
