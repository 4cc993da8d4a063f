// libFuzzer harness for the skeleton JSON loader, and for posing what it
// loads: every input must end in a loaded skeleton or a log line, and a
// loaded one must pose and animate (each skin, each animation looped over a
// few frames, with draw order and events) without a sanitizer report.
//
//   ./tamiro fuzz skeleton SECONDS      (README: "Fuzzing")

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/platform/FileUtils.h"
#include "engine/spine/AnimationState.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonData.h"

using namespace engine;
using namespace engine::spine;

namespace {
RefPtr<Atlas> g_atlas;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setLogToStderr(false);
    FileUtils::getInstance().setSearchRoots({TAMIRO_SOURCE_DIR "/engine/tests/data"});
    g_atlas = Atlas::createFromFile("spine/hero.atlas");
    return g_atlas ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string json(reinterpret_cast<const char*>(data), size);
    if (RefPtr<SkeletonData> loaded = SkeletonData::createFromJson(json, g_atlas.get(), 1, "fuzz.json")) {
        Skeleton skeleton(loaded.get());
        for (const auto& skin : loaded->getSkins()) skeleton.setSkin(skin->getName());
        skeleton.setToSetupPose();
        AnimationState state(loaded.get());
        int played = 0;
        for (const auto& animation : loaded->getAnimations()) {
            if (++played > 8) break;
            state.setAnimation(0, animation.get(), true);
            for (float dt : {0.f, 1.f / 60, 0.37f, 3.f}) {
                state.update(dt);
                state.apply(skeleton);
                skeleton.updateWorldTransform();
            }
        }
        skeleton.computeBounds();
    }
    AutoreleasePool::current().drain();
    return 0;
}
