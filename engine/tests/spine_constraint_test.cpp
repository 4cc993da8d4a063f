// Constraints: IK with one and two bones, transform constraints in each space and mode, path constraints
// along a straight and a circular path, the update order, skin-only bones and constraints, and the
// timelines that key constraints (mixing included). Expected values are worked out by hand in the
// comments; every rig is a few bones of hand-written JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/spine/AnimationState.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonData.h"
#include "support/spine_test_support.h"

using namespace engine;
using namespace engine::spine;

namespace {

class SpineConstraint : public spinetest::AtlasTest {
protected:
    /// A skeleton from JSON (asserting it loads), posed with target bone "t" moved to (tx, ty).
    std::unique_ptr<Skeleton> pose(const std::string& json, float tx = 0, float ty = 0) {
        data_ = parse(json, "constraints.json");
        EXPECT_TRUE(data_) << json;
        if (!data_) return nullptr;
        EXPECT_TRUE(data_->getSkipped().empty());
        auto skeleton = std::make_unique<Skeleton>(data_.get());
        if (Bone* t = skeleton->findBone("t")) t->x = tx, t->y = ty;
        skeleton->updateWorldTransform();
        return skeleton;
    }

    RefPtr<SkeletonData> data_;
};

void expectNear(const Vec2& got, const Vec2& want, float tolerance, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
}

Vec2 tip(const Bone& b) {
    return b.localToWorld({b.getData().length, 0});
}

float angleOf(const Bone& b) {
    float r = b.getWorldRotationX();
    return r < -90 ? r + 360 : r;  // 0..270 reads better in the tables
}

// upper (length 10) at the origin, lower (length 10) at its tip; both under "base", which each case places.
std::string twoBoneRig(const std::string& base, const std::string& flags) {
    return R"({"skeleton":{"spine":"3.8.99"},"bones":[{"name":"root"},{"name":"base","parent":"root",)" + base +
           R"(},{"name":"upper","parent":"base","length":10},{"name":"lower","parent":"upper","x":10,"length":10},
           {"name":"t","parent":"root"}],"ik":[{"name":"ik","bones":["upper","lower"],"target":"t")" + flags + "}]}";
}

std::string oneBoneRig(const std::string& flags) {
    return R"({"skeleton":{"spine":"3.8.99"},"bones":[{"name":"root"},{"name":"single","parent":"root","length":10},
           {"name":"t","parent":"root"}],"ik":[{"name":"ik","bones":["single"],"target":"t")" + flags + "}]}";
}

}  // namespace

TEST_F(SpineConstraint, TwoBoneIkMeetsReachableTargetsAndPointsAtOthers) {
    struct Case {
        const char* what;
        std::string base, flags;
        Vec2 target;
        float upper, lower;  // world rotations, degrees (NAN: not checked)
        Vec2 tip;
    };
    const Case cases[] = {
        // d = √200, l1 = l2 = 10: cos θ2 = (200 − 200) / 200 = 0, θ2 = ±90°; θ1 = 45° ∓ atan2(10, 10).
        {"bend positive", R"("x":0)", "", {10, 10}, 0, 90, {10, 10}},
        {"bend negative", R"("x":0)", R"(,"bendPositive":false)", {10, 10}, 90, 0, {10, 10}},
        // d = 5: cos θ2 = (25 − 200) / 200, reachable because |l1 − l2| = 0 < 5.
        {"close", R"("x":0)", "", {5, 0}, NAN, NAN, {5, 0}},
        // 40 is out of reach (20): straight at it; stretch scales the upper bone 2× so the tip gets there.
        {"out of reach", R"("x":0)", "", {0, 40}, 90, 90, {0, 20}},
        {"stretch", R"("x":0)", R"(,"stretch":true)", {0, 40}, 90, 90, {0, 40}},
        // mix 0.5 of a straight-up chain (90°, 0° bend) from the setup (0°, 0°).
        {"half mix", R"("x":0)", R"(,"mix":0.5)", {0, 20}, 45, 45, {14.1421f, 14.1421f}},
        // Under a parent at (5, 5) turned 90° and scaled 2×, the chain is 40 long in the world.
        {"scaled, turned parent", R"("x":5,"y":5,"rotation":90,"scaleX":2,"scaleY":2)", "", {25, 25}, NAN, NAN,
         {25, 25}},
    };
    for (const Case& c : cases) {
        auto skeleton = pose(twoBoneRig(c.base, c.flags), c.target.x, c.target.y);
        ASSERT_TRUE(skeleton) << c.what;
        const Bone& upper = *skeleton->findBone("upper");
        const Bone& lower = *skeleton->findBone("lower");
        if (!std::isnan(c.upper)) {
            EXPECT_NEAR(angleOf(upper), c.upper, 1e-3) << c.what;
        }
        if (!std::isnan(c.lower)) {
            EXPECT_NEAR(angleOf(lower), c.lower, 1e-3) << c.what;
        }
        expectNear(tip(lower), c.tip, 1e-3f, std::string(c.what) + ": tip");
    }
}

// Softness s = 4 on the 20-long chain: a target d away is aimed at as d up to 16, then as
// 16 + e − e²/16 with e = d − 16, reaching 20 (straight) only at d = 24. Straight up, the bend θ2 comes
// from cos θ2 = (d'² − 200) / 200 and the upper bone stands at 90° − θ2/2, the lower at 90° + θ2/2.
TEST_F(SpineConstraint, TwoBoneIkSoftnessEasesTheChainIntoFullReach) {
    struct Case {
        const char* what;
        std::string flags;
        float d;
        float upper, lower;  // world rotations, degrees
        float reach;         // where the tip ends up, straight above the root
    };
    const Case cases[] = {
        // d = 14 is short of the easing: cos θ2 = −0.02, θ2 = 91.1460°, the tip on the target.
        {"before the easing", R"(,"softness":4)", 14, 44.4270f, 135.5730f, 14},
        // d = 18: e = 2, d' = 17.75, cos θ2 = 0.5753125, θ2 = 54.8785°.
        {"easing", R"(,"softness":4)", 18, 62.5608f, 117.4392f, 17.75f},
        // d = 20, full reach: e = 4, d' = 19, cos θ2 = 0.805, θ2 = 36.3897°; without softness it is straight.
        {"at full reach", R"(,"softness":4)", 20, 71.8051f, 108.1949f, 19},
        // d = 23.9: d' = 19.999375, θ2 = 0.9059°: almost straight, approaching it with no speed left.
        {"nearly straight", R"(,"softness":4)", 23.9f, 89.5470f, 90.4530f, 19.999375f},
        {"straight from d = L + s", R"(,"softness":4)", 24, 90, 90, 20},
        {"far out", R"(,"softness":4)", 30, 90, 90, 20},
        // A soft chain does not stretch: stretch alone would scale it to reach 30.
        {"no stretch when soft", R"(,"softness":4,"stretch":true)", 30, 90, 90, 20},
        // Softness past the chain's length counts as 20: d = 10 gives e = 10, d' = 10 − 100/80 = 8.75,
        // cos θ2 = (76.5625 − 200) / 200, θ2 = 128.1110°.
        {"softer than the chain is long", R"(,"softness":30)", 10, 25.9445f, 154.0555f, 8.75f},
        {"no softness", "", 20, 90, 90, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto skeleton = pose(twoBoneRig(R"("x":0)", c.flags), 0, c.d);
        ASSERT_TRUE(skeleton);
        const Bone& lower = *skeleton->findBone("lower");
        EXPECT_NEAR(angleOf(*skeleton->findBone("upper")), c.upper, 2e-3);
        EXPECT_NEAR(angleOf(lower), c.lower, 2e-3);
        expectNear(tip(lower), {0, c.reach}, 1e-3f, "tip");
    }
    // Keyed softness (4.x keys, linear 0 → 8 over a second) eases the same way: half way it is 4, and the
    // target 20 away is aimed at as 19, as above; at the start the chain is straight.
    auto skeleton = pose(R"({"skeleton":{"spine":"4.2.22"},"bones":[{"name":"root"},
        {"name":"upper","parent":"root","length":10},{"name":"lower","parent":"upper","x":10,"length":10},
        {"name":"t","parent":"root"}],"ik":[{"name":"ik","bones":["upper","lower"],"target":"t"}],
        "animations":{"soften":{"ik":{"ik":[{"softness":0},{"time":1,"softness":8}]}}}})");
    ASSERT_TRUE(skeleton);
    for (const auto& [time, reach] : {std::pair{0.f, 20.f}, {0.5f, 19.f}}) {
        skeleton->setToSetupPose();
        skeleton->findBone("t")->y = 20;
        data_->findAnimation("soften")->apply(*skeleton, -1, time, false, nullptr, 1);
        skeleton->updateWorldTransform();
        expectNear(tip(*skeleton->findBone("lower")), {0, reach}, 1e-3f, "keyed softness at " + std::to_string(time));
    }
}

TEST_F(SpineConstraint, OneBoneIkTurnsAndCompressesOrStretches) {
    struct Case {
        const char* what;
        std::string flags;
        Vec2 target;
        float rotation, scaleX, scaleY;
    };
    const Case cases[] = {
        {"aims", "", {0, 5}, 90, 1, 1},
        {"compress", R"(,"compress":true)", {0, 5}, 90, 0.5f, 1},
        {"compress leaves a far target", R"(,"compress":true)", {0, 20}, 90, 1, 1},
        {"stretch", R"(,"stretch":true)", {0, 20}, 90, 2, 1},
        {"stretch uniform", R"(,"stretch":true,"uniform":true)", {0, 20}, 90, 2, 2},
        {"stretch leaves a near target", R"(,"stretch":true)", {0, 5}, 90, 1, 1},
        {"half mix", R"(,"mix":0.5)", {0, 5}, 45, 1, 1},
    };
    for (const Case& c : cases) {
        auto skeleton = pose(oneBoneRig(c.flags), c.target.x, c.target.y);
        ASSERT_TRUE(skeleton) << c.what;
        const Bone& b = *skeleton->findBone("single");
        EXPECT_NEAR(angleOf(b), c.rotation, 1e-3) << c.what;
        EXPECT_NEAR(b.getWorldScaleX(), c.scaleX, 1e-4) << c.what;
        EXPECT_NEAR(b.getWorldScaleY(), c.scaleY, 1e-4) << c.what;
    }
}

// Target t: (10, 5) turned 30°, scaled 2×, under the root. Constrained bone b: local (1, 1) turned 10° under
// p, which is turned 90° at the origin, so b's setup world rotation is 100° and its world origin (−1, 1).
TEST_F(SpineConstraint, TransformConstraintMixesInWorldAndLocalSpace) {
    struct Case {
        const char* what;
        std::string settings;
        float rotation;
        Vec2 origin;
        float scaleX;
    };
    const Case cases[] = {
        {"world", R"("rotateMix":1,"translateMix":1,"scaleMix":1,"shearMix":0)", 30, {10, 5}, 2},
        // t's local (3, 0) lies at (10 + 6·cos 30°, 5 + 6·sin 30°).
        {"world with offsets", R"("rotation":15,"x":3,"rotateMix":1,"translateMix":1,"scaleMix":0,"shearMix":0)",
         45, {15.19615f, 8}, 1},
        {"world, half rotate", R"("rotateMix":0.5,"translateMix":0,"scaleMix":0,"shearMix":0)", 65, {-1, 1}, 1},
        // Relative: t's rotation, position and scale are added: 100 + 30, (−1 + 10, 1 + 5), 1 · 2.
        {"world relative", R"("relative":true,"rotateMix":1,"translateMix":1,"scaleMix":1,"shearMix":0)", 130,
         {9, 6}, 2},
        // Local: b's local pose moves to t's (30°, half way to (10, 5): (5.5, 3)), then p turns it 90°.
        {"local", R"("local":true,"rotateMix":1,"translateMix":0.5,"scaleMix":0,"shearMix":0)", 120, {-3, 5.5f}, 1},
        // Local relative: 10 + 30 = 40 (world 130), (1 + 10, 1 + 5) → (−6, 11), scale 1 · 2.
        {"local relative",
         R"("local":true,"relative":true,"rotateMix":1,"translateMix":1,"scaleMix":1,"shearMix":0)", 130,
         {-6, 11}, 2},
    };
    for (const Case& c : cases) {
        auto skeleton = pose(R"({"skeleton":{"spine":"3.8.99"},"bones":[{"name":"root"},
            {"name":"p","parent":"root","rotation":90},{"name":"b","parent":"p","x":1,"y":1,"rotation":10},
            {"name":"t","parent":"root","rotation":30,"scaleX":2,"scaleY":2}],
            "transform":[{"name":"tc","bones":["b"],"target":"t",)" + c.settings + "}]}",
                             10, 5);
        ASSERT_TRUE(skeleton) << c.what;
        const Bone& b = *skeleton->findBone("b");
        EXPECT_NEAR(angleOf(b), c.rotation, 1e-3) << c.what;
        expectNear({b.worldX, b.worldY}, c.origin, 1e-3f, std::string(c.what) + ": origin");
        EXPECT_NEAR(b.getWorldScaleX(), c.scaleX, 1e-4) << c.what;
    }
}

// Straight: an open path from (0, 0) to (100, 0) with its handles on the thirds (so its parameter runs at
// constant speed). Circle: four points of radius 100 with handles 100·4/3·(√2 − 1) long, counter-clockwise
// from (100, 0); by symmetry an eighth of the way round is the first curve's middle, (70.71, 70.71),
// heading 135°. Bones a and b (length 10) hang off the root.
TEST_F(SpineConstraint, PathConstraintsPlaceBonesAlongStraightAndCircularPaths) {
    const std::string straight =
        R"("vertexCount":6,"lengths":[100],"vertices":[-10,0,0,0,33.3333,0,66.6667,0,100,0,110,0])";
    const float k = 55.228475f;
    auto f = [](float v) { return std::to_string(v); };
    const std::string circle = R"("closed":true,"vertexCount":12,"lengths":[157.08,314.16,471.24,628.32],"vertices":[)" +
                               f(100) + "," + f(-k) + ",100,0,100," + f(k) + "," + f(k) + ",100,0,100," + f(-k) +
                               ",100,-100," + f(k) + ",-100,0,-100," + f(-k) + "," + f(-k) + ",-100,0,-100," +
                               f(k) + ",-100]";
    struct Case {
        const char* what;
        const std::string* path;
        std::string settings;
        Vec2 a, b;
        float rotationA, scaleA;
    };
    const Case cases[] = {
        {"percent position", &straight, R"("position":0.25)", {25, 0}, {35, 0}, 0, 1},
        {"fixed position", &straight, R"("positionMode":"fixed","position":40)", {40, 0}, {50, 0}, 0, 1},
        {"fixed spacing", &straight, R"("position":0.25,"spacingMode":"fixed","spacing":20)", {25, 0}, {45, 0}, 0, 1},
        {"length spacing", &straight, R"("position":0.25,"spacing":5)", {25, 0}, {40, 0}, 0, 1},
        {"percent spacing", &straight, R"("position":0.25,"spacingMode":"percent","spacing":0.3)", {25, 0}, {55, 0},
         0, 1},
        {"past the open end", &straight, R"("positionMode":"fixed","position":95)", {95, 0}, {105, 0}, 0, 1},
        {"half translate", &straight, R"("position":0.25,"translateMix":0.5)", {12.5f, 0}, {17.5f, 0}, 0, 1},
        {"chain scale", &straight,
         R"("position":0.25,"spacingMode":"fixed","spacing":20,"rotateMode":"chainScale")", {25, 0}, {45, 0}, 0, 2},
        {"circle, an eighth", &circle, R"("position":0.125,"spacingMode":"percent","spacing":0.125)",
         {70.7107f, 70.7107f}, {0, 100}, 135, 1},
        {"circle wraps round", &circle, R"("position":1.125,"spacingMode":"percent","spacing":0.125)",
         {70.7107f, 70.7107f}, {0, 100}, 135, 1},
    };
    for (const Case& c : cases) {
        auto skeleton = pose(R"({"skeleton":{"spine":"3.8.99"},"bones":[{"name":"root"},
            {"name":"a","parent":"root","length":10},{"name":"b","parent":"root","length":10}],
            "slots":[{"name":"track","bone":"root","attachment":"p"}],
            "path":[{"name":"pc","bones":["a","b"],"target":"track",)" + c.settings + R"(}],
            "skins":[{"name":"default","attachments":{"track":{"p":{"type":"path",)" + *c.path + "}}}}]}");
        ASSERT_TRUE(skeleton) << c.what;
        const Bone& a = *skeleton->findBone("a");
        const Bone& b = *skeleton->findBone("b");
        const float tolerance = c.path == &circle ? 0.05f : 1e-3f;
        expectNear({a.worldX, a.worldY}, c.a, tolerance, std::string(c.what) + ": a");
        expectNear({b.worldX, b.worldY}, c.b, tolerance, std::string(c.what) + ": b");
        EXPECT_NEAR(angleOf(a), c.rotationA, c.path == &circle ? 0.05 : 1e-3) << c.what;
        EXPECT_NEAR(a.getWorldScaleX(), c.scaleA, 1e-3) << c.what;
    }
}

// "mover" carries "hand"; a transform constraint moves mover to "anchor" (0, 10); a one-bone IK turns
// "arm" at the origin towards hand. Moved first, hand sits at (10, 10) when the IK reads it: 45°. With the
// orders swapped the IK reads hand at (10, 0) and the arm stays at 0°, though hand ends at (10, 10).
TEST_F(SpineConstraint, ConstraintOrderDecidesWhatEachOneReads) {
    struct Case {
        int transformOrder, ikOrder;
        float arm;
        const char* updates;
    };
    const Case cases[] = {
        {0, 1, 45, "root anchor mover T0 hand arm I0"},
        {1, 0, 0, "root mover hand arm I0 anchor T0 hand"},
    };
    for (const Case& c : cases) {
        auto skeleton = pose(R"({"skeleton":{"spine":"3.8.99"},"bones":[{"name":"root"},
            {"name":"mover","parent":"root"},{"name":"hand","parent":"mover","x":10},
            {"name":"arm","parent":"root","length":10},{"name":"anchor","parent":"root","y":10}],
            "transform":[{"name":"move","order":)" + std::to_string(c.transformOrder) + R"(,"bones":["mover"],
              "target":"anchor","rotateMix":0,"scaleMix":0,"shearMix":0}],
            "ik":[{"name":"aim","order":)" + std::to_string(c.ikOrder) + R"(,"bones":["arm"],"target":"hand"}]})");
        ASSERT_TRUE(skeleton);
        std::string updates;
        for (const Skeleton::Update& u : skeleton->getUpdateOrder()) {
            if (!updates.empty()) updates += ' ';
            switch (u.kind) {
                case Skeleton::Update::Kind::Bone:
                    updates += skeleton->getBones()[size_t(u.index)].getName();
                    break;
                case Skeleton::Update::Kind::Ik:
                    updates += "I" + std::to_string(u.index);
                    break;
                case Skeleton::Update::Kind::Transform:
                    updates += "T" + std::to_string(u.index);
                    break;
                case Skeleton::Update::Kind::Path:
                    updates += "P" + std::to_string(u.index);
                    break;
                case Skeleton::Update::Kind::Physics:
                    updates += "F" + std::to_string(u.index);
                    break;
            }
        }
        EXPECT_EQ(updates, c.updates);
        EXPECT_NEAR(angleOf(*skeleton->findBone("arm")), c.arm, 1e-3) << c.updates;
        expectNear({skeleton->findBone("hand")->worldX, skeleton->findBone("hand")->worldY}, {10, 10}, 1e-4f,
                   "the hand follows the mover either way");
    }
}

// The "armed" skin brings bone "sword" (10 long, on the root) with its slot's region, and an IK constraint
// that turns "arm" towards the sword's tip bone "point" at (0, 10). Without the skin neither acts.
TEST_F(SpineConstraint, SkinBonesAndConstraintsActOnlyWhileTheSkinIsWorn) {
    auto skeleton = pose(R"({"skeleton":{"spine":"3.8.99"},"bones":[{"name":"root"},
        {"name":"arm","parent":"root","length":10},{"name":"sword","parent":"root","skin":true},
        {"name":"point","parent":"sword","y":10}],
        "slots":[{"name":"blade","bone":"sword","attachment":"pic"}],
        "ik":[{"name":"aim","bones":["arm"],"target":"point","skin":true}],
        "skins":[{"name":"default","attachments":{"blade":{"pic":{"path":"body","x":50,"width":16,"height":16}}}},
                 {"name":"armed","bones":["sword"],"ik":["aim"]}]})");
    ASSERT_TRUE(skeleton);
    EXPECT_FALSE(skeleton->findBone("sword")->active);
    EXPECT_FALSE(skeleton->findBone("point")->active) << "below an inactive bone";
    EXPECT_NEAR(angleOf(*skeleton->findBone("arm")), 0, 1e-4);
    EXPECT_EQ(skeleton->computeBounds().size.width, 0) << "the blade's bone is not worn";
    ASSERT_TRUE(skeleton->setSkin("armed"));
    skeleton->updateWorldTransform();
    EXPECT_TRUE(skeleton->findBone("point")->active);
    EXPECT_NEAR(angleOf(*skeleton->findBone("arm")), 90, 1e-4);
    EXPECT_NEAR(skeleton->computeBounds().getMinX(), 42, 1e-4) << "the default skin's region on the skin's bone";
    ASSERT_TRUE(skeleton->setSkin(""));
    skeleton->setToSetupPose();
    skeleton->updateWorldTransform();
    EXPECT_NEAR(angleOf(*skeleton->findBone("arm")), 0, 1e-4);
}

// A one-bone IK at the origin aims at (0, 5) (90°); animation "on" keys its mix 0 → 1 over a second and
// path position 0 → 0.5 on a straight path; animation "off" keys the IK mix at 0 throughout.
TEST_F(SpineConstraint, ConstraintTimelinesKeyMixesAndMixBetweenAnimations) {
    auto skeleton = pose(R"({"skeleton":{"spine":"3.8.99"},"bones":[{"name":"root"},
        {"name":"single","parent":"root","length":10},{"name":"t","parent":"root","y":5},
        {"name":"rider","parent":"root"},{"name":"copy","parent":"root"}],
        "slots":[{"name":"track","bone":"root","attachment":"p"}],
        "ik":[{"name":"ik","bones":["single"],"target":"t"}],
        "transform":[{"name":"tc","bones":["copy"],"target":"t","rotateMix":0,"scaleMix":0,"shearMix":0}],
        "path":[{"name":"pc","bones":["rider"],"target":"track"}],
        "skins":[{"name":"default","attachments":{"track":{"p":{"type":"path","vertexCount":6,"lengths":[100],
            "vertices":[-10,0,0,0,33.3333,0,66.6667,0,100,0,110,0]}}}}],
        "animations":{
          "on":{"ik":{"ik":[{"mix":0},{"time":1,"mix":1}]},
                "transform":{"tc":[{"translateMix":0},{"time":1,"translateMix":1}]},
                "path":{"pc":{"position":[{},{"time":1,"position":0.5}]}}},
          "off":{"ik":{"ik":[{"mix":0},{"time":1,"mix":0}]}}}})",
                         0, 5);
    ASSERT_TRUE(skeleton);
    auto at = [&](float time) {
        skeleton->setToSetupPose();
        data_->findAnimation("on")->apply(*skeleton, -1, time, false, nullptr, 1);
        skeleton->updateWorldTransform();
    };
    at(0.5f);
    EXPECT_NEAR(angleOf(*skeleton->findBone("single")), 45, 1e-3) << "IK mix 0.5";
    EXPECT_NEAR(skeleton->findBone("copy")->worldY, 2.5f, 1e-4) << "translate mix 0.5 of (0, 5)";
    EXPECT_NEAR(skeleton->findBone("rider")->worldX, 25, 1e-3) << "path position 0.25";
    at(1);
    EXPECT_NEAR(angleOf(*skeleton->findBone("single")), 90, 1e-3);
    EXPECT_NEAR(skeleton->findBone("rider")->worldX, 50, 1e-3);

    AnimationState state(data_.get());
    state.setAnimation(0, "off", true);
    state.update(0);
    state.apply(*skeleton);
    ASSERT_TRUE(state.setMix("off", "on", 1));
    TrackEntry* on = state.setAnimation(0, "on", false);
    on->setTrackTime(1);  // IK mix 1
    on->setTimeScale(0);
    state.update(0.5f);   // half way through the mix: 0 + (1 − 0) · 0.5
    state.apply(*skeleton);
    skeleton->updateWorldTransform();
    EXPECT_NEAR(angleOf(*skeleton->findBone("single")), 45, 1e-3) << "the IK mix mixes";
    EXPECT_NEAR(skeleton->findBone("rider")->worldX, 25, 1e-3) << "so does the path position (0 → 0.5)";
}
