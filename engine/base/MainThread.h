#pragma once
// Work handed to the main thread from any thread. The director runs the queue
// once per frame, before scheduled updates, so callbacks see a consistent frame.

#include <functional>

namespace engine {

class MainThread {
public:
    /// Queues task to run on the main thread at the next frame. Thread-safe.
    static void post(std::function<void()> task);
    /// Runs every task queued before this call (tasks posted meanwhile wait for the next call).
    static void runPending();
    /// Number of tasks waiting.
    static size_t pendingCount();
    /// True on the main thread: the one that started the program, or the last to call markMainThread().
    static bool isMainThread();
    /// Makes the calling thread the main thread (the director does it every frame).
    static void markMainThread();
};

}  // namespace engine
