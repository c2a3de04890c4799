#include "platform/picture_heap.h"

#include <malloc.h>

namespace picresize {

void ReusePictureHeap() {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}

void ReturnFreedPictures() {
  // glibc's own starting threshold, held there: its dynamic threshold would climb to the
  // size of the picture buffers freed and keep them in the heaps again.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
}

void ReleaseFreedHeap() { malloc_trim(0); }

void CapHeapArenas(unsigned arenas) { mallopt(M_ARENA_MAX, static_cast<int>(arenas)); }

}  // namespace picresize
