// The skeleton node drawn on real GL (offscreen): region placement, rotated-region orientation, slot
// colour and additive blending in the pixels.
#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "engine/spine/SkeletonAnimation.h"
#include "support/render_gl.h"
#include "support/spine_test_support.h"

using namespace engine;

namespace {

class SpineRender : public rendertest::GLTest {
protected:
    void SetUp() override {
        rendertest::GLTest::SetUp();
        spinetest::useTestData(TAMIRO_TEST_DATA_DIR);
    }
};

}  // namespace

// hero: body (normal blend) over x -8..8, y 0..16; hand (additive, slot alpha 128/255) upright over
// x 0..8, y 16..28, from a region stored turned on the page. Each region image has red, green, blue and
// white corner pixels (TL, TR, BR, BL). Scaled by 9, each image pixel is a 9 × 9 block whose middle screen
// pixel samples the texel centre, so linear filtering does not blur the probes.
TEST_F(SpineRender, RegionsLandUprightWithSlotColourAndBlend) {
    Scene* scene = Scene::create();
    SkeletonAnimation* hero = SkeletonAnimation::create("spine/hero.json", "spine/hero.atlas", 1);
    ASSERT_TRUE(hero);
    hero->setPosition(512, 100);
    hero->setScale(9);
    scene->addChild(hero);
    const rendertest::Picture p = draw(scene);
    rendertest::savePicture(p, "spine_hero_setup");

    struct Region {
        const char* name;
        int left, bottom, right, top;  // screen edges
        int scale;                     // 255 for the body, 128 for the half-alpha additive hand
    };
    const Region regions[] = {{"body", 512 - 72, 100, 512 + 72, 100 + 144, 255},
                              {"hand", 512, 100 + 144, 512 + 72, 100 + 252, 128}};
    for (const Region& r : regions) {
        const uint8_t v = uint8_t(r.scale);
        struct Probe {
            const char* corner;
            int x, y;
            Color4B expected;
        };
        const Probe probes[] = {
            {"top-left", r.left + 4, r.top - 5, {v, 0, 0, 255}},
            {"top-right", r.right - 5, r.top - 5, {0, v, 0, 255}},
            {"bottom-right", r.right - 5, r.bottom + 4, {0, 0, v, 255}},
            {"bottom-left", r.left + 4, r.bottom + 4, {v, v, v, 255}},
        };
        for (const Probe& probe : probes) {
            const Color4B got = p.at(probe.x, probe.y);
            EXPECT_TRUE(rendertest::near(got, probe.expected, 3))
                << r.name << " " << probe.corner << ": got " << rendertest::str(got) << ", want "
                << rendertest::str(probe.expected);
        }
    }
    EXPECT_TRUE(rendertest::near(p.at(500, 300), {0, 0, 0, 255})) << "left of the hand stays clear";
    EXPECT_TRUE(rendertest::near(p.at(512, 172), {128, 128, 128, 255})) << "middle of the body";
}
