// The GIF, TIFF and JPEG encoders when memory runs out at any allocation: the failure comes
// back as a value or as std::bad_alloc from our own code, and never ends the process (as an
// exception unwinding through giflib or libtiff, thrown again from their close, would). And
// a JPEG given up half way, once its output has grown, frees what it holds.
//
// This binary replaces the global operator new so that allocations can be made to fail on
// demand; it holds only these tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <ostream>
#include <string>

#include "imaging/encode/encoders.h"
#include "platform/failure.h"
#include "test_pictures.h"

namespace {

// Every allocation from the failFrom-th one on (counted from arming) fails, as when
// memory has run out for good. Only the test's thread allocates while it is armed.
bool armed = false;
long allocations = 0;
long failFrom = 0;
// Set on the first allocation of at least stopFrom bytes, when stopFrom is not 0.
std::size_t stopFrom = 0;
std::atomic<bool> stopped{false};

void* Allocate(std::size_t size) {
  if (armed && allocations++ >= failFrom) return nullptr;
  if (stopFrom != 0 && size >= stopFrom) stopped = true;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace picresize::testing {
namespace {

using imaging::Bytes;

struct Encoder {
  const char* name;
  Result<Bytes> (*encode)(const Picture&);
};
void PrintTo(const Encoder& e, std::ostream* os) { *os << e.name; }

struct Outcomes {
  int encoded = 0;
  int outOfMemoryValues = 0;
  int exceptions = 0;
};

// Runs `encode` once with memory running out at each allocation in turn, until one run
// needs no allocation beyond the limit.
Outcomes ExhaustEveryAllocation(const Encoder& e, const Picture& pict) {
  Outcomes seen;
  for (long n = 0; n < 100000; ++n) {
    bool thrown = false;
    std::optional<Result<Bytes>> result;
    allocations = 0;
    failFrom = n;
    armed = true;
    try {
      result.emplace(e.encode(pict));
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    armed = false;
    const bool reachedLimit = allocations > n;
    if (thrown) {
      ++seen.exceptions;
    } else if (result->ok()) {
      ++seen.encoded;
    } else {
      EXPECT_EQ(result->failure().number, failure_number::kOutOfMemory)
          << e.name << ", allocation " << n << ": " << result->failure().Text(picresize::Language::kChinese);
      ++seen.outOfMemoryValues;
    }
    if (!reachedLimit) break;
  }
  return seen;
}

class EncoderMemory : public ::testing::TestWithParam<Encoder> {};

TEST_P(EncoderMemory, RunningOutOfMemoryAnywhereIsAFailureNotAnEnd) {
  const Encoder& e = GetParam();
  const Outcomes seen = ExhaustEveryAllocation(e, PhotoLike(40, 30));
  // The last run had memory enough.
  EXPECT_EQ(seen.encoded, 1);
  // Some allocations happen in the library's write callback, where a failure has to come
  // back through the library as a value.
  EXPECT_GT(seen.outOfMemoryValues, 0);
}

// A JPEG above the size for fitted tables writes as it goes, so its output grows in the
// middle; and from planes as well.
Picture PlanesOf(const Picture& rgb) {
  Picture p = rgb;
  p.layout = imaging::PixelLayout::kYCbCr420;
  const std::size_t luma = static_cast<std::size_t>(rgb.width) * static_cast<std::size_t>(rgb.height);
  const std::size_t chroma =
      static_cast<std::size_t>((rgb.width + 1) / 2) * static_cast<std::size_t>((rgb.height + 1) / 2);
  p.pixels.assign(rgb.pixels.begin(), rgb.pixels.begin() + static_cast<std::ptrdiff_t>(luma + 2 * chroma));
  return p;
}

TEST(JpegEncoderMemory, RunningOutWhileTheOutputGrowsIsAFailureNotAnEnd) {
  const Picture rgb = PhotoLike(1100, 1000);
  for (const Picture& p : {rgb, PlanesOf(rgb)}) {
    const Outcomes seen =
        ExhaustEveryAllocation(Encoder{"Jpeg", [](const Picture& q) { return imaging::EncodeJpeg(q, 80); }}, p);
    EXPECT_EQ(seen.encoded, 1);
    EXPECT_GT(seen.outOfMemoryValues, 0);
  }
}

TEST(JpegEncoderMemory, AStopAfterTheOutputHasGrownEndsTheEncodeCleanly) {
  const Picture rgb = PhotoLike(1100, 1000);
  for (const Picture& p : {rgb, PlanesOf(rgb)}) {
    stopped = false;
    stopFrom = std::size_t{1} << 17;  // the first growth of the 64 KiB output
    const Result<Bytes> got = imaging::EncodeJpeg(p, 80, &stopped);
    stopFrom = 0;
    ASSERT_TRUE(stopped.load()) << "the output never grew";
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.failure().number, failure_number::kUserInterrupt);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, EncoderMemory,
    ::testing::Values(Encoder{"Gif", [](const Picture& p) { return imaging::EncodeGif(p); }},
                      Encoder{"TiffLzw24", [](const Picture& p) { return imaging::EncodeTiff(p, 24, 2); }},
                      Encoder{"TiffPalette8", [](const Picture& p) { return imaging::EncodeTiff(p, 8, 6); }},
                      Encoder{"TiffCcitt4", [](const Picture& p) { return imaging::EncodeTiff(p, 1, 4); }}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace picresize::testing
