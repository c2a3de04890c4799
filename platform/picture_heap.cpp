#include "platform/picture_heap.h"

#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>

namespace picresize {

namespace {

// What one heap of a worker (a malloc arena) takes of the address space as soon as it is
// made, whether used or not: glibc's largest heap on 64 bits.
constexpr std::uint64_t kArenaReservation = std::uint64_t{64} << 20;

}  // namespace

void ReusePictureHeap() {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  // Under an address-space limit (ulimit -v) every worker that meets another in malloc gets
  // an arena of its own, 64 MiB of the limit each: 15 workers under 400 MB left no room for
  // a picture even alone, and more of them meet now that they no longer wait for each
  // other's wake-ups. At most one arena for each 4 x 64 MiB of the limit, at least one.
  rlimit space{};
  if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
    const std::uint64_t arenas = static_cast<std::uint64_t>(space.rlim_cur) / (4 * kArenaReservation);
    mallopt(M_ARENA_MAX, static_cast<int>(arenas < 1 ? 1 : arenas > 64 ? 64 : arenas));
  }
}

void ReleaseFreedHeap() { malloc_trim(0); }

void CapHeapArenas(unsigned arenas) { mallopt(M_ARENA_MAX, static_cast<int>(arenas)); }

}  // namespace picresize
