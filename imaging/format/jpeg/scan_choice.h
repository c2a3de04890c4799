// Which scans of a progressive JPEG an area-averaged output needs.
//
// An output pixel that averages many source pixels sees little of a block's high
// frequencies and nothing of the last bits of its small coefficients: the scans that carry
// only those can be skipped unread, which is most of a progressive file's bytes and most of
// its decoding time when the target is small. Each scan is weighed by the largest error in
// levels that leaving it out could put into one output pixel, from the quantisation steps
// of its coefficients, the bits it carries and how much of each coefficient's basis
// function survives the average over the output pixel's box (BoxGain), counting only the
// coefficients that the decoder's inverse DCT at the chosen scale reads (IdctReads): one
// that can cost more than the tolerance is read, and so is every earlier scan that it refines (libjpeg
// reads a refinement only on the bits before it). The DC scans are always read: they are
// the picture itself, and small. Plain functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/format/jpeg/jpeg_scans.h"

namespace picresize::imaging::jpeg {

struct ScanComponent {
  int id = 0;
  int hSamp = 1, vSamp = 1;
  std::array<std::uint16_t, 64> quant{};  // quantisation steps, in natural (row-major) order
  // Samples a side that the decoder's inverse DCT makes of each of its 8 × 8 blocks: 8 at
  // full scale, 4, 2 or 1 scaled (libjpeg's DCT_scaled_size; a subsampled chroma plane may
  // be scaled less than the luma).
  int idctSize = 8;
};

struct ScanFrame {
  int maxHSamp = 1, maxVSamp = 1;
  std::vector<ScanComponent> components;
  // Full-scale source pixels that one output pixel averages, along each axis.
  double footprintX = 1, footprintY = 1;
};

// The root mean square, over the box's positions against the 8-sample blocks, of the average
// over a box `samples` long of the 1-D DCT basis function of frequency u (0–7), each block
// counted apart (its coefficients' errors are independent of its neighbours').
double BoxGain(int u, double samples);

// Whether libjpeg-turbo's inverse DCT that makes idctSize samples a side of a block reads the
// coefficient at (row, column): its 4 × 4 one leaves out row and column 4, its 2 × 2 one
// rows and columns 2, 4 and 6, its 1 × 1 one everything but the DC (jidctred.c, and its SIMD
// versions alike). A coefficient it never reads cannot change the output.
bool IdctReads(int idctSize, int row, int column);

// One flag a scan: read it. Every scan is read when the frame names a component that the
// script does not know, or the other way round.
std::vector<bool> ChooseScans(const ScanFrame& frame, const std::vector<JpegScan>& scans, double tolerance);

}  // namespace picresize::imaging::jpeg
