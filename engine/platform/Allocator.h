#pragma once
// The process's allocator: how it is set up, and handing freed heap back to
// the system once a screen's data has been let go. Resident memory is what a
// phone counts when it chooses an app to end in the background, so memory
// that is free but still resident costs as much as memory in use.

namespace engine::memory {

/// Sets the allocator up for this app (once; later calls do nothing). Called before the first frame by
/// the renderer, which every host makes before it loads anything.
void tuneAllocator();

/// Hands the heap freed anywhere in the heap (not only at its top) back to the system.
void returnFreedHeap();

}  // namespace engine::memory
