#pragma once
// The host's memory warnings (a phone's trim-memory call). A well-behaved app
// then drops whatever it can make again: every cache lets go of the entries
// the running scene does not use (textures, sprite frames, sheets, skeleton
// data, decoded sounds). What is dropped comes back from the assets when it
// is next asked for, so the running scene is unchanged and the next ones
// still find what they name. Animations are kept: they are made in code and
// could not come back.
//
// Caches take part by registering once, when they are made: what they hold
// (for the counters) and how they trim.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine::memory {

/// What one kind of cached thing holds, or what a trim let go of: a count and, where known, bytes.
struct Holding {
    std::string what;  ///< "textures", "sprite frames" ...
    size_t entries = 0;
    size_t bytes = 0;
};

/// Registers a cache: holding() says what it holds now, trim() drops what the running scene does not use
/// and says what it let go.
void addCache(std::string what, std::function<Holding()> holding, std::function<Holding()> trim);

/// The engine's own counters: every registered cache, the bytes of pixels textures hold on the CPU, the
/// textures on the GPU and their bytes, and the process's resident memory.
struct Counters {
    std::vector<Holding> caches;
    size_t cpuPixelBytes = 0, gpuTextures = 0, gpuTextureBytes = 0;
    size_t residentBytes = 0;
};
Counters counters();

/// The warning: every cache trims, freed heap goes back to the system, and one log line says how much
/// resident memory was freed and of what. Traces "memory.warning" with the counters before and after.
/// Returns what each cache let go.
std::vector<Holding> handleWarning();

}  // namespace engine::memory
