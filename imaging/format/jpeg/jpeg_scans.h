// The scans of a JPEG file, found by their markers without decoding them: where each one's
// header and entropy-coded data lie, and what it codes (components, spectral band, bits).
// What lets the fast path read only the scans of a progressive file that its output needs
// (scan_choice.h) and skip the others whole.
//
// A file is `regular` when nothing in its structure would make libjpeg warn or stop: every
// segment whole within the bytes, every scan header well formed and ended by a marker, the
// restart markers of each scan in order, and EOI at the end. Only a regular file may have
// scans skipped: anything else is decoded in full, so that its damage is found and told
// exactly as it always is. Plain functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace picresize::imaging::jpeg {

struct JpegScan {
  std::uint64_t at = 0;   // its SOS marker
  std::uint64_t end = 0;  // past its entropy-coded data: the marker after it
  int componentCount = 0;
  std::array<std::uint8_t, 4> components{};  // component identifiers, as in the frame header
  int ss = 0, se = 0, ah = 0, al = 0;        // spectral band and successive approximation bits
  std::uint32_t restarts = 0;                // RSTn markers within its data
  std::uint32_t restartInterval = 0;         // MCUs between them, as the last DRI before it set
};

struct JpegScanScript {
  std::vector<JpegScan> scans;
  bool regular = false;
};

// Walks at most maxScans scans (a file with more is not regular: the decoder refuses it).
JpegScanScript WalkJpegScans(std::span<const std::uint8_t> jpeg, std::size_t maxScans);

}  // namespace picresize::imaging::jpeg
