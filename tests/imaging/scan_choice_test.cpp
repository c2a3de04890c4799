// Which scans of a progressive JPEG an output needs: never one that libjpeg could not read
// without the scans before it, every one at full size, fewer as the output shrinks.
#include <gtest/gtest.h>

#include <bitset>
#include <vector>

#include "imaging/format/jpeg/scan_choice.h"

namespace picresize::imaging::jpeg {
namespace {

JpegScan S(std::vector<std::uint8_t> ids, int ss, int se, int ah, int al) {
  JpegScan s;
  s.componentCount = static_cast<int>(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) s.components[i] = ids[i];
  s.ss = ss;
  s.se = se;
  s.ah = ah;
  s.al = al;
  return s;
}

// libjpeg's standard script for YCbCr, and mozjpeg's with optimised scans.
const std::vector<JpegScan> kLibjpeg = {S({1, 2, 3}, 0, 0, 0, 1), S({1}, 1, 5, 0, 2),  S({3}, 1, 63, 0, 1),
                                        S({2}, 1, 63, 0, 1),       S({1}, 6, 63, 0, 2), S({1}, 1, 63, 2, 1),
                                        S({1, 2, 3}, 0, 0, 1, 0), S({3}, 1, 63, 1, 0), S({2}, 1, 63, 1, 0),
                                        S({1}, 1, 63, 1, 0)};
const std::vector<JpegScan> kMozjpeg = {S({1, 2, 3}, 0, 0, 0, 0), S({1}, 1, 5, 0, 1), S({1}, 6, 63, 0, 1),
                                        S({1}, 1, 63, 1, 0),       S({2}, 1, 8, 0, 0), S({2}, 9, 63, 0, 0),
                                        S({3}, 1, 8, 0, 0),        S({3}, 9, 63, 0, 0)};

// 4:2:0 at quality 90: steps growing with frequency.
ScanFrame Frame(double footprint) {
  ScanFrame f;
  f.maxHSamp = f.maxVSamp = 2;
  for (int id = 1; id <= 3; ++id) {
    ScanComponent c;
    c.id = id;
    c.hSamp = c.vSamp = id == 1 ? 2 : 1;
    for (int r = 0; r < 8; ++r) {
      for (int k = 0; k < 8; ++k) c.quant[static_cast<std::size_t>(r * 8 + k)] = static_cast<std::uint16_t>(2 + (r + k) * (id == 1 ? 1 : 2));
    }
    f.components.push_back(c);
  }
  f.footprintX = f.footprintY = footprint;
  return f;
}

// The coefficients a scan codes, as bits: 64 for each component identifier.
std::bitset<64 * 8> Coefficients(const JpegScan& scan) {
  std::bitset<64 * 8> bits;
  for (int i = 0; i < scan.componentCount; ++i) {
    for (int k = scan.ss; k <= scan.se; ++k) bits.set(scan.components[static_cast<std::size_t>(i)] * 64u + static_cast<unsigned>(k));
  }
  return bits;
}

bool Overlap(const JpegScan& a, const JpegScan& b) { return (Coefficients(a) & Coefficients(b)).any(); }

TEST(ScanChoice, ReadsWhatLibjpegNeedsEverythingAtFullSizeAndLessAsTheOutputShrinks) {
  for (const std::vector<JpegScan>* script : {&kLibjpeg, &kMozjpeg}) {
    SCOPED_TRACE(script == &kLibjpeg ? "libjpeg" : "mozjpeg");
    EXPECT_EQ(ChooseScans(Frame(1), *script, 0.5), std::vector<bool>(script->size(), true));
    std::vector<bool> before(script->size(), true);
    for (double footprint : {1.5, 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 16.0, 32.0, 64.0, 500.0}) {
      SCOPED_TRACE(footprint);
      const std::vector<bool> read = ChooseScans(Frame(footprint), *script, 0.5);
      for (std::size_t s = 0; s < script->size(); ++s) {
        if ((*script)[s].ss == 0) {
          EXPECT_TRUE(read[s]) << "DC scan " << s;
        }
        // A smaller output never reads a scan that a larger one skipped.
        if (read[s]) {
          EXPECT_TRUE(before[s]) << "scan " << s;
        }
        // A refinement is read only with every earlier scan of its coefficients.
        for (std::size_t t = 0; t < s && read[s]; ++t) {
          if (Overlap((*script)[t], (*script)[s])) {
            EXPECT_TRUE(read[t]) << "scan " << t << " before " << s;
          }
        }
      }
      before = read;
    }
    // Small outputs leave out the bulk: the luma's last refinement.
    EXPECT_FALSE(before.back() && script == &kLibjpeg);
    EXPECT_FALSE(before[3]);
  }
}

TEST(ScanChoice, ReadsEveryScanOfAScriptThatNamesAComponentTheFrameLacks) {
  std::vector<JpegScan> script = kLibjpeg;
  script[9].components[0] = 7;
  EXPECT_EQ(ChooseScans(Frame(16), script, 0.5), std::vector<bool>(script.size(), true));
}

}  // namespace
}  // namespace picresize::imaging::jpeg
