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
    /// True on the thread that first ran runPending() (or called markMainThread()).
    static bool isMainThread();
    static void markMainThread();
};

}  // namespace engine
