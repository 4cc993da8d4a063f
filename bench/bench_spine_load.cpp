// Loading cost of a large skeleton: 40,000 bones in a branching rig, a slot
// and a keyed rotation per bone, read from JSON against a one-region atlas.
// Every bone names its parent and every slot its bone, so a loader that finds
// names by searching its lists grows with the square of the file; one that
// indexes them by name stays linear. Prints the milliseconds per load.

#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/platform/FileUtils.h"
#include "engine/spine/SkeletonData.h"

namespace {

constexpr int kBones = 40000;
constexpr int kLoads = 3;

using namespace engine;

std::string makeSkeletonJson() {
    std::string bones = R"({"name":"b0"})", slots, timelines;
    for (int i = 1; i < kBones; ++i)
        bones +=
            ",{\"name\":\"b" + std::to_string(i) + "\",\"parent\":\"b" + std::to_string((i - 1) / 2) + "\"}";
    for (int i = 0; i < kBones; ++i) {
        const std::string n = std::to_string(i);
        slots += std::string(i ? "," : "") + "{\"name\":\"s" + n + "\",\"bone\":\"b" + n + "\"}";
        timelines += std::string(i ? "," : "") + "\"b" + n +
                     "\":{\"rotate\":[{\"angle\":0},{\"time\":1,\"angle\":" + std::to_string(i % 90) + "}]}";
    }
    return "{\"bones\":[" + bones + "],\"slots\":[" + slots + "],\"animations\":{\"wave\":{\"bones\":{" +
           timelines + "}}}}";
}

}  // namespace

int main() {
    setLogToStderr(false);
    FileUtils::getInstance().setSearchRoots({TAMIRO_SOURCE_DIR "/engine/tests/data"});
    RefPtr<spine::Atlas> atlas = spine::Atlas::createFromFile("spine/hero.atlas");
    if (!atlas) return std::fprintf(stderr, "bench_spine_load: no test atlas\n"), 1;
    const std::string json = makeSkeletonJson();
    const double start = bench::cpuSeconds();
    for (int i = 0; i < kLoads; ++i) {
        RefPtr<spine::SkeletonData> data =
            spine::SkeletonData::createFromJson(json, atlas.get(), 1, "big.json");
        if (!data || data->getBones().size() != size_t(kBones))
            return std::fprintf(stderr, "bench_spine_load: the skeleton did not load\n"), 1;
        AutoreleasePool::current().drain();
    }
    std::printf("skeleton of %d bones, %d slots, %zu KB of JSON: %.1f ms per load\n", kBones, kBones,
                json.size() / 1024, (bench::cpuSeconds() - start) / kLoads * 1e3);
    return 0;
}
