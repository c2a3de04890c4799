// Which scans of a progressive JPEG an area-averaged output needs.
//
// An output pixel that averages many source pixels sees little of a block's high
// frequencies and nothing of the last bits of its small coefficients: the scans that carry
// only those can be skipped unread, which is most of a progressive file's bytes and most of
// its decoding time when the target is small. Each scan is weighed by the largest error in
// levels that leaving it out could put into one output pixel, from the quantisation steps
// of its coefficients, the bits it carries and how much of each coefficient's basis
// function survives the average over the output pixel's box (BoxGain); one that can cost
// more than the tolerance is read, and so is every earlier scan that it refines (libjpeg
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

// One flag a scan: read it. Every scan is read when the frame names a component that the
// script does not know, or the other way round.
std::vector<bool> ChooseScans(const ScanFrame& frame, const std::vector<JpegScan>& scans, double tolerance);

}  // namespace picresize::imaging::jpeg
