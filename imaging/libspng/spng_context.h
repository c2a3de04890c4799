// SpngContext: a libspng context that frees itself, for the PNG reader and the PNG writer.
//
// libspng reports every failure as a return code (no longjmp, no callback), so these
// owners are all the glue it needs. One context per picture and thread.
#pragma once

#include <spng.h>

#include <memory>

namespace picresize::imaging {

struct SpngContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngContextFree>;

}  // namespace picresize::imaging
