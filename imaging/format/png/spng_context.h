// SpngContext: a libspng context that frees itself, for the PNG reader and the PNG writer,
// and that tells a failed allocation from a bad file.
//
// libspng reports every failure as a return code (no longjmp, no callback), but zlib's
// allocations that fail inside a stream come back as a stream error, like damaged data. So
// the context, and zlib through it, allocate through functions that note a failure for the
// thread, which AllocationFailed() reads. One context per picture and thread.
#pragma once

#include <spng.h>

#include <memory>

namespace picresize::imaging {

struct SpngContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

class SpngContext {
 public:
  // A context for `flags` (spng_ctx_new's); empty when even that could not be allocated.
  explicit SpngContext(int flags);
  spng_ctx* get() const { return ctx_.get(); }
  explicit operator bool() const { return ctx_ != nullptr; }
  // Whether an allocation of libspng or zlib has failed on this thread since this context
  // was made.
  bool AllocationFailed() const;

 private:
  std::unique_ptr<spng_ctx, SpngContextFree> ctx_;
};

}  // namespace picresize::imaging
