#pragma once
// Ending the process. Every deliberate exit goes through exitProcess so the
// trace records it and tests can intercept it instead of dying.

#include <functional>

namespace engine {

/// Records the exit (trace line "exit" with the status) and ends the process. With a handler
/// installed (tests) it calls the handler instead and returns, so callers must not rely on it not returning.
void exitProcess(int status);
/// Replaces the real exit (tests); null restores it.
void setExitHandler(std::function<void(int status)> handler);

}  // namespace engine
