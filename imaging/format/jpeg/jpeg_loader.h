// JPEG loading through libjpeg-turbo: the full decode, and the fast decode-and-stretch.
//
// Both take the file's bytes, apply the EXIF orientation, carry the ICC profile, and turn
// every libjpeg failure into a Failure value. They follow the LoadOptions: a stop fails
// with number 18; with failOnWarning false, data that ends early or is corrupt is decoded
// as far as it goes and the warning is left in Picture::warning. Grey pictures come out with one channel,
// all others (YCbCr, RGB, CMYK, YCCK) as R, G, B. Any thread; no shared state.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/picture.h"
#include "imaging/picture_io.h"
#include "platform/result.h"

namespace picresize::imaging {

// The default headroom of the fast path: the decoder scales down only as far as keeps at
// least this many decoded pixels per target pixel along each axis. With 2, detailed
// photographs fell to 43.8 dB against the exact area average; with 3 the accuracy set's
// worst photograph is 46 dB.
inline constexpr double kDefaultJpegHeadroom = 3.0;

// The largest error, in levels of one output sample, that leaving a progressive file's scan
// unread may be estimated to cost on the fast path (scan_choice.h). 0 reads every scan. Set
// on the accuracy set made progressive (libjpeg's scan script and mozjpeg's): every output
// stays above 45 dB against the exact area average of the full decode (bench/RESULTS.md).
inline constexpr double kDefaultJpegScanTolerance = 0.25;

Result<Picture> DecodeJpeg(const std::uint8_t* data, std::size_t size, const LoadOptions& options = {});

// The picture stretched to width × height (as shown, i.e. after its orientation; under
// options.target, to FitTarget of that box and the size its header gives), through
// libjpeg-turbo's DCT-domain scaling and a stretch on the decoder's own planes. A scaled
// decode that looks drawn (see SharpContent) is done again at full scale, so that text and
// diagrams come out as the exact area average of the full decode; of a progressive file at
// 1/4 or 1/8, first at 1/2, where finely textured photographs no longer look drawn. Of a progressive file
// whose structure is whole, the scans that the output does not need within scanTolerance
// are skipped unread; any other file has every scan decoded, so that damage is found and
// told as always.
Result<Picture> DecodeJpegStretched(const std::uint8_t* data, std::size_t size, int width,
                                    int height, double headroom = kDefaultJpegHeadroom,
                                    const LoadOptions& options = {},
                                    double scanTolerance = kDefaultJpegScanTolerance);

// The scans of a progressive file that DecodeJpegStretched reads for that target and
// headroom, one flag a scan; empty when it reads every scan (or the file cannot be read).
// For benchmarks and tests.
std::vector<bool> JpegScansRead(const std::uint8_t* data, std::size_t size, int width, int height,
                                double headroom = kDefaultJpegHeadroom, const LoadOptions& options = {},
                                double scanTolerance = kDefaultJpegScanTolerance);

// The scale denominator (1, 2, 4 or 8) that the fast path picks for a picture stored as
// imageWidth × imageHeight and a target of width × height in the stored orientation.
int ChooseJpegScaleDenom(int imageWidth, int imageHeight, int width, int height, double headroom);

}  // namespace picresize::imaging
