// Pictures, JPEG files and folders made in code for the imaging tests.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/picture.h"
#include "imaging/target_size.h"

namespace picresize::imaging {
// For the tests' messages: "300 x 400".
inline void PrintTo(const PixelSize& size, std::ostream* os) { *os << size.width << " x " << size.height; }
}  // namespace picresize::imaging

namespace picresize::testing {

using Bytes = std::vector<std::uint8_t>;
using imaging::Picture;

// A photo-like picture: smooth gradients, a few hard edges, fine texture. Deterministic.
Picture PhotoLike(int width, int height, unsigned seed = 1);
// A picture of one colour.
Picture Uniform(int width, int height, int channels, std::uint8_t value);
// A grid of blocks, each of its own colour from `colours` (R, G, B), `cols` across.
Picture Blocks(int cols, int rows, int block, const std::vector<std::uint32_t>& colours);

struct JpegRecipe {
  int quality = 90;
  bool progressive = false;
  // With progressive: mozjpeg's script with optimised scans (full DC, luma in two bands and
  // one refinement, each chroma in two bands) in place of libjpeg's.
  bool mozjpegScans = false;
  bool arithmetic = false;
  int restartRows = 0;
  bool subsample = true;      // 4:2:0, else 4:4:4
  int lumaH = 0, lumaV = 0;   // other sampling: luma's factors against chroma's 1 × 1; 0: as above
  int orientation = 0;        // 0: no EXIF segment
  Bytes icc;
};
// A JPEG of an RGB or grey picture (other channel counts: components of no known colour
// space), written with libjpeg as `recipe` says.
Bytes MakeJpeg(const Picture& pict, const JpegRecipe& recipe = {});

enum class CmykKind { kPlain, kAdobeInverted, kYcck };
// A width × height CMYK JPEG of one ink setting (c, m, y, k: 255 = full ink).
Bytes MakeCmykJpeg(int width, int height, const std::uint8_t ink[4], CmykKind kind);

double Psnr(const Picture& a, const Picture& b);
int MaxDiff(const Picture& a, const Picture& b);
// The pixel at (x, y) as 0xRRGGBB.
std::uint32_t PixelAt(const Picture& p, int x, int y);

Bytes ReadAll(const std::string& path);
void WriteAll(const std::string& path, const Bytes& bytes);

// A fresh folder under the system's temporary folder, removed with its content at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Names in the folder, sorted.
  std::vector<std::string> names() const;

 private:
  std::string path_;
};

}  // namespace picresize::testing
