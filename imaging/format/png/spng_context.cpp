#include "imaging/format/png/spng_context.h"

#include <cstdlib>

namespace picresize::imaging {

namespace {

// Set by a failed allocation and cleared by each new context: libspng's allocator takes no
// argument of ours, and a context never leaves the thread that made it.
thread_local bool allocationFailed = false;

void* Noted(void* p) {
  if (p == nullptr) allocationFailed = true;
  return p;
}

void* Malloc(std::size_t size) { return Noted(std::malloc(size)); }
void* Realloc(void* p, std::size_t size) { return Noted(std::realloc(p, size)); }
void* Calloc(std::size_t count, std::size_t size) { return Noted(std::calloc(count, size)); }
void Free(void* p) { std::free(p); }

}  // namespace

SpngContext::SpngContext(int flags) {
  allocationFailed = false;
  spng_alloc alloc{Malloc, Realloc, Calloc, Free};
  ctx_.reset(spng_ctx_new2(&alloc, flags));
}

bool SpngContext::AllocationFailed() const { return allocationFailed; }

}  // namespace picresize::imaging
