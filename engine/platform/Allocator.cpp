#include "engine/platform/Allocator.h"

#include <cstdlib>  // names the C library (__GLIBC__) before it is asked about

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine::memory {

void tuneAllocator() {
#if defined(__GLIBC__) && defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
    // Large blocks get pages of their own, which go back to the system the moment they are freed. The big
    // buffers here are short-lived: a picture's file, its decoded pixels and the decoder's own buffers
    // (megabytes each), a sound's data. From the heap they would leave holes that stay resident after the
    // load, tens of megabytes in a game of many pictures, and glibc, left to itself, raises its threshold
    // to the largest block freed so far, so after the first big picture they would all come from the heap.
    // A frame's buffers stay under it (a batch of 10,000 sprites' vertices is 800 kB) and keep coming from
    // the heap without page faults; only at 100,000 sprites do a batch's vertices get fresh pages a frame.
    // The trim threshold: a big frame frees a few megabytes (the driver's and ours) at the top of the heap,
    // which glibc would hand back to the system only for the next frame to fault them in again, hundreds
    // of faults a frame at 10,000 sprites; up to 32 MB stays. What is freed when a screen goes is handed
    // back by returnFreedHeap().
    static const bool tuned =
        mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 32 << 20) == 1;
    (void)tuned;
#endif
}

void returnFreedHeap() {
#if defined(__GLIBC__)
    // Free memory in the middle of the heap stays with the process, where the system cannot see it is free,
    // unless it is trimmed.
    malloc_trim(0);
#endif
}

}  // namespace engine::memory
