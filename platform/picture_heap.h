// ReusePictureHeap: the process's allocator keeps a picture's freed buffers for the next one.
//
// A picture's buffers (some 16 MB at 1024 x 768, more at larger targets) would each come
// from a fresh mapping and go back at its end: the page faults and the clearing of every
// new page then cost about a tenth of a picture's time (perf, 12 MP to 1024 x 768). Kept in
// the workers' heaps, the next picture reuses them; blocks beyond 32 MB still get their own
// mapping. The settings are the process's own, so every main() that runs batches calls
// this once at start-up, before any worker runs; the batch gives back what the heaps keep
// when it ends (ReleaseFreedHeap).
#pragma once

namespace picresize {

void ReusePictureHeap();
// Returns the heaps' free memory to the system.
void ReleaseFreedHeap();
// Lets the allocator make at most `arenas` arenas (job::FitHeapArenas); those made already
// stay. Process-wide: called before a batch starts its workers.
void CapHeapArenas(unsigned arenas);

}  // namespace picresize
