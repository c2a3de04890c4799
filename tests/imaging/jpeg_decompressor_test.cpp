// The decompressor's constructor gives back everything libjpeg allocated when it throws.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>

#include "imaging/format/jpeg/jpeg_decompressor.h"

namespace picresize::testing {
namespace {

using imaging::JpegDecompressor;
using imaging::JpegError;

// libjpeg refuses an empty source, after jpeg_create_decompress has allocated its pools.
// Under the address sanitizer the leak checker at exit sees what is not given back; in the
// plain build the heap in use must not grow with each refused construction.
TEST(JpegDecompressor, AnEmptySourceThrowsAndFreesTheDecompressor) {
  static const std::uint8_t kByte = 0xFF;
  constexpr int kRounds = 256;
  const std::size_t before = mallinfo2().uordblks;
  for (int i = 0; i < kRounds; ++i) {
    EXPECT_THROW(JpegDecompressor(&kByte, 0), JpegError);
  }
  const std::size_t after = mallinfo2().uordblks;
  // Each leaked decompressor keeps more than a kilobyte of pool memory.
  EXPECT_LT(after, before + kRounds * 256) << "heap in use grew by " << (after - before) << " bytes";
}

}  // namespace
}  // namespace picresize::testing
