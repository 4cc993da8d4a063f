#pragma once
// Ending the process. Every end goes through here, whether the program
// returns from main() or something calls exitProcess() from inside a frame
// (a notice whose button ends the app): the engine is taken down in one
// order, while everything it depends on still exists, and the trace records
// the exit last. Tests can intercept exitProcess instead of dying.

#include <functional>

namespace engine {

/// Runs fn when the process ends, before the engine itself is taken down (a host stops its own threads
/// here, while the main-thread queue they post to still exists). The last one added runs first. Returns an
/// id for removeShutdownStep.
int addShutdownStep(std::function<void()> fn);
/// Drops a shutdown step (unknown ids are ignored).
void removeShutdownStep(int id);

/// Takes the engine down in its one order: the shutdown steps, network transfers, the scenes with their
/// nodes, actions and listeners, sound, tasks still waiting for the main thread; then writes the trace line
/// "exit" with the status and closes the trace. Runs once; later calls do nothing. What stays is only
/// memory, so static destructors that follow find nothing that calls back into the engine.
void shutdownEngine(int status);

/// Records the exit, shuts the engine down and ends the process with status. With a handler installed
/// (tests) it traces the exit, calls the handler instead and returns, so callers must not rely on it not
/// returning.
void exitProcess(int status);
/// Replaces the real exit (tests); null restores it.
void setExitHandler(std::function<void(int status)> handler);

}  // namespace engine
