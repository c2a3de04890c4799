/*
 * Opens the path through PictureFile, then hands back all its bytes or the first failure.
 */
#include "imaging/decode/file_bytes.h"

#include "imaging/decode/picture_file.h"

namespace picresize::imaging {

Result<std::vector<std::uint8_t>> ReadPictureFile(const std::string& path) {
  Result<PictureFile> file = PictureFile::Open(path);
  // An open that failed holds no file to read.
  if (!file) return file.failure();
  return file.value().ReadAll();
}

}  // namespace picresize::imaging
