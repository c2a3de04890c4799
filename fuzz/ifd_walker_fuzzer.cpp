// libFuzzer target for the TIFF IFD walker: any bytes as a TIFF structure (an EXIF block, a
// .tiff file). Every IFD reachable from IFD0 is read, through the next links and the
// sub-IFD pointers, as the EXIF rewrite walks them. The walker must stay inside the bytes,
// read each IFD once, and tell only ranges within the bytes; the orientation read from the
// same bytes must come from an IFD0 that the walker reads.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/decode/orientation.h"
#include "imaging/format/byte_source.h"
#include "imaging/format/tiff/ifd_walker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace picresize::imaging;
  SpanSource bytes(data, size);
  std::optional<tiff::IfdWalker> walker = tiff::IfdWalker::Open(bytes);

  std::vector<std::uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), data, data + size);
  const int orientation = ExifOrientation(app1.data(), app1.size());
  if (!walker) {
    if (orientation != 1) __builtin_trap();
    return 0;
  }

  std::vector<std::uint64_t> pending = {walker->firstIfd()};
  bool readOne = false;
  while (!pending.empty()) {
    const std::uint64_t at = pending.back();
    pending.pop_back();
    const std::optional<tiff::Ifd> ifd = walker->Read(at);
    if (!ifd) {
      if (walker->fault() == tiff::IfdFault::kNone) __builtin_trap();
      if (!readOne && orientation != 1) __builtin_trap();
      continue;
    }
    readOne = true;
    if (ifd->at != at || ifd->end() > size || ifd->at < tiff::kHeaderBytes) __builtin_trap();
    for (const tiff::IfdEntry& e : ifd->entries) {
      if (e.at < ifd->at || e.at + tiff::kEntryBytes > ifd->nextField()) __builtin_trap();
      if (e.valuesWithin != bytes.Has(e.valueAt, e.valueBytes)) __builtin_trap();
      for (std::uint64_t i = 0; i < 4 && i < e.count; ++i) {
        if (walker->Value(e, i) && !e.valuesWithin) __builtin_trap();
      }
      if (e.tag == tiff::kTagExifIfd || e.tag == tiff::kTagGpsIfd || e.tag == tiff::kTagInteropIfd ||
          e.tag == tiff::kTagSubIfds) {
        for (std::uint64_t i = 0; i < 8 && i < e.count; ++i) {
          if (const auto sub = walker->Value(e, i)) pending.push_back(*sub);
        }
      }
    }
    if (ifd->next != 0) pending.push_back(ifd->next);
  }
  // The walk ends because an IFD is read once, whatever the links: a loop would time out.
  return 0;
}
