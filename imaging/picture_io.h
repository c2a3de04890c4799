// The imaging entry points that the batch and the window use.
//
// All of them run on any thread and keep no state between calls; none shows anything.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "imaging/picture.h"
#include "imaging/target_size.h"
#include "platform/result.h"

namespace picresize::imaging {

// The canvas width for a target width W: W rounded half to even, or 0 when that is not an
// int (NaN, infinite or too large).
int CanvasWidth(double W);

// Loads the picture at `path` (raw bytes) by its content, its orientation applied.
Result<Picture> LoadPicture(const std::string& path);

// The whole picture onto exactly width × height, each target pixel the area average of the
// source pixels it covers.
Picture Stretch(const Picture& source, int width, int height);

// How a load may end early or go on past a fault.
struct LoadOptions {
  // A decoder warning (data cut short, a corrupt segment) fails the load; when false the
  // picture is kept as far as it decodes and the warning is left in Picture::warning.
  bool failOnWarning = true;
  // Once this reads true, the load gives up as soon as it can (the batch is stopping) and
  // fails with number 18 (kUserInterrupt). It is read between rows (every few rows) and
  // between scans.
  const std::atomic<bool>* abandon = nullptr;
  // LoadStretched calls this once it has read the header and before it reads the rest of the
  // file or decodes, with the estimated peak of the load and of saving its result
  // (memory_estimate.h); it may wait there for the memory. When it returns false the load
  // gives up at once.
  std::function<bool(std::uint64_t peakBytes)> reserveMemory;
  // What the result will be saved as (".jpg", …), for that estimate; empty: the costliest.
  std::string saveType;
  // How LoadStretched's width × height becomes the picture's own target once its header (and
  // its orientation) or its decoded size is known; exact by default, the window's rule.
  TargetPolicy target{};
  // Called on the loading thread each time the load reads `abandon`: follows a long load,
  // or stops it at a known point.
  std::function<void()> progress;
};

// Load and stretch in one go, on the fast path (the decoder scales first where that keeps
// the result within the quality bound). What the batch calls for every entry. The result is
// width × height, or, under options.target, FitTarget of that box and the picture as shown.
Result<Picture> LoadStretched(const std::string& path, int width, int height,
                              const LoadOptions& options = {});

// Encodes `pict` to `fileName` in the format `picType` names (".jpg", ".png", ".gif",
// ".tiff", ".bmp", case counting; anything else fails with number 9 and writes nothing).
// Written to a temporary file in the same folder and renamed over `fileName`, so a failed
// save leaves no partial file and an earlier file of that name untouched. Once `abandon`
// reads true, before the file is written, the save gives up with number 18 and writes
// nothing (the JPEG encoder stops between its rows); a write that has begun completes.
Status EncodePicture(const Picture& pict, const std::string& fileName, std::string_view picType,
                     int quality, int tiffColorDepth, int tiffCompression,
                     const std::atomic<bool>* abandon = nullptr);

// How a picture is saved: a type of the table (EncodePicture's, and for picresize-batch
// ".webp" and ".avif") and its parameters.
struct SaveParameters {
  std::string picType = ".jpg";
  int quality = 80;  // JPEG, lossy WebP, AVIF: 0 to 100
  int tiffColorDepth = 24;
  int tiffCompression = 6;
  bool lossless = false;  // WebP
  // JPEG, WebP and AVIF: the file is the highest quality up to `quality` whose file has at
  // most this many bytes (encode/fit_bytes.h); one that does not fit even at quality 0
  // fails with kDoesNotFit and writes nothing. 0: no limit.
  std::uint64_t maxBytes = 0;
};

// What a save wrote: the quality it took (with maxBytes, the one the search found), the
// encodes it took, and the file's bytes.
struct SavedFile {
  int quality = 0;
  int encodes = 0;
  std::uint64_t bytes = 0;
  std::vector<FailureNote> notKept;  // kept metadata the format could not hold (TIFF's)
};

// EncodePicture with `parameters`, the same guarantees kept.
Result<SavedFile> SavePictureFile(const Picture& pict, const std::string& fileName, const SaveParameters& parameters,
                                  const std::atomic<bool>* abandon = nullptr);

}  // namespace picresize::imaging
