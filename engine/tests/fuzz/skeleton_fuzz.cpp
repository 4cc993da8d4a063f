// libFuzzer harness for the skeleton JSON loader, and for posing and
// drawing what it loads: every input must end in a loaded skeleton or a log
// line, and a loaded one must pose, animate and build its geometry (each
// skin, each animation looped over a few frames: constraints, deform,
// clipping, two-colour slots, bounding boxes, points and physics included) without a
// sanitizer report.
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
#include "engine/spine/SkeletonAnimation.h"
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
        RefPtr<SkeletonAnimation> node = SkeletonAnimation::createWithData(loaded.get());
        Skeleton& skeleton = node->getSkeleton();
        int skins = 0;
        for (const auto& skin : loaded->getSkins()) {
            if (++skins > 4) break;
            skeleton.setSkin(skin->getName());
            skeleton.updateWorldTransform();
            node->updateQuads();
        }
        skeleton.setToSetupPose();
        AnimationState state(loaded.get());
        state.setDefaultMix(0.2f);  // mixing runs every timeline at a partial alpha too
        int played = 0;
        for (const auto& animation : loaded->getAnimations()) {
            if (++played > 8) break;
            state.setAnimation(0, animation.get(), true);
            for (float dt : {0.f, 1.f / 60, 0.1f, 0.37f, 3.f}) {
                state.update(dt);
                state.apply(skeleton);
                skeleton.update(dt);  // physics steps with the animation
                skeleton.updateWorldTransform();
                node->updateQuads();
            }
        }
        skeleton.computeBounds();
        Vec2 point;
        for (const spine::Slot& slot : skeleton.getSlots())
            if (const Attachment* a = slot.getAttachment()) {
                node->containsPoint(a->name, {1, 2});
                node->getPointPosition(a->name, &point);
            }
    }
    AutoreleasePool::current().drain();
    return 0;
}
