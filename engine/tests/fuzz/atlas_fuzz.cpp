// libFuzzer harness for the atlas loader: pages, region lines in both
// syntaxes, the numbers on them and the texture coordinates made from them.
// Page names are looked up in the test data folder, so a fuzzed page may name
// the real test page. Every input must end in a loaded atlas or a log line.
//
//   ./tamiro fuzz atlas SECONDS      (README: "Fuzzing")

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/platform/FileUtils.h"
#include "engine/spine/Atlas.h"

using namespace engine;
using namespace engine::spine;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setLogToStderr(false);
    FileUtils::getInstance().setSearchRoots({TAMIRO_SOURCE_DIR "/engine/tests/data"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (RefPtr<Atlas> atlas = Atlas::createFromText(text, "spine/", "fuzz.atlas")) {
        for (const AtlasRegion& r : atlas->getRegions()) {
            // What drawing reads of a region; a non-finite coordinate is a fault of the loader.
            if (!std::isfinite(r.tlU + r.tlV + r.brU + r.brV) || atlas->findRegion(r.name) == nullptr)
                __builtin_trap();
        }
    }
    AutoreleasePool::current().drain();
    TextureCache::getInstance().removeUnusedTextures();
    return 0;
}
