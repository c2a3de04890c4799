/*
 * Copies the primary image's first Exif item and first XMP packet out of a HEIF file held in
 * memory. ReadHeifMetadata opens the file through libheif, then finds items by type with BlockIds
 * and fetches their bytes with BlockData. Trouble with a single item only sets its unread flag,
 * while failing to open the file or find its primary image ends the call.
 */
#include "imaging/format/heif/heif_metadata.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>

#include "imaging/format/heif/heif_failure.h"
#include "imaging/format/heif/heif_library.h"
#include "imaging/format/heif/heif_owned.h"

namespace picresize::imaging {

namespace {

std::vector<heif_item_id> BlockIds(const heif_image_handle* handle, const char* type) {
  const int count = heif_image_handle_get_number_of_metadata_blocks(handle, type);
  if (count <= 0) return {};
  std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
  // Shrinks to the number of ids actually written, should it be less than the count.
  ids.resize(static_cast<std::size_t>(heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids.data(), count)));
  return ids;
}

bool BlockData(const heif_image_handle* handle, heif_item_id id, std::vector<std::uint8_t>& out) {
  out.resize(heif_image_handle_get_metadata_size(handle, id));
  // An empty item counts as unread, like one libheif refuses.
  if (out.empty()) return false;
  return heif_image_handle_get_metadata(handle, id, out.data()).code == heif_error_Ok;
}

}  // namespace

std::vector<std::uint8_t> TiffOfExifItem(const std::vector<std::uint8_t>& item, bool& readable) {
  readable = false;
  if (item.size() < 4) return {};
  // Big-endian, widened to 64 bits so that adding 4 later cannot overflow.
  const std::uint64_t offset = std::uint64_t{item[0]} << 24 | std::uint64_t{item[1]} << 16 |
                               std::uint64_t{item[2]} << 8 | item[3];
  // The size check above keeps this subtraction from wrapping. With 20 bytes and an offset of 6, 6
  // < 16 holds and the TIFF data starts at byte 10.
  if (offset >= item.size() - 4) return {};
  readable = true;
  auto tiff = item.begin() + static_cast<std::ptrdiff_t>(4 + offset);
  // Some writers give 0 and still put "Exif\0\0" before the header.
  if (item.end() - tiff > 6 && std::memcmp(&*tiff, "Exif\0\0", 6) == 0) tiff += 6;
  return {tiff, item.end()};
}

Result<HeifMetadata> ReadHeifMetadata(const std::uint8_t* data, std::size_t size) {
  const std::string format = HeifFormatName(data, size);
  if (!HeifLibraryLoaded()) return Failure(FailureKind::kLibraryMissing, kHeifLibraryName);
  const heif::Context ctx(heif_context_alloc());
  if (!ctx) return Failure(FailureKind::kPictureOutOfMemory);
  // libheif goes on reading from `data`, which must outlive ctx; the results are copies.
  heif_error error = heif_context_read_from_memory_without_copy(ctx.get(), data, size, nullptr);
  if (error.code != heif_error_Ok) return HeifFailure(error, format);
  heif_image_handle* rawHandle = nullptr;
  error = heif_context_get_primary_image_handle(ctx.get(), &rawHandle);
  // Declared after ctx, so released before it.
  const heif::Handle handle(rawHandle);
  if (error.code != heif_error_Ok) return HeifFailure(error, format);

  HeifMetadata found;
  // The first of each kind, as for a JPEG's segments.
  for (const heif_item_id id : BlockIds(handle.get(), "Exif")) {
    std::vector<std::uint8_t> item;
    bool readable = false;
    if (BlockData(handle.get(), id, item)) found.exif = TiffOfExifItem(item, readable);
    // Stays true when either the fetch or the offset check failed.
    found.exifUnread = !readable;
    break;
  }
  for (const heif_item_id id : BlockIds(handle.get(), "mime")) {
    const char* type = heif_image_handle_get_metadata_content_type(handle.get(), id);
    if (type == nullptr || std::strcmp(type, "application/rdf+xml") != 0) continue;
    std::vector<std::uint8_t> item;
    if (BlockData(handle.get(), id, item)) {
      found.xmp.assign(item.begin(), item.end());
    } else {
      found.xmpUnread = true;
    }
    break;
  }
  return found;
}

}  // namespace picresize::imaging
