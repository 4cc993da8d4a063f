/*
 * Keeps a process-wide list of registered caches and, on a warning, has each one trim itself, then
 * hands freed heap back to the system. Counters are taken before and after, so the log and the
 * trace can report how far resident memory fell, and the trace also carries what the caches say
 * they dropped.
 */
#include "engine/platform/MemoryWarning.h"

#include <unistd.h>

#include <cstdio>

#include "engine/assets/Texture2D.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/Allocator.h"
#include "engine/render/Renderer.h"

namespace engine::memory {
namespace {

struct Cache {
    std::string what;
    std::function<Holding()> holding, trim;
};

// A function-local static is built on first use, so a cache may register from another file's
// static initializer.
std::vector<Cache>& caches() {
    static std::vector<Cache> c;
    return c;
}

size_t residentBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    const int n = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    // The second field of statm counts resident pages, so it is multiplied by the page size: 5000
    // pages of 4096 bytes make 20,480,000. An unreadable file gives 0.
    return n == 2 ? size_t(resident) * size_t(::sysconf(_SC_PAGESIZE)) : 0;
}

double megabytes(size_t bytes) {
    return double(bytes) / (1 << 20);
}

/// The counters as a JSON object: resident and texture bytes, and each cache's entries and bytes.
std::string countersJson(const Counters& c) {
    std::string json = "{\"residentBytes\":" + std::to_string(c.residentBytes) +
                       ",\"gpuTextures\":" + std::to_string(c.gpuTextures) +
                       ",\"cpuPixelBytes\":" + std::to_string(c.cpuPixelBytes) +
                       ",\"gpuTextureBytes\":" + std::to_string(c.gpuTextureBytes) + ",\"caches\":{";
    for (size_t i = 0; i < c.caches.size(); ++i) {
        if (i) json += ',';
        trace::appendJsonString(json, c.caches[i].what);
        json += ":{\"entries\":" + std::to_string(c.caches[i].entries) +
                ",\"bytes\":" + std::to_string(c.caches[i].bytes) + "}";
    }
    return json + "}}";
}

}  // namespace

// Both functions stay in the list, so what they capture must outlive every later count or warning.
// They must not register caches themselves, since that could reallocate the list while it is being
// walked.
void addCache(std::string what, std::function<Holding()> holding, std::function<Holding()> trim) {
    caches().push_back({std::move(what), std::move(holding), std::move(trim)});
}

Counters counters() {
    Counters c;
    for (const Cache& cache : caches()) c.caches.push_back(cache.holding());
    c.cpuPixelBytes = Texture2D::getCpuPixelBytes();
    // Without a current renderer both GPU figures stay 0.
    if (const Renderer* r = Renderer::getCurrent()) {
        c.gpuTextures = r->getTextureCount();
        c.gpuTextureBytes = r->getTextureBytes();
    }
    c.residentBytes = residentBytes();
    return c;
}

std::vector<Holding> handleWarning() {
    const Counters before = counters();
    std::vector<Holding> freed;
    for (const Cache& cache : caches()) freed.push_back(cache.trim());
    // Comes after the trims, which free the memory, and before the second count, which would
    // otherwise miss the drop.
    memory::returnFreedHeap();
    const Counters after = counters();
    size_t bytes = 0;
    std::string parts;
    for (const Holding& h : freed) {
        bytes += h.bytes;
        // A cache that dropped no entries is left out of the text, though its bytes still count.
        // 12 textures holding 3,670,016 bytes read as "12 textures (3.5 MB)"; a longer part is cut
        // to fit the buffer.
        if (h.entries == 0) continue;
        char part[128];
        if (h.bytes > 0)
            std::snprintf(part, sizeof part, "%s%zu %s (%.1f MB)", parts.empty() ? "" : ", ", h.entries,
                          h.what.c_str(), megabytes(h.bytes));
        else
            std::snprintf(part, sizeof part, "%s%zu %s", parts.empty() ? "" : ", ", h.entries, h.what.c_str());
        parts += part;
    }
    // What the process holds is the measure that counts; the caches' own sums miss what their entries hold
    // beyond pictures (parsed skeletons and sheets, the heap given back).
    const size_t resident =
        before.residentBytes > after.residentBytes ? before.residentBytes - after.residentBytes : 0;
    log("memory warning: freed %.1f MB (resident %.1f MB, was %.1f MB): %s", megabytes(resident),
        megabytes(after.residentBytes), megabytes(before.residentBytes),
        parts.empty() ? "nothing the running scene does not use was cached" : parts.c_str());
    TraceEvent("memory.warning")
        .integer("freedBytes", int64_t(resident))
        .integer("freedCacheBytes", int64_t(bytes))
        .raw("before", countersJson(before))
        .raw("after", countersJson(after))
        .emit();
    return freed;
}

}  // namespace engine::memory
