// ReusePictureHeap: the process's allocator keeps a picture's freed buffers for the next one.
//
// A picture's buffers (some 16 MB at 1024 x 768, more at larger targets) would each come
// from a fresh mapping and go back at its end: the page faults and the clearing of every
// new page then cost about a tenth of a picture's time (perf, 12 MP to 1024 x 768). Kept in
// the workers' heaps, the next picture reuses them; blocks beyond 32 MB still get their own
// mapping. The settings are the process's own, so every main() that runs batches calls
// this once at start-up, before any worker runs; the batch gives back what the heaps keep
// when it ends (ReleaseFreedHeap).
//
// Under a memory limit that counts resident memory (a cgroup's), what each worker's heap
// keeps is resident for the whole batch: 15 workers kept some 150 MB for pictures that had
// gone. There the batch calls ReturnFreedPictures() before its workers start instead: every
// block beyond 128 KiB gets its own mapping, unmapped when it is freed, and a heap gives the
// free memory at its top back once it is over 128 KiB, so a freed picture leaves the
// process at once (bench/memory/limit.sh: 12 MP to 1920 x 1440, 8 % slower a picture).
#pragma once

namespace picresize {

void ReusePictureHeap();
// Freed pictures go back to the system at once (see above). Process-wide, for the rest of
// the process's life or until ReusePictureHeap(); called before a batch starts its workers.
void ReturnFreedPictures();
// Returns the heaps' free memory to the system.
void ReleaseFreedHeap();
// Lets the allocator make at most `arenas` arenas (job::FitHeapArenas); those made already
// stay. Process-wide: called before a batch starts its workers.
void CapHeapArenas(unsigned arenas);

}  // namespace picresize
