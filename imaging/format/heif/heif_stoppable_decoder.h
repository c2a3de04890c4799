// A decoder plugin for libheif that wraps its own HEVC and AV1 decoders so that a decode can
// stop between the tiles of a grid picture (a phone's HEIC is 48 or more tiles of 512 × 512).
// libheif 1.15 has no way to stop a decode once it has begun and reports no progress, and a
// 12 MP picture takes half a second on one core: without this a stop would wait for the
// whole picture.
//
// Register(ctx) puts the wrappers into one libheif context; StopScope makes the decodes that
// the context runs on this thread, while it lives, give up at the next tile once `abandon`
// reads true (the context must decode on the calling thread: heif_context_set_max_decoding_threads
// 0). Any thread; each thread's scope is its own.
#pragma once

#include <atomic>

struct heif_context;

namespace picresize::imaging {

class HeifStopScope {
 public:
  explicit HeifStopScope(const std::atomic<bool>* abandon);
  ~HeifStopScope();
  HeifStopScope(const HeifStopScope&) = delete;
  HeifStopScope& operator=(const HeifStopScope&) = delete;

  // Whether a decode on this thread gave up for the stop since the scope began.
  static bool Stopped();
};

// Registers the wrappers with `ctx`, above libheif's own decoders. Without libheif's
// decoders for a format nothing is registered for it (libheif then fails the picture).
void RegisterStoppableDecoders(heif_context* ctx);

}  // namespace picresize::imaging
