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

// A region (body, x -8..8, y 0..16) and a mesh quad over the whole untrimmed hand image (10 × 14 at
// x 20..30, y 0..14) on one page: one draw call of 2 + 2 triangles. The hand region is stored turned and
// trimmed to 8 × 12 with 1 stripped on the left and 2 at the bottom, so its pixels land at x 21..29,
// y 2..14, corners red TL, green TR, blue BR, white BL as on the upright image.
TEST_F(SpineRender, MeshesShareTheQuadsDrawCallAndMapTrimmedTurnedRegions) {
    RefPtr<spine::Atlas> atlas = spine::Atlas::createFromFile("spine/hero.atlas");
    ASSERT_TRUE(atlas);
    RefPtr<spine::SkeletonData> data = spine::SkeletonData::createFromJson(R"({"skeleton":{"spine":"3.8.99"},
        "bones":[{"name":"root"},{"name":"side","parent":"root","x":20}],
        "slots":[{"name":"body","bone":"root","attachment":"body"},{"name":"m","bone":"side","attachment":"m"}],
        "skins":[{"name":"default","attachments":{
          "body":{"body":{"y":8,"width":16,"height":16}},
          "m":{"m":{"type":"mesh","path":"hand","width":10,"height":14,"uvs":[0,1,1,1,1,0,0,0],
                    "triangles":[0,1,2,0,2,3],"vertices":[0,0,10,0,10,14,0,14],"hull":4}}}}]})",
                                                                           atlas.get(), 1, "mesh.json");
    ASSERT_TRUE(data);
    Scene* scene = Scene::create();
    SkeletonAnimation* node = SkeletonAnimation::createWithData(data.get());
    node->setPosition(412, 100);
    node->setScale(9);
    scene->addChild(node);
    const rendertest::Picture p = draw(scene);
    rendertest::savePicture(p, "spine_mesh_and_region");
    EXPECT_EQ(renderer().getFrameStats().drawCalls, 1);
    EXPECT_EQ(renderer().getFrameStats().triangles, 4);
    EXPECT_EQ(renderer().getFrameStats().quads, 1);

    const int left = 412 + 21 * 9, right = 412 + 29 * 9, bottom = 100 + 2 * 9, top = 100 + 14 * 9;
    struct Probe {
        const char* what;
        int x, y;
        Color4B expected;
    };
    const Probe probes[] = {
        {"top-left", left + 4, top - 5, {255, 0, 0, 255}},
        {"top-right", right - 5, top - 5, {0, 255, 0, 255}},
        {"bottom-right", right - 5, bottom + 4, {0, 0, 255, 255}},
        {"bottom-left", left + 4, bottom + 4, {255, 255, 255, 255}},
        {"inside", (left + right) / 2, (top + bottom) / 2, {128, 128, 128, 255}},
        {"body's top-left", 412 - 72 + 4, 100 + 144 - 5, {255, 0, 0, 255}},
    };
    for (const Probe& probe : probes) {
        const Color4B got = p.at(probe.x, probe.y);
        EXPECT_TRUE(rendertest::near(got, probe.expected, 3))
            << probe.what << ": got " << rendertest::str(got) << ", want " << rendertest::str(probe.expected);
    }
}

// Body (grey 128 inside, white bottom-left texel) drawn three times, scaled 9: slot "plain" untinted,
// slot "tint" light red with dark blue, slot "half" the same at alpha 128/255. Tint black, premultiplied:
// pixel = texture × light + (texture alpha − texture) × dark, alpha = texture alpha × light alpha.
//   grey:  (0.502·1 + 0.498·0, 0, 0.498·1) → (128, 0, 127); white: (255, 0, 0).
//   half:  the same times 0.502 over black → (64, 0, 64) and (128, 0, 0).
// A clipping square over the right half of "clipped" (a fourth copy) leaves only that half drawn.
TEST_F(SpineRender, TwoColourTintAndClippingShowInThePixels) {
    RefPtr<spine::Atlas> atlas = spine::Atlas::createFromFile("spine/hero.atlas");
    ASSERT_TRUE(atlas);
    RefPtr<spine::SkeletonData> data = spine::SkeletonData::createFromJson(R"({"skeleton":{"spine":"3.8.99"},
        "bones":[{"name":"root"}],
        "slots":[{"name":"plain","bone":"root","attachment":"a"},
                 {"name":"tint","bone":"root","color":"ff0000ff","dark":"0000ff","attachment":"b"},
                 {"name":"half","bone":"root","color":"ff000080","dark":"0000ff","attachment":"c"},
                 {"name":"clip","bone":"root","attachment":"k"},
                 {"name":"clipped","bone":"root","attachment":"d"}],
        "skins":[{"name":"default","attachments":{
          "plain":{"a":{"path":"body","x":8,"y":8,"width":16,"height":16}},
          "tint":{"b":{"path":"body","x":28,"y":8,"width":16,"height":16}},
          "half":{"c":{"path":"body","x":48,"y":8,"width":16,"height":16}},
          "clip":{"k":{"type":"clipping","end":"clipped","vertexCount":4,"vertices":[76,-10,90,-10,90,30,76,30]}},
          "clipped":{"d":{"path":"body","x":76,"y":8,"width":16,"height":16}}}}]})",
                                                                           atlas.get(), 1, "tint.json");
    ASSERT_TRUE(data);
    Scene* scene = Scene::create();
    SkeletonAnimation* node = SkeletonAnimation::createWithData(data.get());
    node->setPosition(100, 100);
    node->setScale(9);
    scene->addChild(node);
    const rendertest::Picture p = draw(scene);
    rendertest::savePicture(p, "spine_two_colour_and_clip");
    auto screen = [](float x, float y) { return std::pair<int, int>{100 + int(x * 9), 100 + int(y * 9)}; };
    struct Probe {
        const char* what;
        float x, y;  // skeleton units
        Color4B expected;
    };
    const Probe probes[] = {
        {"plain grey", 8, 8, {128, 128, 128, 255}},
        {"tinted grey", 28, 8, {128, 0, 127, 255}},
        {"tinted white", 20.5f, 0.5f, {255, 0, 0, 255}},
        {"half grey", 48, 8, {64, 0, 64, 255}},
        {"half white", 40.5f, 0.5f, {128, 0, 0, 255}},
        {"clipped away", 72, 8, {0, 0, 0, 255}},
        {"kept", 80, 8, {128, 128, 128, 255}},
    };
    for (const Probe& probe : probes) {
        const auto [x, y] = screen(probe.x, probe.y);
        const Color4B got = p.at(x, y);
        EXPECT_TRUE(rendertest::near(got, probe.expected, 2))
            << probe.what << ": got " << rendertest::str(got) << ", want " << rendertest::str(probe.expected);
    }
    ASSERT_EQ(node->getQuads().size(), 1u) << "the untinted, unclipped region stays a quad";
    EXPECT_EQ(renderer().getFrameStats().drawCalls, 3) << "quads, two-colour triangles, clipped triangles";
}
