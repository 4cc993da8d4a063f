// Skeletons in the 4.x layout: the same rig written as 3.8 and as 4.2 poses the same, and what only 4.x
// files say (per-channel curves, turns past half a circle, separate x and y mixes) reads as written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/spine/Animation.h"
#include "engine/spine/MeshAttachment.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonData.h"
#include "engine/spine/SlotTimelines.h"
#include "support/spine_test_support.h"

using namespace engine;
using namespace engine::spine;

namespace {

class SpineV4 : public spinetest::AtlasTest {};

// ---- The twin rig: one rig the asset generator writes in both layouts ----

/// Everything a pose shows, at 20 times over each animation: the world transform of every bone, the colours
/// of every slot and the draw order; and every event each animation fires, with its values.
struct PoseTable {
    std::vector<float> values;
    std::vector<std::string> events;
};

PoseTable poseTable(SkeletonData& data) {
    PoseTable table;
    Skeleton skeleton(&data);
    for (const auto& anim : data.getAnimations()) {
        std::vector<const Event*> fired;
        for (int i = 0; i < 20; ++i) {
            const float time = anim->getDuration() * float(i) / 19;
            skeleton.setToSetupPose();
            anim->apply(skeleton, i == 0 ? -1 : anim->getDuration() * float(i - 1) / 19, time, false, &fired, 1);
            skeleton.updateWorldTransform();
            for (const Bone& b : skeleton.getBones())
                table.values.insert(table.values.end(), {b.worldX, b.worldY, b.a, b.b, b.c, b.d});
            for (const Slot& s : skeleton.getSlots())
                table.values.insert(table.values.end(), {s.color.r, s.color.g, s.color.b, s.color.a,
                                                         s.darkColor.r, s.darkColor.g, s.darkColor.b});
            for (const Slot* s : skeleton.getDrawOrder()) table.values.push_back(float(s->getData().index));
        }
        for (const Event* e : fired) {
            std::ostringstream line;
            line << anim->getName() << " " << e->getName() << " at " << e->getTime() << ": " << e->getIntValue()
                 << " " << e->getFloatValue() << " \"" << e->getStringValue() << "\" " << e->getVolume() << " "
                 << e->getBalance() << " " << e->getData().audioPath;
            table.events.push_back(line.str());
        }
    }
    return table;
}

TEST_F(SpineV4, TheTwinRigPosesTheSameIn38And42Layouts) {
    spinetest::LogCapture logs;
    const std::string dir = TAMIRO_SPINE_TWIN_DIR;
    const FileUtils& files = FileUtils::getInstance();
    RefPtr<SkeletonData> v3 = parse(files.getStringFromFile(dir + "/twin38.json"), "twin38.json");
    RefPtr<SkeletonData> v4 = parse(files.getStringFromFile(dir + "/twin42.json"), "twin42.json");
    ASSERT_TRUE(v3) << (logs.lines.empty() ? "" : logs.lines.back());
    ASSERT_TRUE(v4) << (logs.lines.empty() ? "" : logs.lines.back());
    EXPECT_EQ(v3->getVersion(), "3.8.99");
    EXPECT_EQ(v4->getVersion(), "4.2.22");
    EXPECT_TRUE(v3->getSkipped().empty());
    EXPECT_TRUE(v4->getSkipped().empty());
    ASSERT_EQ(v3->getAnimations().size(), 2u);
    ASSERT_EQ(v4->getAnimations().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Animation &a = *v3->getAnimations()[i], &b = *v4->getAnimations()[i];
        EXPECT_EQ(a.getName(), b.getName());
        EXPECT_FLOAT_EQ(a.getDuration(), b.getDuration()) << a.getName();
    }
    // The 4.2 file splits some timelines by channel, so the two hold different timelines for one motion.
    EXPECT_GT(v4->findAnimation("walk")->getTimelines().size(), v3->findAnimation("walk")->getTimelines().size());

    const PoseTable a = poseTable(*v3), b = poseTable(*v4);
    ASSERT_EQ(a.values.size(), b.values.size());
    float worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < a.values.size(); ++i) {
        const float d = std::fabs(a.values[i] - b.values[i]);
        if (d > worst) worst = d, worstAt = i;
    }
    EXPECT_LT(worst, 1e-3f) << "at value " << worstAt;
    RecordProperty("worst_difference", std::to_string(worst));
    std::printf("twin rig: worst difference %.3g over %zu values\n", double(worst), a.values.size());
    // The rig moves: the table is not the setup pose twenty times over.
    const size_t perPose = a.values.size() / 40;
    float spread = 0;
    for (size_t i = 0; i < a.values.size(); ++i)
        spread = std::max(spread, std::fabs(a.values[i] - a.values[i % perPose]));
    EXPECT_GT(spread, 10.f);

    EXPECT_EQ(a.events, b.events);
    EXPECT_EQ(a.events.size(), 4u) << "three steps and a grab";
    const EventData* step = v4->findEvent("step");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->audioPath, "step.ogg");
    EXPECT_FLOAT_EQ(step->volume, 0.5f);
    EXPECT_FLOAT_EQ(step->balance, -0.25f);
}

// ---- What only the 4.x layout can say ----

struct Probe {
    const char* what;
    const char* animation;  // the "animations" entry, with one timeline of bone "b" or slot "s"
    float time;
    float expected;
    float (*read)(const Skeleton&);
};

float rotationOf(const Skeleton& s) { return s.getBones()[1].rotation; }
float xOf(const Skeleton& s) { return s.getBones()[1].x; }
float yOf(const Skeleton& s) { return s.getBones()[1].y; }
float alphaOf(const Skeleton& s) { return s.getSlots()[0].color.a; }
float redOf(const Skeleton& s) { return s.getSlots()[0].color.r; }

TEST_F(SpineV4, KeysReadAsThe4xLayoutMeansThem) {
    const Probe probes[] = {
        // Angles interpolate as written: 0 to 270 passes 135, where the short way would pass -45.
        {"a turn past half a circle", R"("bones":{"b":{"rotate":[{"value":0},{"time":1,"value":270}]}})", 0.5f,
         135, rotationOf},
        // Each channel eases on its own: y's control points lie on the straight line, so y is linear.
        {"x eases alone, y is linear",
         R"("bones":{"b":{"translate":[{"x":0,"y":0,"curve":[0.5,0,0.5,0,0.5,5,0.5,5]},{"time":1,"x":10,"y":10}]}})",
         0.5f, 8, yOf},
        // x's control points both at (0.5 s, 0): half way the curve parameter is 0.5 and x has gone 1/8.
        {"x eases on its own curve",
         R"("bones":{"b":{"translate":[{"x":0,"y":0,"curve":[0.5,0,0.5,0,0.5,5,0.5,5]},{"time":1,"x":10,"y":10}]}})",
         0.5f, 3.25f, xOf},
        {"translatex leaves y alone", R"("bones":{"b":{"translatex":[{"value":7}]}})", 0, 3, yOf},
        {"translatex sets x", R"("bones":{"b":{"translatex":[{"value":7}]}})", 0, 9, xOf},
        {"alpha leaves the colour alone", R"("slots":{"s":{"alpha":[{"value":0.25}]}})", 0, 0.5f, redOf},
        {"alpha sets the alpha", R"("slots":{"s":{"alpha":[{"value":0.25}]}})", 0, 0.25f, alphaOf},
        {"rgb leaves the alpha alone", R"("slots":{"s":{"rgb":[{"color":"ff0000"}]}})", 0, 0.8f, alphaOf},
        {"stepped holds", R"("bones":{"b":{"rotate":[{"value":10,"curve":"stepped"},{"time":1,"value":50}]}})",
         0.9f, 10, rotationOf},
        // Between equal values the curve still lifts the value and brings it back: the control points
        // (0.3 s, 9) and (0.6 s, 9) around keys of 4 give x(t) = 0.9·u²t + 1.8·u·t² + t³ (u = 1 − t) and a
        // lift of 15·u·t; x = 0.5 at t = 0.53823, so y = 3 + 4 + 3.72808.
        {"equal keys overshoot", R"("bones":{"b":{"translatey":[{"value":4,"curve":[0.3,9,0.6,9]},{"time":1,"value":4}]}})",
         0.5f, 10.72808f, yOf},
        {"and come back", R"("bones":{"b":{"translatey":[{"value":4,"curve":[0.3,9,0.6,9]},{"time":1,"value":4}]}})",
         1, 7, yOf},
        // The same dip on a turn, in degrees: controls (0.25 s, -20) and (0.75 s, -20) around keys of 30 make
        // x(t) = t by symmetry, so half way t = 0.5 and the dip is −150·u·t = −37.5.
        {"a turn dips between equal keys",
         R"("bones":{"b":{"rotate":[{"value":30,"curve":[0.25,-20,0.75,-20]},{"time":1,"value":30}]}})", 0.5f,
         -7.5f, rotationOf},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        spinetest::LogCapture logs;
        const std::string json = std::string(R"({"skeleton":{"spine":"4.1.20"},
          "bones":[{"name":"root"},{"name":"b","parent":"root","x":2,"y":3}],
          "slots":[{"name":"s","bone":"b","color":"80ffffcc"}],
          "animations":{"a":{)") + p.animation + "}}}";
        RefPtr<SkeletonData> data = parse(json);
        ASSERT_TRUE(data) << (logs.lines.empty() ? "" : logs.lines.back());
        Skeleton skeleton(data.get());
        skeleton.setToSetupPose();
        data->findAnimation("a")->apply(skeleton, -1, p.time, false, nullptr, 1);
        EXPECT_NEAR(p.read(skeleton), p.expected, 2e-3f);
    }
}

// A 3.8 curve maps time fractions to fractions of the change, so between equal values it has nothing to
// scale and the value stays put, as it always has.
TEST_F(SpineV4, A38CurveBetweenEqualKeysStaysPut) {
    spinetest::LogCapture logs;
    RefPtr<SkeletonData> data = parse(R"({"skeleton":{"spine":"3.8.99"},
      "bones":[{"name":"root"},{"name":"b","parent":"root","y":3}],
      "animations":{"a":{"bones":{"b":{"translate":[{"y":4,"curve":0.3,"c2":2,"c3":0.6,"c4":2},{"time":1,"y":4}]}}}}})");
    ASSERT_TRUE(data) << (logs.lines.empty() ? "" : logs.lines.back());
    Skeleton skeleton(data.get());
    for (float time : {0.25f, 0.5f, 0.75f}) {
        skeleton.setToSetupPose();
        data->findAnimation("a")->apply(skeleton, -1, time, false, nullptr, 1);
        EXPECT_EQ(skeleton.getBones()[1].y, 7) << time;
    }
}

TEST_F(SpineV4, SetupFieldsOfThe4xLayout) {
    spinetest::LogCapture logs;
    RefPtr<SkeletonData> data = parse(R"({"skeleton":{"spine":"4.2.01"},
      "bones":[{"name":"root"},{"name":"a","parent":"root","inherit":"onlyTranslation"},{"name":"t","parent":"root"}],
      "slots":[{"name":"s","bone":"a","attachment":"pic"}],
      "ik":[{"name":"k","bones":["a"],"target":"t","softness":12,"mix":0.5}],
      "transform":[{"name":"c","bones":["a"],"target":"t","mixRotate":0.1,"mixX":0.2,"mixY":0.3,"mixScaleX":0.4,
                    "mixShearY":0.6}],
      "physics":[{"name":"p","bone":"a","x":1,"gravity":100}]})");
    ASSERT_TRUE(data) << (logs.lines.empty() ? "" : logs.lines.back());
    EXPECT_EQ(data->getBones()[1].transformMode, TransformMode::OnlyTranslation);
    ASSERT_EQ(data->getIkConstraints().size(), 1u);
    EXPECT_FLOAT_EQ(data->getIkConstraints()[0].softness, 12);
    const TransformConstraintData& c = data->getTransformConstraints()[0];
    EXPECT_FLOAT_EQ(c.rotateMix, 0.1f);
    EXPECT_FLOAT_EQ(c.translateMix, 0.2f);
    EXPECT_FLOAT_EQ(c.translateMixY, 0.3f);
    EXPECT_FLOAT_EQ(c.scaleMix, 0.4f);
    EXPECT_FLOAT_EQ(c.scaleMixY, 0.4f);  // follows x when not given
    EXPECT_FLOAT_EQ(c.shearMix, 0.6f);
    // Physics is read too (spine_physics_test covers what it does): nothing is left out.
    ASSERT_EQ(data->getPhysicsConstraints().size(), 1u);
    EXPECT_EQ(data->getPhysicsConstraints()[0].values[int(PhysicsProperty::Gravity)], 100);
    EXPECT_TRUE(data->getSkipped().empty());
}

TEST_F(SpineV4, AnInheritTimelineSwitchesWhatABoneTakesFromItsParent) {
    spinetest::LogCapture logs;
    RefPtr<SkeletonData> data = parse(R"({"skeleton":{"spine":"4.2.22"},
      "bones":[{"name":"root","scaleX":2,"scaleY":2},{"name":"child","parent":"root","x":5}],
      "animations":{"a":{"bones":{"child":{"inherit":[{"time":1,"inherit":"noScale"},{"time":2}]}}}}})");
    ASSERT_TRUE(data) << (logs.lines.empty() ? "" : logs.lines.back());
    Skeleton skeleton(data.get());
    const Animation* a = data->findAnimation("a");
    for (const auto& [time, scale] : {std::pair{0.5f, 2.f}, {1.5f, 1.f}, {2.5f, 2.f}}) {
        SCOPED_TRACE(time);
        skeleton.setToSetupPose();
        a->apply(skeleton, -1, time, true, nullptr, 1);
        skeleton.updateWorldTransform();
        EXPECT_NEAR(skeleton.getBones()[1].getWorldScaleX(), scale, 1e-4f);
        EXPECT_NEAR(skeleton.getBones()[1].worldX, 10, 1e-4f) << "its position still follows the parent";
    }
    // The setup pose brings the setup's mode back.
    skeleton.getBones()[1].inherit = TransformMode::NoScale;
    skeleton.setToSetupPose();
    EXPECT_EQ(skeleton.getBones()[1].inherit, TransformMode::Normal);
}

// ---- Sequences ----

TEST(SpineSequence, EachModeStepsThroughTheFramesAsNamed) {
    using M = SequenceTimeline::Mode;
    struct Case {
        M mode;
        int index;
        std::vector<int> frames;  // at 0, 1, 2, ... 7 delays after the key, of four frames
    };
    const Case cases[] = {
        {M::Hold, 2, {2, 2, 2, 2, 2, 2, 2, 2}},
        {M::Once, 1, {1, 2, 3, 3, 3, 3, 3, 3}},
        {M::Loop, 1, {1, 2, 3, 0, 1, 2, 3, 0}},
        {M::Pingpong, 0, {0, 1, 2, 3, 2, 1, 0, 1}},
        {M::OnceReverse, 2, {2, 1, 0, 0, 0, 0, 0, 0}},
        {M::LoopReverse, 1, {1, 0, 3, 2, 1, 0, 3, 2}},
        {M::PingpongReverse, 3, {3, 2, 1, 0, 1, 2, 3, 2}},
        {M::Pingpong, 2, {2, 3, 2, 1, 0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        for (int step = 0; step < 8; ++step)
            EXPECT_EQ(SequenceTimeline::frameAt(c.mode, c.index, 0.1f, step * 0.1f, 4), c.frames[size_t(step)])
                << "step " << step;
    }
    // No delay holds the key's frame; one frame is always frame 0; an endless wait stays in range.
    EXPECT_EQ(SequenceTimeline::frameAt(M::Loop, 2, 0, 5, 4), 2);
    EXPECT_EQ(SequenceTimeline::frameAt(M::Pingpong, 0, 0.1f, 5, 1), 0);
    const int far = SequenceTimeline::frameAt(M::LoopReverse, 1, 1e-6f, 3e38f, 4);
    EXPECT_TRUE(far >= 0 && far < 4) << far;
}

TEST_F(SpineV4, ASequenceShowsItsSetupFrameAndItsTimelineStepsTheFrames) {
    RefPtr<Atlas> frames = Atlas::createFromFile("spine/frames.atlas");
    ASSERT_TRUE(frames);
    spinetest::LogCapture logs;
    RefPtr<SkeletonData> data = SkeletonData::createFromJson(R"({"skeleton":{"spine":"4.2.22"},
      "bones":[{"name":"root"}],
      "slots":[{"name":"eye","bone":"root","attachment":"blink"},{"name":"lid","bone":"root","attachment":"m"}],
      "skins":[{"name":"default","attachments":{
        "eye":{"blink":{"width":8,"height":8,"sequence":{"count":3,"start":0,"setup":1}}},
        "lid":{"m":{"type":"mesh","path":"blink","uvs":[0,0,1,0,1,1],"triangles":[0,1,2],"vertices":[0,0,8,0,8,8],
                    "sequence":{"count":3,"start":0,"setup":2}}}}}],
      "animations":{"blink":{"attachments":{"default":{
        "eye":{"blink":{"sequence":[{"mode":"loop","delay":0.5},{"time":4,"mode":"hold","index":2}]}},
        "lid":{"m":{"sequence":[{"mode":"pingpongReverse","index":1,"delay":0.2}]}}}}}}})",
                                                             frames.get(), 1, "blink.json");
    ASSERT_TRUE(data) << (logs.lines.empty() ? "" : logs.lines.back());
    EXPECT_EQ(logs.count("skipped"), 0) << "nothing is left out";
    Skeleton skeleton(data.get());
    auto regionOf = [&](int slot) -> std::string {
        const Attachment* a = skeleton.getSlots()[size_t(slot)].getAttachment();
        if (!a) return "none";
        const AtlasRegion* r = a->getType() == AttachmentType::Region ? static_cast<const RegionAttachment*>(a)->getRegion()
                                                                       : static_cast<const MeshAttachment*>(a)->getRegion();
        return r ? r->name : "no region";
    };
    skeleton.setToSetupPose();
    EXPECT_EQ(regionOf(0), "blink1");
    EXPECT_EQ(regionOf(1), "blink2");
    const Animation* blink = data->findAnimation("blink");
    struct At {
        float time;
        const char *eye, *lid;
    };
    // The eye loops from frame 0 every half second, then holds frame 2; the lid swings back from frame 1
    // (1, 0, 1, 2, 1, 0, ...) every 0.2 s.
    for (const At& at : {At{0, "blink0", "blink1"}, At{0.6f, "blink1", "blink2"}, At{1.1f, "blink2", "blink0"},
                         At{1.6f, "blink0", "blink1"}, At{4, "blink2", "blink1"}}) {
        SCOPED_TRACE(at.time);
        skeleton.setToSetupPose();
        blink->apply(skeleton, -1, at.time, false, nullptr, 1);
        EXPECT_EQ(regionOf(0), at.eye);
        EXPECT_EQ(regionOf(1), at.lid);
    }
    // Sequence keys under a slot name no attachment: they are left out, said once, and the rest loads.
    {
        spinetest::LogCapture slotLogs;
        RefPtr<SkeletonData> underSlot = SkeletonData::createFromJson(R"({"skeleton":{"spine":"4.2.22"},
          "bones":[{"name":"root"}],"slots":[{"name":"eye","bone":"root","attachment":"blink"}],
          "skins":[{"name":"default","attachments":{"eye":{"blink":{"width":8,"height":8,"sequence":{"count":3,"start":0}}}}}],
          "animations":{"a":{"slots":{"eye":{"sequence":[{"mode":"loop","delay":0.5}],"alpha":[{"value":0.5}]}}}}})",
                                                                     frames.get(), 1, "slot_sequence.json");
        ASSERT_TRUE(underSlot) << (slotLogs.lines.empty() ? "" : slotLogs.lines.back());
        EXPECT_EQ(underSlot->getSkipped(), std::vector<std::string>{"sequence keys under a slot, not an attachment x1"});
        EXPECT_EQ(slotLogs.count("sequence keys under a slot"), 1);
        EXPECT_EQ(underSlot->findAnimation("a")->getTimelines().size(), 1u) << "the alpha keys are kept";
    }
    // A slot showing another attachment is left alone.
    skeleton.setToSetupPose();
    skeleton.setSlotAttachment(0, nullptr);
    blink->apply(skeleton, -1, 1, false, nullptr, 1);
    EXPECT_EQ(regionOf(0), "none");
}

}  // namespace
