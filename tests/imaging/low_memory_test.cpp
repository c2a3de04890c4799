// Loading when memory runs out: under an address-space limit that is raised step by step
// from what the process already holds, so that each of the load's allocations in turn is
// the one that fails, every load gives the whole picture or fails with its reason; none
// crashes. Each kind runs in a child process (a death test), so its limit binds no other
// test; sanitizers reserve more address space than any limit would leave, so it runs in the
// plain build only.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "imaging/decode/picture_bytes.h"
#include "imaging/picture_io.h"
#include "platform/failure.h"
#include "test_pictures.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PICRESIZE_NO_ADDRESS_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PICRESIZE_NO_ADDRESS_LIMIT 1
#endif
#endif

namespace picresize::imaging {
namespace {

using testing::Bytes;
using testing::PhotoLike;
namespace fn = failure_number;

constexpr int kSide = 512;

Bytes QtFile(QImage image, const char* format) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return Bytes(out.begin(), out.end());
}

QImage Photo(QImage::Format format) {
  const Picture p = PhotoLike(kSide, kSide);
  QImage rgb(p.pixels.data(), p.width, p.height, p.width * 3, QImage::Format_RGB888);
  return rgb.convertToFormat(format);
}

Bytes Transparent() {
  QImage image(kSide, kSide, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return QtFile(image, "PNG");
}

Bytes OurFile(const char* type) {
  const testing::TempDir dir;
  const std::string path = dir.file(std::string("p") + type);
  EXPECT_TRUE(EncodePicture(PhotoLike(kSide, kSide), path, type, 90, 24, 6).ok());
  return testing::ReadAll(path);
}

[[maybe_unused]] std::uint64_t AddressSpaceBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// What goes wrong when the file that `make` gives is loaded under each limit from what is
// held before the first one up to `room` beyond it, in steps of `step`; empty when every load
// gave the picture or failed for want of memory, saying so.
[[maybe_unused]] std::string LoadsUnderEveryLimit(Bytes (*make)(), std::uint64_t room, std::uint64_t step) {
  // Every large block mapped and unmapped on its own, never kept for reuse, from the first:
  // the address space then grows by each allocation in turn, and one step of the limit at a
  // time meets each of them.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
  mallopt(M_TRIM_THRESHOLD, 0);
  const Bytes file = make();
  // Loaded once before, so that the readers' plugins and the libraries' first allocations
  // are in.
  const Result<Picture> expected = DecodePicture(file.data(), file.size());
  if (!expected) return "no load without a limit: " + expected.failure().Text(picresize::Language::kChinese);
  malloc_trim(0);
  rlimit before{};
  ::getrlimit(RLIMIT_AS, &before);
  std::ostringstream problems;
  int loaded = 0, failed = 0;
  const std::uint64_t held = AddressSpaceBytes();
  for (std::uint64_t extra = 0; extra <= room; extra += step) {
    rlimit limited = before;
    limited.rlim_cur = held + extra;
    ::setrlimit(RLIMIT_AS, &limited);
    const Result<Picture> got = DecodePicture(file.data(), file.size());
    ::setrlimit(RLIMIT_AS, &before);
    if (got.ok()) {
      ++loaded;
      if (got.value().width != expected.value().width || got.value().height != expected.value().height ||
          got.value().pixels != expected.value().pixels) {
        problems << "another picture with " << extra / 1024 << " KiB left; ";
      }
    } else {
      ++failed;
      const Failure& f = got.failure();
      // Out of memory, in words that say so, whichever allocation it was.
      if (f.number != fn::kOutOfMemory || f.Text(picresize::Language::kChinese).find("内存不足") == std::string::npos) {
        problems << "with " << extra / 1024 << " KiB left: " << f.number << " " << f.Text(picresize::Language::kChinese) << "; ";
      }
    }
  }
  // The steps went from too little for anything to enough for the whole load.
  if (failed == 0) problems << "no limit was low enough to fail; ";
  if (loaded == 0) problems << "no limit was high enough to load; ";
  return problems.str();
}

struct Kind {
  const char* name;
  Bytes (*make)();
};
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

class LowMemory : public ::testing::TestWithParam<Kind> {};

TEST_P(LowMemory, EveryLoadGivesThePictureOrSaysItRanOut) {
#ifdef PICRESIZE_NO_ADDRESS_LIMIT
  GTEST_SKIP() << "a sanitizer's shadow memory leaves no address-space limit usable";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A deep PNG or a GIF holds 11 bytes a pixel at once at most, with a megabyte beside.
  EXPECT_EXIT(
      {
        // A load that waits forever (as Qt's conversion does for a pool thread that could
        // not start) ends the child, and fails the test, instead of hanging it.
        ::alarm(60);
        const std::string problems = LoadsUnderEveryLimit(GetParam().make, 16ull * kSide * kSide + (2 << 20), 64 * 1024);
        std::fputs(problems.c_str(), stderr);
        std::exit(problems.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, LowMemory,
    ::testing::Values(Kind{"transparent_png", Transparent},
                      Kind{"opaque_png", [] { return QtFile(Photo(QImage::Format_RGB32), "PNG"); }},
                      Kind{"palette_png", [] { return QtFile(Photo(QImage::Format_Indexed8), "PNG"); }},
                      Kind{"deep_png", [] { return QtFile(Photo(QImage::Format_RGBA64), "PNG"); }},
                      Kind{"gif", [] { return OurFile(".gif"); }}, Kind{"bmp", [] { return OurFile(".bmp"); }},
                      Kind{"baseline_jpeg", [] { return OurFile(".jpg"); }},
                      Kind{"progressive_jpeg",
                           [] { return testing::MakeJpeg(PhotoLike(kSide, kSide), {.progressive = true}); }}),
    [](const auto& k) { return std::string(k.param.name); });

}  // namespace
}  // namespace picresize::imaging
