// Physics constraints (4.2 files): a bone on a spring under gravity settles and swings where the model's
// equations (engine/spine/PhysicsConstraint.h) put it, whatever the frame rate; the motion restarts on the
// setup pose, on a reset key and when the skeleton is placed far away; timelines key the settings; odd
// settings are logged and replaced.
//
// The fixture, worked out by hand. Bone "bob" (no length) moves in x and y; strength k = 100, mass m = 2,
// gravity g = 200, damping 0.1, so γ = kDampingRate · 0.1 = 0.5 per second. From m·o'' = -k·o - m·γ·o' - m·g:
//   at rest o'' = o' = 0, so  o = -m·g / k = -2 · 200 / 100 = -4 units (below the setup position);
//   about that, o'' + γ·o' + (k/m)·o = 0 swings at ω = sqrt(k/m - γ²/4) = sqrt(50 - 0.0625) = 7.06664 rad/s,
//   a period of 2π / ω = 0.88913 s, its swing shrinking by e^(-γt/2).
// Bone "arm" (length 50, along x) turns with its tip: the tip hangs m·g/k = 4 units under the animated tip,
// so the bone turns by -atan(4 / 50) = -4.5739°.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/spine/Animation.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonAnimation.h"
#include "engine/spine/SkeletonData.h"
#include "support/spine_test_support.h"

using namespace engine;
using namespace engine::spine;

namespace {

constexpr float kSettledY = -4;
constexpr float kPeriod = 0.88913f;
constexpr float kArmTurn = -4.5739f;

// The rig; extra goes into the spring's settings ahead of the usual ones (the first of two counts),
// animations is the "animations" object.
std::string rigJson(const std::string& extra = "", const std::string& animations = "{}") {
    return R"({"skeleton":{"spine":"4.2.22"},
      "bones":[{"name":"root"},{"name":"bob","parent":"root"},{"name":"arm","parent":"root","length":50}],
      "physics":[
        {"name":"spring","bone":"bob")" + extra + R"(,"x":1,"y":1,"strength":100,"damping":0.1,"mass":2,"gravity":200},
        {"name":"swing","bone":"arm","rotate":1,"strength":100,"damping":0.1,"mass":2,"gravity":200}],
      "animations":)" +
           animations + "}";
}

float worldRotation(const Bone& b) {
    return std::atan2(b.c, b.a) * 57.2957795f;
}

class SpinePhysics : public spinetest::AtlasTest {
protected:
    /// Plays the skeleton for seconds at fps frames a second (the animation, when given, applied each frame at
    /// alpha) and records bob's world y after each frame.
    std::vector<float> play(Skeleton& skeleton, float fps, float seconds, const Animation* animation = nullptr,
                            float alpha = 1, float start = 0) {
        std::vector<float> ys;
        std::vector<const Event*> events;
        const int frames = int(std::lround(seconds * fps));
        float last = start;
        for (int i = 1; i <= frames; ++i) {
            const float t = start + float(i) / fps;
            skeleton.setToSetupPose();
            if (animation) animation->apply(skeleton, last, t, false, &events, alpha);
            last = t;
            skeleton.update(1 / fps);
            skeleton.updateWorldTransform();
            ys.push_back(skeleton.findBone("bob")->worldY);
        }
        return ys;
    }
};

// Upward crossings of the rest height, linearly interpolated between frames; the mean time between them.
float measuredPeriod(const std::vector<float>& ys, float fps) {
    std::vector<float> crossings;
    for (size_t i = 1; i < ys.size(); ++i) {
        const float a = ys[i - 1] - kSettledY, b = ys[i] - kSettledY;
        if (a < 0 && b >= 0) crossings.push_back((float(i) + a / (a - b)) / fps);
    }
    if (crossings.size() < 2) return 0;
    return (crossings.back() - crossings.front()) / float(crossings.size() - 1);
}

TEST_F(SpinePhysics, SpringSettlesAndSwingsAsWorkedOutAtEveryFrameRate) {
    RefPtr<SkeletonData> data = parse(rigJson());
    ASSERT_TRUE(data);
    ASSERT_EQ(data->getPhysicsConstraints().size(), 2u);
    EXPECT_TRUE(data->getSkipped().empty());
    std::vector<std::vector<float>> runs;
    for (float fps : {30.f, 60.f, 120.f}) {
        SCOPED_TRACE(fps);
        Skeleton skeleton(data.get());
        const std::vector<float> swing = play(skeleton, fps, 6);
        // It starts at the setup position and falls first (shown a step behind the simulation).
        EXPECT_LE(swing[0], 0.f);
        EXPECT_GT(swing[0], -0.5f);
        EXPECT_LT(swing[3], swing[0]);
        const float period = measuredPeriod(swing, fps);
        EXPECT_NEAR(period, kPeriod, kPeriod * 0.02f);
        const std::vector<float> rest = play(skeleton, fps, 40);
        EXPECT_NEAR(rest.back(), kSettledY, std::fabs(kSettledY) * 0.02f);
        EXPECT_NEAR(skeleton.findBone("bob")->worldX, 0, 1e-4f);
        EXPECT_NEAR(worldRotation(*skeleton.findBone("arm")), kArmTurn, std::fabs(kArmTurn) * 0.02f);
        // Time comes only from the deltas given: the same deltas move it the same, to the bit.
        Skeleton again(data.get());
        EXPECT_EQ(play(again, fps, 6), swing);
        runs.push_back(swing);
        std::printf("  %3.0f fps: period %.5f s (worked out %.5f), settled at %.4f (worked out %.1f)\n", fps,
                    period, kPeriod, rest.back(), kSettledY);
    }
    // The same motion at the times all three frame rates show (every 1/30 s): steps are the constraint's.
    float worst = 0;
    for (size_t i = 0; i < runs[0].size(); ++i) {
        worst = std::max(worst, std::fabs(runs[0][i] - runs[1][i * 2 + 1]));
        worst = std::max(worst, std::fabs(runs[0][i] - runs[2][i * 4 + 3]));
    }
    EXPECT_LT(worst, 0.01f) << "30, 60 and 120 frames a second part by " << worst;
    std::printf("  30, 60 and 120 fps part by at most %.6f units over 6 s\n", worst);
}

TEST_F(SpinePhysics, TimelinesKeyTheSettingsAndMixLikeOtherConstraintTimelines) {
    struct Case {
        const char* what;
        std::string extra, timelines;
        float alpha, settled;
    };
    const Case cases[] = {
        {"gravity keyed on the constraint", "", R"({"spring":{"gravity":[{"value":400}]}})", 1, -8},
        {"half mixed in", "", R"({"spring":{"gravity":[{"value":400}]}})", 0.5f, -6},
        {"global gravity on a global constraint", R"(,"gravityGlobal":true)", R"({"":{"gravity":[{"value":400}]}})",
         1, -8},
        {"global gravity leaves a constraint of its own alone", "", R"({"":{"gravity":[{"value":400}]}})", 1, -4},
        {"mass keyed heavier", "", R"({"spring":{"mass":[{"value":3}]}})", 1, -6},
        {"strength keyed stiffer", "", R"({"spring":{"strength":[{"value":200}]}})", 1, -2},
        {"mix keyed off", "", R"({"spring":{"mix":[{"value":0}]}})", 1, 0},
        {"curved keys, settled past them", "",
         R"({"spring":{"gravity":[{"value":0,"curve":[0.5,100,1,300]},{"time":2,"value":400}]}})", 1, -8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<SkeletonData> data = parse(rigJson(c.extra, R"({"a":{"physics":)" + c.timelines + "}}"));
        ASSERT_TRUE(data);
        Skeleton skeleton(data.get());
        const std::vector<float> ys = play(skeleton, 60, 40, data->findAnimation("a"), c.alpha);
        EXPECT_NEAR(ys.back(), c.settled, 0.02f);
    }
}

TEST_F(SpinePhysics, MotionRestartsOnSetupPoseResetKeysAndFarJumps) {
    // A reset key at 30 s: settled before it (the swing has shrunk to e^-7.5), back at the setup position
    // just after it.
    {
        RefPtr<SkeletonData> data = parse(rigJson("", R"({"a":{"physics":{"spring":{"reset":[{"time":30}]}}}})"));
        ASSERT_TRUE(data);
        Skeleton skeleton(data.get());
        const Animation* a = data->findAnimation("a");
        const std::vector<float> before = play(skeleton, 60, 29.99f, a);
        EXPECT_NEAR(before.back(), kSettledY, 0.02f);
        const std::vector<float> after = play(skeleton, 60, 2.f / 60, a, 1, 29.99f);
        EXPECT_GT(after.back(), -0.2f) << "no restart at the reset key";
    }
    // The node's setup pose stops the motion; the setup pose every frame starts from does not.
    {
        RefPtr<SkeletonData> data = parse(rigJson());
        RefPtr<SkeletonAnimation> node = SkeletonAnimation::createWithData(data.get());
        for (int i = 0; i < 60 * 30; ++i) node->update(1.f / 60);
        EXPECT_NEAR(node->getSkeleton().findBone("bob")->worldY, kSettledY, 0.02f);
        node->setToSetupPose();
        EXPECT_EQ(node->getSkeleton().findBone("bob")->worldY, 0.f);
        node->update(1.f / 60);
        EXPECT_GT(node->getSkeleton().findBone("bob")->worldY, -0.2f);
    }
    // A constraint of a skin moves its bone only while the skin is worn, and starts from rest when worn again.
    {
        std::string json = rigJson(R"(,"skin":true)");
        json.replace(json.find("\"animations\""), 0, R"("skins":[{"name":"default"},{"name":"hairy","physics":["spring"]}],)");
        RefPtr<SkeletonData> data = parse(json);
        ASSERT_TRUE(data);
        Skeleton skeleton(data.get());
        EXPECT_EQ(play(skeleton, 60, 2).back(), 0.f);
        ASSERT_TRUE(skeleton.setSkin("hairy"));
        EXPECT_NEAR(play(skeleton, 60, 30).back(), kSettledY, 0.02f);
        ASSERT_TRUE(skeleton.setSkin(""));
        EXPECT_EQ(play(skeleton, 60, 1).back(), 0.f);
        ASSERT_TRUE(skeleton.setSkin("hairy"));
        EXPECT_GT(play(skeleton, 60, 2.f / 60).back(), -0.2f);
    }
    // Moving the skeleton: within the limit the bone lags behind (inertia 1: it stays where it was), a move
    // faster than the limit places it (5000 units/s at 60 frames a second: 83 units in one frame).
    struct Move {
        float by, lagAfter;
    };
    for (const Move& m : {Move{10, -10}, Move{80, -80}, Move{90, 0}, Move{1000, 0}}) {
        SCOPED_TRACE(m.by);
        RefPtr<SkeletonData> data = parse(rigJson(R"(,"gravity":0)"));
        Skeleton skeleton(data.get());
        play(skeleton, 60, 1);
        skeleton.x += m.by;
        play(skeleton, 60, 1.f / 60);
        const float lag = skeleton.findBone("bob")->worldX - skeleton.x;
        // One step of the spring pulls back by at most k/m · |lag| · h² (1.4 %).
        EXPECT_NEAR(lag, m.lagAfter, std::fabs(m.lagAfter) * 0.02f + 1e-4f);
    }
}

// Moving the node carries the skeleton through the world: the spring lags behind and swings back exactly as
// when the skeleton's own x/y move the same way in its units (the node's scale and turn converted), a move
// of a parent counts too, and a move past the limit places the bone; a turn of the node turns the arm's tip
// behind it.
TEST_F(SpinePhysics, MovingTheNodeSwingsThePhysicsBonesAsMovingTheSkeletonDoes) {
    RefPtr<SkeletonData> data = parse(rigJson(R"(,"gravity":0)"));
    ASSERT_TRUE(data);
    constexpr float kDt = 1.f / 60;
    struct Case {
        const char* what;
        float scale, rotation;
        std::function<void(Node& node, Node& parent)> move;
        float dx, dy;  // the same move in skeleton units
        bool placed;
    };
    const Case cases[] = {
        {"a step to the right", 1, 0, [](Node& n, Node&) { n.setPosition(n.getPosition() + Vec2{10, 0}); }, 10, 0,
         false},
        // Turned 90° clockwise on screen, the skeleton's +x points down it; scaled 2, 20 px are 10 units.
        {"down the screen, scaled 2 and turned 90 degrees", 2, 90,
         [](Node& n, Node&) { n.setPosition(n.getPosition() + Vec2{0, -20}); }, 10, 0, false},
        {"carried up by its parent", 1, 0, [](Node&, Node& p) { p.setPosition(p.getPosition() + Vec2{0, 15}); }, 0,
         15, false},
        {"placed far away (past the limit)", 1, 0,
         [](Node& n, Node&) { n.setPosition(n.getPosition() + Vec2{1000, 0}); }, 1000, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<Node> parent(Node::create());
        RefPtr<SkeletonAnimation> moved = SkeletonAnimation::createWithData(data.get());
        parent->addChild(moved.get());
        parent->setPosition(300, 200);
        moved->setPosition(40, 50);
        moved->setScale(c.scale);
        moved->setRotation(c.rotation);
        RefPtr<SkeletonAnimation> still = SkeletonAnimation::createWithData(data.get());
        for (int i = 0; i < 60; ++i) moved->update(kDt), still->update(kDt);
        c.move(*moved, *parent);
        Skeleton& skeleton = still->getSkeleton();
        skeleton.x += c.dx, skeleton.y += c.dy;
        float worst = 0, first = 0, swungBack = 0, last = 0;
        for (int i = 0; i < 60 * 30; ++i) {
            moved->update(kDt), still->update(kDt);
            const Bone& a = *moved->getSkeleton().findBone("bob");
            const Bone& b = *skeleton.findBone("bob");
            // Bob's lag along the move (its animated place is the skeleton's x/y).
            const float lag = (a.worldX * c.dx + a.worldY * c.dy) / std::hypot(c.dx, c.dy);
            const float lagOfStill = ((b.worldX - skeleton.x) * c.dx + (b.worldY - skeleton.y) * c.dy) /
                                     std::hypot(c.dx, c.dy);
            worst = std::max(worst, std::fabs(lag - lagOfStill));
            if (i == 0) first = lag;
            if (i < 60) swungBack = std::max(swungBack, lag);
            last = lag;
        }
        EXPECT_LT(worst, 1e-3f) << "the node's move and the skeleton's part by " << worst;
        const float step = std::hypot(c.dx, c.dy);
        if (c.placed) {
            EXPECT_NEAR(first, 0, 1e-3f) << "a placement is no swing";
        } else {
            // Inertia 1: it stays where it was (one step of the spring pulls it back by 1.4 % at most), swings
            // past its place within half a period and comes back to rest (the swing shrinks by e^-7.5).
            EXPECT_NEAR(first, -step, step * 0.02f);
            EXPECT_GT(swungBack, step * 0.8f);
            EXPECT_NEAR(last, 0, step * 0.01f);
        }
    }
    // A turn of 10 degrees clockwise on screen in one frame: the arm's tip stays behind, so the arm points 10
    // degrees counter-clockwise of where it hung in the skeleton's space, then hangs there again.
    RefPtr<SkeletonAnimation> node = SkeletonAnimation::createWithData(data.get());
    for (int i = 0; i < 60 * 30; ++i) node->update(kDt);
    const Bone& arm = *node->getSkeleton().findBone("arm");
    ASSERT_NEAR(worldRotation(arm), kArmTurn, std::fabs(kArmTurn) * 0.02f);
    node->setRotation(10);
    node->update(kDt);
    EXPECT_NEAR(worldRotation(arm), kArmTurn + 10, 0.5f);
    EXPECT_NEAR(node->getSkeleton().findBone("bob")->worldX, 0, 1e-4f) << "bob sits on the turn's centre";
    for (int i = 0; i < 60 * 30; ++i) node->update(kDt);
    EXPECT_NEAR(worldRotation(arm), kArmTurn, std::fabs(kArmTurn) * 0.02f);
    // A node that says its moves are a camera's swings nothing.
    node->setMovesPhysics(false);
    node->setPosition(30, 0);
    node->update(kDt);
    EXPECT_NEAR(node->getSkeleton().findBone("bob")->worldX, 0, 1e-4f);
}

TEST_F(SpinePhysics, OddSettingsAreLoggedAndReplaced) {
    using P = PhysicsProperty;
    struct Case {
        const char* extra;
        const char* key;
        float PhysicsConstraintData::*field;
        P property;
        float expected;
    };
    const Case cases[] = {
        {R"(,"fps":-30)", "\"fps\"", &PhysicsConstraintData::fps, P::Mix, 60},
        {R"(,"fps":0)", "\"fps\"", &PhysicsConstraintData::fps, P::Mix, 60},
        {R"(,"limit":-1)", "\"limit\"", &PhysicsConstraintData::limit, P::Mix, 5000},
        {R"(,"x":1e300)", "\"x\"", &PhysicsConstraintData::x, P::Mix, 0},
        {R"(,"mass":0)", "\"mass\"", nullptr, P::Mass, 1},
        {R"(,"strength":-5)", "\"strength\"", nullptr, P::Strength, 100},
        {R"(,"damping":"lots")", "\"damping\"", nullptr, P::Damping, 1},
        {R"(,"gravity":-1e300)", "\"gravity\"", nullptr, P::Gravity, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        spinetest::LogCapture logs;
        RefPtr<SkeletonData> data = parse(rigJson(c.extra));
        ASSERT_TRUE(data);
        EXPECT_EQ(logs.count(c.key), 1);
        const PhysicsConstraintData& d = data->getPhysicsConstraints()[0];
        EXPECT_EQ(c.field ? d.*c.field : d.values[int(c.property)], c.expected);
        Skeleton skeleton(data.get());
        const std::vector<float> ys = play(skeleton, 60, 2);
        EXPECT_TRUE(std::isfinite(ys.back()));
    }
    // A value made not a number while playing: the bone stays finite at its animated pose, one log line.
    RefPtr<SkeletonData> data = parse(rigJson());
    Skeleton skeleton(data.get());
    spinetest::LogCapture logs;
    play(skeleton, 60, 1);
    skeleton.getPhysicsConstraints()[0].value(P::Mass) = NAN;
    for (int i = 0; i < 3; ++i) {
        skeleton.update(1.f / 60);
        skeleton.updateWorldTransform();
        EXPECT_EQ(skeleton.findBone("bob")->worldY, 0.f);
    }
    EXPECT_EQ(logs.count("no longer finite"), 1);
    // Unknown bones, constraints and timelines refuse the file, as for the other constraints.
    for (const std::string& bad :
         {std::string(R"({"skeleton":{"spine":"4.2"},"bones":[{"name":"root"}],"physics":[{"name":"p","bone":"x"}]})"),
          rigJson("", R"({"a":{"physics":{"nope":{"mix":[{"value":0}]}}}})"),
          rigJson("", R"({"a":{"physics":{"spring":{"spin":[{"value":0}]}}}})")}) {
        spinetest::LogCapture refused;
        EXPECT_FALSE(parse(bad));
        EXPECT_EQ(refused.count("physics"), 1);
    }
}

}  // namespace
