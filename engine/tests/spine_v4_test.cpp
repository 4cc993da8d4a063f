// Skeletons in the 4.x layout: the same rig written as 3.8 and as 4.2 poses the same, and what only 4.x
// files say (per-channel curves, turns past half a circle, separate x and y mixes) reads as written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

// ---- The twin rig: one table of keys written out in both layouts ----

/// A key's easing towards the next key, as fractions of the segment (the 3.8 form).
struct Ease {
    enum Kind { Linear, Stepped, Bezier } kind = Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
};

struct Key {
    float time;
    std::vector<float> values;  // one per channel
    Ease ease;
};

/// A JSON field of a key: a number (one channel) or a colour "RRGGBB[AA]" (three or four channels).
struct Field {
    const char* name;
    int channel;
    int count = 1;
    bool hex = false;
};

/// One timeline as one layout writes it: its name under the target ("" = the keys are the target's value)
/// and its fields.
struct Layout {
    const char* name;
    std::vector<Field> fields;
};

struct Track {
    const char* section;  // "bones", "slots", "ik", "transform"
    const char* target;
    Layout v3;
    std::vector<Layout> v4;  // 4.x may split one timeline into several
    std::vector<Key> keys;
};

std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}

std::string fieldJson(const Field& f, const std::vector<float>& values) {
    std::string out = std::string("\"") + f.name + "\":";
    if (!f.hex) return out + number(values[size_t(f.channel)]);
    out += '"';
    for (int k = 0; k < f.count; ++k) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x", int(std::lround(values[size_t(f.channel + k)] * 255)));
        out += buf;
    }
    return out + '"';
}

std::string keysJson(const Track& t, const Layout& layout, bool v4) {
    std::string out = "[";
    for (size_t i = 0; i < t.keys.size(); ++i) {
        const Key& key = t.keys[i];
        if (i) out += ',';
        out += "{\"time\":" + number(key.time);
        for (const Field& f : layout.fields) out += "," + fieldJson(f, key.values);
        const Ease& e = key.ease;
        if (e.kind == Ease::Stepped) {
            out += ",\"curve\":\"stepped\"";
        } else if (e.kind == Ease::Bezier && i + 1 < t.keys.size()) {
            if (!v4) {
                out += ",\"curve\":" + number(e.cx1) + ",\"c2\":" + number(e.cy1) + ",\"c3\":" + number(e.cx2) +
                       ",\"c4\":" + number(e.cy2);
            } else {
                // 4.x: per channel, the control points in seconds and in the channel's units.
                const Key& next = t.keys[i + 1];
                const float t0 = key.time, dt = next.time - key.time;
                std::string curve;
                for (const Field& f : layout.fields) {
                    for (int k = 0; k < f.count; ++k) {
                        const size_t c = size_t(f.channel + k);
                        const float v0 = key.values[c], dv = next.values[c] - v0;
                        for (float x : {t0 + e.cx1 * dt, v0 + e.cy1 * dv, t0 + e.cx2 * dt, v0 + e.cy2 * dv})
                            curve += (curve.empty() ? "" : ",") + number(x);
                    }
                }
                out += ",\"curve\":[" + curve + "]";
            }
        }
        out += '}';
    }
    return out + ']';
}

const Ease kSoft{Ease::Bezier, 0.25f, 0.1f, 0.25f, 1};
const Ease kOvershoot{Ease::Bezier, 0.4f, -0.3f, 0.6f, 1.4f};
const Ease kStep{Ease::Stepped};

const std::vector<Track>& walkTracks() {
    using L = Layout;
    static const std::vector<Track> tracks = {
        {"bones", "body", L{"rotate", {{"angle", 0}}}, {L{"rotate", {{"value", 0}}}},
         {{0, {0}, kSoft}, {0.5f, {90}, kOvershoot}, {1, {-30}, {}}, {1.5f, {-30}, kStep}, {2, {10}, {}}}},
        {"bones", "body", L{"translate", {{"x", 0}, {"y", 1}}}, {L{"translate", {{"x", 0}, {"y", 1}}}},
         {{0, {0, 0}, kOvershoot}, {0.8f, {40, -10}, kSoft}, {1.6f, {40, 25}, {}}}},
        {"bones", "arm", L{"translate", {{"x", 0}, {"y", 1}}},
         {L{"translatex", {{"value", 0}}}, L{"translatey", {{"value", 1}}}},
         {{0.2f, {5, -5}, kSoft}, {1.2f, {-15, 10}, kStep}, {1.7f, {0, 0}, {}}}},
        {"bones", "arm", L{"scale", {{"x", 0}, {"y", 1}}}, {L{"scalex", {{"value", 0}}}, L{"scaley", {{"value", 1}}}},
         {{0, {1, 1}, kSoft}, {1, {1.5f, 0.5f}, kOvershoot}, {2, {0.8f, 1.2f}, {}}}},
        {"bones", "hand", L{"shear", {{"x", 0}, {"y", 1}}}, {L{"shear", {{"x", 0}, {"y", 1}}}},
         {{0, {0, 0}, kOvershoot}, {1, {20, -10}, {}}}},
        {"bones", "hand", L{"rotate", {{"angle", 0}}}, {L{"rotate", {{"value", 0}}}},
         {{0, {0}, {}}, {0.5f, {-60}, kSoft}, {1.1f, {45}, {}}}},
        {"slots", "skin", L{"color", {{"color", 0, 4, true}}},
         {L{"rgb", {{"color", 0, 3, true}}}, L{"alpha", {{"value", 3}}}},
         {{0, {1, 1, 1, 1}, kSoft}, {1, {0.2f, 0.6f, 1, 0.4f}, kOvershoot}, {2, {1, 0, 0.2f, 1}, {}}}},
        {"slots", "glove", L{"twoColor", {{"light", 0, 4, true}, {"dark", 4, 3, true}}},
         {L{"rgba2", {{"light", 0, 4, true}, {"dark", 4, 3, true}}}},
         {{0, {1, 1, 1, 1, 0, 0, 0}, kSoft}, {1.5f, {0.4f, 0.8f, 0.2f, 0.6f, 0.6f, 0.2f, 0.4f}, {}}}},
        {"ik", "reach", L{"", {{"mix", 0}, {"softness", 1}}}, {L{"", {{"mix", 0}, {"softness", 1}}}},
         {{0, {0, 0}, kSoft}, {1, {1, 8}, kOvershoot}, {2, {0.3f, 2}, {}}}},
        {"transform", "follow", L{"", {{"rotateMix", 0}, {"translateMix", 1}, {"scaleMix", 2}, {"shearMix", 3}}},
         {L{"",
            {{"mixRotate", 0}, {"mixX", 1}, {"mixY", 1}, {"mixScaleX", 2}, {"mixScaleY", 2}, {"mixShearY", 3}}}},
         {{0, {1, 0, 0.5f, 0}, kSoft}, {1.4f, {0.2f, 1, 0, 1}, {}}}},
    };
    return tracks;
}

/// The rig with the walk animation, in the 3.8 layout or the 4.2 one.
std::string twinRig(bool v4) {
    const char* inherit = v4 ? "inherit" : "transform";
    std::string json = std::string(R"({"skeleton":{"spine":")") + (v4 ? "4.2.22" : "3.8.99") + R"("},
      "bones":[{"name":"root"},
        {"name":"body","parent":"root","y":20,"length":30},
        {"name":"arm","parent":"body","x":30,"rotation":-20,"length":25},
        {"name":"hand","parent":"arm","x":25,"length":10,")" + inherit + R"(":"noScale"},
        {"name":"target","parent":"root","x":40,"y":50},
        {"name":"tail","parent":"root","x":-20,"rotation":180,"length":15},
        {"name":"tip","parent":"root","x":-40,"y":5}],
      "slots":[{"name":"skin","bone":"body","attachment":"body"},
        {"name":"glove","bone":"hand","attachment":"hand","dark":"000000"}],
      "ik":[{"name":"reach","bones":["body","arm"],"target":"target","mix":0.5}],
      "transform":[{"name":"follow","bones":["tip"],"target":"tail","x":4,)" +
                       (v4 ? R"("mixRotate":1,"mixX":0,"mixScaleX":0.5,"mixShearY":0)"
                           : R"("rotateMix":1,"translateMix":0,"scaleMix":0.5,"shearMix":0)") +
                       R"(}],
      "skins":[{"name":"default","attachments":{
        "skin":{"body":{"width":16,"height":16}},
        "glove":{"hand":{"width":10,"height":14}}}}],
      "events":{"step":{"int":1,"audio":"step.ogg","volume":0.5,"balance":-0.25}},
      "animations":{"walk":{)";
    std::string sections;
    for (const char* section : {"bones", "slots", "ik", "transform"}) {
        std::string targets;
        std::vector<std::string> seen;
        for (const Track& t : walkTracks()) {
            if (std::string(t.section) != section) continue;
            if (std::find(seen.begin(), seen.end(), t.target) != seen.end()) continue;
            seen.push_back(t.target);
            std::string body;
            bool keyed = false;
            for (const Track& u : walkTracks()) {
                if (std::string(u.section) != section || std::string(u.target) != t.target) continue;
                for (const Layout& l : v4 ? u.v4 : std::vector<Layout>{u.v3}) {
                    if (!*l.name) {
                        body = keysJson(u, l, v4);
                        keyed = true;
                    } else {
                        body += std::string(body.empty() ? "" : ",") + "\"" + l.name + "\":" + keysJson(u, l, v4);
                    }
                }
            }
            targets += std::string(targets.empty() ? "" : ",") + "\"" + t.target + "\":" + (keyed ? body : "{" + body + "}");
        }
        sections += std::string(sections.empty() ? "" : ",") + "\"" + section + "\":{" + targets + "}";
    }
    json += sections;
    json += R"(,"events":[{"time":0.5,"name":"step"},{"time":1.5,"name":"step","volume":0.8}],
      "drawOrder":[{"time":1,"offsets":[{"slot":"skin","offset":1}]}]}}})";
    return json;
}

/// World transforms of every bone and colours of every slot, at 20 times over each animation.
std::vector<float> poseTable(SkeletonData& data) {
    std::vector<float> table;
    Skeleton skeleton(&data);
    for (const auto& anim : data.getAnimations()) {
        for (int i = 0; i < 20; ++i) {
            const float time = anim->getDuration() * float(i) / 19;
            skeleton.setToSetupPose();
            anim->apply(skeleton, -1, time, false, nullptr, 1);
            skeleton.updateWorldTransform();
            for (const Bone& b : skeleton.getBones())
                table.insert(table.end(), {b.worldX, b.worldY, b.a, b.b, b.c, b.d});
            for (const Slot& s : skeleton.getSlots())
                table.insert(table.end(), {s.color.r, s.color.g, s.color.b, s.color.a, s.darkColor.r,
                                           s.darkColor.g, s.darkColor.b});
        }
    }
    return table;
}

TEST_F(SpineV4, TheTwinRigPosesTheSameIn38And42Layouts) {
    spinetest::LogCapture logs;
    RefPtr<SkeletonData> v3 = parse(twinRig(false), "twin38.json");
    RefPtr<SkeletonData> v4 = parse(twinRig(true), "twin42.json");
    ASSERT_TRUE(v3) << (logs.lines.empty() ? "" : logs.lines.back());
    ASSERT_TRUE(v4) << (logs.lines.empty() ? "" : logs.lines.back());
    EXPECT_EQ(v4->getVersion(), "4.2.22");
    ASSERT_EQ(v3->getAnimations().size(), 1u);
    // The 4.2 file splits some timelines by channel, so the two hold different timelines for one motion.
    EXPECT_GT(v4->getAnimations()[0]->getTimelines().size(), v3->getAnimations()[0]->getTimelines().size());
    EXPECT_FLOAT_EQ(v4->getAnimations()[0]->getDuration(), v3->getAnimations()[0]->getDuration());

    const std::vector<float> a = poseTable(*v3), b = poseTable(*v4);
    ASSERT_EQ(a.size(), b.size());
    float worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    EXPECT_LT(worst, 1e-3f);
    // The rig moves: the table is not the setup pose twenty times over.
    float spread = 0;
    for (size_t i = 0; i < a.size(); ++i) spread = std::max(spread, std::fabs(a[i] - a[i % (a.size() / 20)]));
    EXPECT_GT(spread, 10.f);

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
    // What the runtime leaves out is said once.
    EXPECT_EQ(logs.count("physics constraint x1"), 1);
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
    // A slot showing another attachment is left alone.
    skeleton.setToSetupPose();
    skeleton.setSlotAttachment(0, nullptr);
    blink->apply(skeleton, -1, 1, false, nullptr, 1);
    EXPECT_EQ(regionOf(0), "none");
}

}  // namespace
