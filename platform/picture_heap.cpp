#include "platform/picture_heap.h"

#include <malloc.h>

namespace picresize {

void ReusePictureHeap() {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}

void ReleaseFreedHeap() { malloc_trim(0); }

}  // namespace picresize
