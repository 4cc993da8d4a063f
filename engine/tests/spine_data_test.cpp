// Skeleton JSON loading, setup pose, world transforms and region quads.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/RefPtr.h"
#include "engine/spine/BoneTimelines.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonData.h"
#include "engine/spine/SkeletonTimelines.h"
#include "engine/spine/SlotTimelines.h"
#include "support/spine_test_support.h"

using namespace engine;
using namespace engine::spine;

namespace {

// Adds nothing to the base fixture. GoogleTest takes the suite name from this class, so the tests
// below run as SpineData.*.
class SpineData : public spinetest::AtlasTest {};

// The region a slot shows (tests of region attachments).
const RegionAttachment& regionOf(const Slot* slot) {
    // The function returns a reference, so the fallback has to outlive the call; a plain local
    // would dangle.
    static const RegionAttachment none;
    const Attachment* a = slot ? slot->getAttachment() : nullptr;
    // The type tag is checked before the static_cast, because a mesh or point read as a region
    // would be undefined behaviour. A null slot, an empty slot and another attachment type all
    // yield the default region, so a path comparison in a test fails instead of dereferencing
    // null.
    return a && a->getType() == AttachmentType::Region ? static_cast<const RegionAttachment&>(*a) : none;
}

// Compares exactly, without a tolerance: both timelines are expected to come from the same numbers
// read the same way. EXPECT rather than ASSERT lets one run report differences in times, values
// and curves together.
void expectSameCurveTimeline(const CurveTimeline& a, const CurveTimeline& b) {
    EXPECT_EQ(a.getTimes(), b.getTimes());
    EXPECT_EQ(a.getValues(), b.getValues());
    EXPECT_EQ(a.getCurves(), b.getCurves());
}

// Picks the branch from the dynamic type of a, then demands the same type of b. The ASSERT macros
// return from this helper only, so after a fatal mismatch the calling loop still goes on to the
// next timeline pair.
void expectSameTimeline(const Timeline& a, const Timeline& b) {
    if (auto* x = dynamic_cast<const BoneTimeline*>(&a)) {
        auto* y = dynamic_cast<const BoneTimeline*>(&b);
        ASSERT_TRUE(y);
        EXPECT_EQ(x->getBone(), y->getBone());
        EXPECT_EQ(x->getProperty(), y->getProperty());
        expectSameCurveTimeline(*x, *y);
    } else if (auto* x = dynamic_cast<const ColorTimeline*>(&a)) {
        auto* y = dynamic_cast<const ColorTimeline*>(&b);
        ASSERT_TRUE(y);
        EXPECT_EQ(x->getSlot(), y->getSlot());
        expectSameCurveTimeline(*x, *y);
    } else if (auto* x = dynamic_cast<const AttachmentTimeline*>(&a)) {
        auto* y = dynamic_cast<const AttachmentTimeline*>(&b);
        ASSERT_TRUE(y);
        ASSERT_EQ(x->getFrameCount(), y->getFrameCount());
        for (int i = 0; i < x->getFrameCount(); ++i) {
            // A key may hold no name, which shows as null. Requiring both sides to agree on that
            // first means the dereference of y's name below is reached only when both names exist.
            ASSERT_EQ(x->getName(i) == nullptr, y->getName(i) == nullptr);
            if (x->getName(i)) {
                EXPECT_EQ(*x->getName(i), *y->getName(i));
            }
        }
    } else if (auto* x = dynamic_cast<const DrawOrderTimeline*>(&a)) {
        auto* y = dynamic_cast<const DrawOrderTimeline*>(&b);
        ASSERT_TRUE(y);
        // The loop indexes both timelines by x's count, so unequal counts have to stop here.
        ASSERT_EQ(x->getFrameCount(), y->getFrameCount());
        for (int i = 0; i < x->getFrameCount(); ++i) EXPECT_EQ(x->getOrder(i), y->getOrder(i));
    } else if (auto* x = dynamic_cast<const EventTimeline*>(&a)) {
        auto* y = dynamic_cast<const EventTimeline*>(&b);
        ASSERT_TRUE(y);
        ASSERT_EQ(x->getEvents().size(), y->getEvents().size());
        for (size_t i = 0; i < x->getEvents().size(); ++i) {
            const Event &e = x->getEvents()[i], &f = y->getEvents()[i];
            EXPECT_EQ(e.getName(), f.getName());
            EXPECT_EQ(e.getTime(), f.getTime());
            EXPECT_EQ(e.getIntValue(), f.getIntValue());
            EXPECT_EQ(e.getStringValue(), f.getStringValue());
        }
    } else {
        // Without this branch a timeline of another kind would pass uncompared. A new timeline
        // type in the hero files needs its own branch above.
        ADD_FAILURE() << "unexpected timeline type";
    }
}

// Rows of the world transform: x' = a·lx + b·ly + x and y' = c·lx + d·ly + y. The initializers in
// the tests list the values in this order, so the columns (a, c) and (b, d) are the images of the
// bone's x and y axes.
struct Matrix {
    float a, b, c, d, x, y;
};

void expectBone(const Bone& bone, const Matrix& m) {
    SCOPED_TRACE(bone.getName());
    // Quarter turns go through float sine and cosine, where cos 90° comes out near 4e-8 in size
    // rather than 0, so exact comparison would fail.
    constexpr float eps = 1e-4f;
    EXPECT_NEAR(bone.a, m.a, eps);
    EXPECT_NEAR(bone.b, m.b, eps);
    EXPECT_NEAR(bone.c, m.c, eps);
    EXPECT_NEAR(bone.d, m.d, eps);
    EXPECT_NEAR(bone.worldX, m.x, eps);
    EXPECT_NEAR(bone.worldY, m.y, eps);
}

}  // namespace

TEST_F(SpineData, ThreeSevenAndThreeEightStylesLoadToTheSameModel) {
    RefPtr<SkeletonData> a = SkeletonData::createFromFiles("spine/hero.json", "spine/hero.atlas", 1);
    RefPtr<SkeletonData> b = SkeletonData::createFromFiles("spine/hero37.json", "spine/hero.atlas", 1);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    // Shows that the two files really are of different format generations; comparing two files of
    // one style would prove nothing about the loader's handling of both.
    EXPECT_EQ(a->getVersion(), "3.8.99");
    EXPECT_EQ(b->getVersion(), "3.7.94");

    ASSERT_EQ(a->getBones().size(), b->getBones().size());
    for (size_t i = 0; i < a->getBones().size(); ++i) {
        const BoneData &x = a->getBones()[i], &y = b->getBones()[i];
        // std::tie builds tuples of references, so ten fields are compared in one expectation
        // without copying. The names and parent indices also pin the order of the bones, which
        // slots and timelines refer to by index.
        EXPECT_EQ(std::tie(x.name, x.parent, x.length, x.x, x.y, x.rotation, x.scaleX, x.scaleY, x.shearX,
                           x.shearY),
                  std::tie(y.name, y.parent, y.length, y.x, y.y, y.rotation, y.scaleX, y.scaleY, y.shearX,
                           y.shearY));
        EXPECT_EQ(x.transformMode, y.transformMode);
    }
    ASSERT_EQ(a->getSlots().size(), b->getSlots().size());
    for (size_t i = 0; i < a->getSlots().size(); ++i) {
        const SlotData &x = a->getSlots()[i], &y = b->getSlots()[i];
        EXPECT_EQ(std::tie(x.name, x.bone, x.attachmentName, x.blendMode),
                  std::tie(y.name, y.bone, y.attachmentName, y.blendMode));
        EXPECT_EQ(std::tie(x.color.r, x.color.g, x.color.b, x.color.a),
                  std::tie(y.color.r, y.color.g, y.color.b, y.color.a));
    }
    // Fixed values back up the comparison: if both styles were misread in the same way, the two
    // models would still be equal. The alpha is 128 of 255, about 0.502, and the f suffix keeps
    // the division from being an integer one that gives 0.
    EXPECT_FLOAT_EQ(a->getSlots()[1].color.a, 128 / 255.f);
    EXPECT_EQ(a->getSlots()[1].blendMode, BlendMode::Additive);

    ASSERT_TRUE(a->getDefaultSkin());
    ASSERT_TRUE(b->getDefaultSkin());
    int attachments = 0;
    // Walks the skin of a and looks up each slot and key in b. A failed ASSERT inside the lambda
    // leaves only that visit, before the counter is raised, so the total checked below then falls
    // short as well.
    a->getDefaultSkin()->forEach([&](int slot, const std::string& key, const Attachment& any) {
        ASSERT_EQ(any.getType(), AttachmentType::Region);
        const auto& x = static_cast<const RegionAttachment&>(any);
        const RegionAttachment* y = b->getDefaultSkin()->getAttachment(slot, key);
        ASSERT_TRUE(y) << key;
        EXPECT_EQ(x.path, y->path);
        // Eight floats are four corners, each stored as x followed by y.
        for (int k = 0; k < 8; ++k) {
            EXPECT_FLOAT_EQ(x.getLocalCorners()[k], y->getLocalCorners()[k]);
            EXPECT_FLOAT_EQ(x.getUVs()[k], y->getUVs()[k]);
        }
        ++attachments;
    });
    // An empty skin would never call the lambda and would pass every check in it; the count rules
    // that out.
    EXPECT_EQ(attachments, 2);

    ASSERT_EQ(a->getEvents().size(), 1u);
    EXPECT_EQ(b->getEvents()[0]->intValue, 3);
    ASSERT_EQ(a->getAnimations().size(), b->getAnimations().size());
    for (const auto& anim : a->getAnimations()) {
        SCOPED_TRACE(anim->getName());
        // Animations are paired by name, so their order in the files may differ. Their timelines
        // are paired by index, so both styles must produce them in the same order.
        const Animation* other = b->findAnimation(anim->getName());
        ASSERT_TRUE(other);
        EXPECT_FLOAT_EQ(anim->getDuration(), other->getDuration());
        ASSERT_EQ(anim->getTimelines().size(), other->getTimelines().size());
        for (size_t i = 0; i < anim->getTimelines().size(); ++i)
            expectSameTimeline(*anim->getTimelines()[i], *other->getTimelines()[i]);
    }
    // Absolute durations, again so that a misreading shared by both files cannot pass as
    // agreement.
    EXPECT_FLOAT_EQ(a->findAnimation("1")->getDuration(), 1);
    EXPECT_FLOAT_EQ(a->findAnimation("2")->getDuration(), 0.5f);
}

// Parent "p" is rotated 90° and scaled (2, 1): its world matrix is [0 -1; 2 0]. A child at (1, 0) sits at
// (0, 2) in every mode; its matrix depends on what it inherits. A reflected parent (scaleY -1, [0 1; 2 0])
// tells noScale (keeps the reflection) from noScaleOrReflection.
TEST_F(SpineData, WorldTransformsFollowEachInheritMode) {
    struct Case {
        const char* transform;
        float parentScaleY;
        Matrix child;
    };
    // In the noRotationOrReflection rows the parent's x scale of 2 points along world y after the
    // 90° turn, so the unrotated child is stretched in y: {1, 0, 0, 2}. In the noScale rows the x
    // axis (0, 2) shrinks to unit length (0, 1) while the y axis keeps its side: b is -1, or 1
    // under the reflected parent. noScaleOrReflection gives b = -1 under both.
    const Case cases[] = {
        {"normal", 1, {0, -1, 2, 0, 0, 2}},
        {"onlyTranslation", 1, {1, 0, 0, 1, 0, 2}},
        {"noRotationOrReflection", 1, {1, 0, 0, 2, 0, 2}},
        {"noScale", 1, {0, -1, 1, 0, 0, 2}},
        {"noScaleOrReflection", 1, {0, -1, 1, 0, 0, 2}},
        {"normal", -1, {0, 1, 2, 0, 0, 2}},
        {"noRotationOrReflection", -1, {1, 0, 0, 2, 0, 2}},
        {"noScale", -1, {0, 1, 1, 0, 0, 2}},
        {"noScaleOrReflection", -1, {0, -1, 1, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.transform) + (c.parentScaleY < 0 ? " under a reflected parent" : ""));
        char json[512];
        // snprintf cuts the text at the buffer's size instead of overrunning it. A longer template
        // that no longer fits would lose its closing brackets and fail at the parse assertion, so
        // enlarge the buffer along with the text.
        std::snprintf(json, sizeof json,
                      R"({"skeleton":{"spine":"3.8.99"},"bones":[{"name":"root"},
                          {"name":"p","parent":"root","rotation":90,"scaleX":2,"scaleY":%g},
                          {"name":"c","parent":"p","x":1,"transform":"%s"}]})",
                      c.parentScaleY, c.transform);
        RefPtr<SkeletonData> data = parse(json);
        ASSERT_TRUE(data);
        // The bones are read straight after construction, with no updateWorldTransform call, so
        // the constructor has to leave world transforms computed.
        Skeleton skeleton(data.get());
        // The parent is checked first, which tells a wrong parent matrix from a wrong inherit
        // mode. With scaleY s its y axis is (-s, 0), hence b = -s: -1 for the plain parent and 1
        // for the reflected one.
        expectBone(*skeleton.findBone("p"), {0, -c.parentScaleY, 2, 0, 0, 0});
        expectBone(*skeleton.findBone("c"), c.child);
    }
}

TEST_F(SpineData, RootTakesSkeletonPlacementAndFlip) {
    RefPtr<SkeletonData> data = parse(R"({"bones":[{"name":"root","x":3,"y":1,"rotation":90},
                                                   {"name":"c","parent":"root","x":2}]})");
    ASSERT_TRUE(data);
    Skeleton skeleton(data.get());
    skeleton.x = 10;
    skeleton.scaleX = -1;
    // Placement and flip are plain fields; the stored world values change only when they are
    // recomputed here.
    skeleton.updateWorldTransform();
    // The flip negates the x row: [0 -1; 1 0] becomes [0 1; 1 0], and the root's own x of 3 lands
    // at 10 - 3 = 7 while y stays 1.
    expectBone(skeleton.getBones()[0], {0, 1, 1, 0, 7, 1});
    // The child's local (2, 0) goes through the root matrix: x = 7 + 0·2 = 7, y = 1 + 1·2 = 3.
    expectBone(skeleton.getBones()[1], {0, 1, 1, 0, 7, 3});
}

TEST_F(SpineData, OldInheritFlagsMapToTransformModes) {
    RefPtr<SkeletonData> data = parse(R"({"bones":[{"name":"root"},
        {"name":"a","parent":"root","inheritRotation":false},
        {"name":"b","parent":"root","inheritScale":false},
        {"name":"c","parent":"root","inheritRotation":false,"inheritScale":false}]})");
    ASSERT_TRUE(data);
    // A flag left out counts as true, so a bone with neither flag inherits everything. Bones a and
    // b each rely on the same default for the flag they omit.
    EXPECT_EQ(data->findBone("root")->transformMode, TransformMode::Normal);
    EXPECT_EQ(data->findBone("a")->transformMode, TransformMode::NoRotationOrReflection);
    EXPECT_EQ(data->findBone("b")->transformMode, TransformMode::NoScale);
    EXPECT_EQ(data->findBone("c")->transformMode, TransformMode::OnlyTranslation);
}

// hand: width 10, height 14 on a region trimmed to 8 × 12 (offset 1, 2), turned -90° on a bone turned 90°
// at (4, 16): the trimmed image stands upright over x 0..8, y 16..28.
TEST_F(SpineData, SetupPoseRegionQuadsHonourTrimAndRotation) {
    RefPtr<SkeletonData> data = SkeletonData::createFromFiles("spine/hero.json", "spine/hero.atlas", 1);
    ASSERT_TRUE(data);
    Skeleton skeleton(data.get());
    const Slot* hand = skeleton.findSlot("hand");
    ASSERT_TRUE(hand && hand->getAttachment());
    // The corners are in the bone's space and already contain the trim and the attachment's own
    // -90° turn, so the bone's transform is all that is left to apply.
    const float* c = regionOf(hand).getLocalCorners();
    // The comparison goes by index, so the corner order matters as much as the positions.
    const Vec2 expected[4] = {{0, 16}, {0, 28}, {8, 28}, {8, 16}};  // BL, TL, TR, BR
    for (int k = 0; k < 4; ++k) {
        const Vec2 p = hand->getBone().localToWorld({c[k * 2], c[k * 2 + 1]});
        EXPECT_NEAR(p.x, expected[k].x, 1e-4) << "corner " << k;
        EXPECT_NEAR(p.y, expected[k].y, 1e-4) << "corner " << k;
    }
    const Rect bounds = skeleton.computeBounds();
    // The hand alone covers x 0..8 and y 16..28. The left edge at -8 and the bottom at 0 therefore
    // come from the other drawn slot, while the top, 0 + 28, is the hand's upper edge.
    EXPECT_NEAR(bounds.origin.x, -8, 1e-4);
    EXPECT_NEAR(bounds.origin.y, 0, 1e-4);
    EXPECT_NEAR(bounds.size.width, 16, 1e-4);
    EXPECT_NEAR(bounds.size.height, 28, 1e-4);

    // The scale is an argument of loading, so a second set of data is needed. The full height of
    // 28 becomes 28 · 0.5 = 14.
    RefPtr<SkeletonData> half = SkeletonData::createFromFiles("spine/hero.json", "spine/hero.atlas", 0.5f);
    ASSERT_TRUE(half);
    Skeleton small(half.get());
    EXPECT_NEAR(small.computeBounds().size.height, 14, 1e-4) << "the load scale shrinks positions and sizes";
}

TEST_F(SpineData, SkinsResolveActiveSkinFirstThenDefault) {
    // Both slots ask for the key "pic", but "red" has an entry for s1 only, so one setSkin call
    // exercises both the override and the fallback.
    RefPtr<SkeletonData> data = parse(R"({"skeleton":{"spine":"3.8.99"},
        "bones":[{"name":"root"}],
        "slots":[{"name":"s1","bone":"root","attachment":"pic"},{"name":"s2","bone":"root","attachment":"pic"}],
        "skins":[{"name":"default","attachments":{"s1":{"pic":{"path":"body","width":16,"height":16}},
                                                  "s2":{"pic":{"path":"body","width":16,"height":16}}}},
                 {"name":"red","attachments":{"s1":{"pic":{"name":"redpic","path":"hand","width":10,"height":14}}}}]})");
    ASSERT_TRUE(data);
    Skeleton skeleton(data.get());
    EXPECT_EQ(regionOf(skeleton.findSlot("s1")).path, "body");
    // No return to the setup pose follows, so setSkin itself has to resolve the shown attachments
    // again.
    ASSERT_TRUE(skeleton.setSkin("red"));
    EXPECT_EQ(regionOf(skeleton.findSlot("s1")).path, "hand") << "the active skin wins";
    // The skin key and the attachment's name are separate: lookup goes by "pic", while the "name"
    // field supplies "redpic".
    EXPECT_EQ(skeleton.findSlot("s1")->getAttachment()->name, "redpic");
    EXPECT_EQ(regionOf(skeleton.findSlot("s2")).path, "body") << "missing in the skin: default";
    EXPECT_FALSE(skeleton.setSkin("blue"));
    ASSERT_TRUE(skeleton.setAttachment("s2", ""));
    EXPECT_EQ(skeleton.findSlot("s2")->getAttachment(), nullptr);
    // The setup pose brings back the slot's declared attachment "pic". The skin "red" is active
    // but lacks it for s2, so it comes from the default skin.
    skeleton.setSlotsToSetupPose();
    EXPECT_EQ(regionOf(skeleton.findSlot("s2")).path, "body");
    ASSERT_TRUE(skeleton.setSkin(""));
    EXPECT_EQ(regionOf(skeleton.findSlot("s1")).path, "body");
}

TEST_F(SpineData, UnsupportedContentIsListedAndLoggedOnce) {
    // The capture has to be alive before parse runs, or the line logged during loading is missed.
    spinetest::LogCapture logs;
    RefPtr<SkeletonData> data = parse(R"({"skeleton":{"spine":"3.8.99"},
        "bones":[{"name":"root"}],
        "slots":[{"name":"s","bone":"root","attachment":"pic"}],
        "skins":[{"name":"default","attachments":{"s":{
            "pic":{"path":"body","width":16,"height":16},
            "odd":{"type":"foo"},"odder":{"type":"foo"}}}}]})");
    ASSERT_TRUE(data);
    // Two attachments of the same unknown type become one entry with a count. The file still
    // loads: unknown types are skipped, not refused.
    EXPECT_EQ(data->getSkipped(), std::vector<std::string>{"unknown attachment type foo x2"});
    // Fatal because lines[0] is read next. It also has to come before the second load below, which
    // could add lines of its own.
    ASSERT_EQ(logs.lines.size(), 1u);
    EXPECT_NE(logs.lines[0].find("inline.json"), std::string::npos);
    EXPECT_NE(logs.lines[0].find("unknown attachment type foo x2"), std::string::npos) << logs.lines[0];

    RefPtr<SkeletonData> clean = SkeletonData::createFromFiles("spine/hero.json", "spine/hero.atlas", 1);
    ASSERT_TRUE(clean);
    EXPECT_TRUE(clean->getSkipped().empty());
}

TEST_F(SpineData, BadInputReturnsNullWithALogLineNamingTheFile) {
    // "logged" is only a fragment that the log line must contain, so the rest of the message may
    // be reworded without touching the table.
    struct Case {
        const char* what;
        const char* json;
        const char* logged;
    };
    // In the triangle case six uvs make three vertices, so 2 is the highest valid index and 3 the
    // first bad one. In the weight case 15 vertex numbers against six uvs mean weighted data, read
    // per vertex as a bone count followed by bone, x, y and weight; the third group, 1,7,1,1,1,
    // names bone 7 where only bone 0 exists.
    const Case cases[] = {
        {"malformed JSON", R"({"bones":[{"name":"root"},)", "malformed JSON"},
        {"not an object", "[1,2]", "not a skeleton"},
        {"missing region", R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],
            "skins":{"default":{"s":{"pic":{"path":"nowhere","width":1,"height":1}}}}})",
         "\"nowhere\""},
        {"unknown parent", R"({"bones":[{"name":"a","parent":"b"}]})", "parent \"b\""},
        {"slot on unknown bone", R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"x"}]})",
         "unknown bone"},
        {"animation of unknown bone",
         R"({"bones":[{"name":"root"}],"animations":{"1":{"bones":{"x":{"rotate":[{}]}}}}})",
         "unknown bone \"x\""},
        {"unknown event", R"({"bones":[{"name":"root"}],"animations":{"1":{"events":[{"name":"boom"}]}}})",
         "unknown event"},
        {"bad colour", R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","color":"zz"}]})",
         "bad colour"},
        {"5.x file", R"({"skeleton":{"spine":"5.0.01"},"bones":[{"name":"root"}]})", "not supported"},
        {"triangle past the vertices", R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],
            "skins":[{"name":"default","attachments":{"s":{"m":{"type":"mesh","path":"body",
              "uvs":[0,0,1,0,1,1],"triangles":[0,1,3],"vertices":[0,0,1,0,1,1]}}}}]})",
         "triangle index 3"},
        {"weight on an unknown bone", R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],
            "skins":[{"name":"default","attachments":{"s":{"m":{"type":"mesh","path":"body",
              "uvs":[0,0,1,0,1,1],"triangles":[0,1,2],"vertices":[1,0,0,0,1,1,0,1,0,1,1,7,1,1,1]}}}}]})",
         "names bone 7"},
        {"path lengths that do not fit", R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],
            "skins":[{"name":"default","attachments":{"s":{"p":{"type":"path","vertexCount":6,"lengths":[1,2],
              "vertices":[0,0,0,0,0,0,1,1,1,1,1,1]}}}}]})",
         "do not make curves"},
        {"IK of three bones", R"({"bones":[{"name":"a"},{"name":"b","parent":"a"},{"name":"c","parent":"b"}],
            "ik":[{"name":"k","bones":["a","b","c"],"target":"a"}]})",
         "more than two bones"},
        {"constraint of an unknown target", R"({"bones":[{"name":"a"}],
            "transform":[{"name":"k","bones":["a"],"target":"nowhere"}]})",
         "unknown target \"nowhere\""},
        {"linked mesh without its parent", R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],
            "skins":[{"name":"default","attachments":{"s":{"l":{"type":"linkedmesh","path":"body","parent":"m"}}}}]})",
         "no mesh \"m\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case starts the line count at zero, so the check for a single
        // line covers this case alone.
        spinetest::LogCapture logs;
        EXPECT_FALSE(parse(c.json));
        // Exactly one line: a refusal must be neither silent nor reported again further up the
        // call chain.
        ASSERT_EQ(logs.lines.size(), 1u);
        EXPECT_NE(logs.lines[0].find("inline.json"), std::string::npos) << logs.lines[0];
        EXPECT_NE(logs.lines[0].find(c.logged), std::string::npos) << logs.lines[0];
    }
    spinetest::LogCapture logs;
    EXPECT_FALSE(SkeletonData::createFromFiles("spine/absent.json", "spine/hero.atlas", 1));
    EXPECT_EQ(logs.count("spine/absent.json"), 1);
    EXPECT_FALSE(SkeletonData::createFromFiles("spine/hero.json", "spine/absent.atlas", 1));
    // Only a lower bound, unlike the skeleton file above: more than one line may name the missing
    // atlas.
    EXPECT_GE(logs.count("spine/absent.atlas"), 1);
}

// Draw-order keys are checked before they are built (a slot named twice once made the builder walk
// past it and push about four billion ints), and every number read from the file is range-checked before
// it becomes an int. A bad draw-order key is dropped alone; a number out of range refuses the file.
TEST_F(SpineData, HostileDrawOrdersAndNumbersAreRefusedWithOneLogLine) {
    // Builds a file with slots a, b and c at indices 0, 1 and 2 and a single animation "1". The
    // expected draw orders below are written in these indices.
    auto skeleton = [](const std::string& animation, const std::string& events = "{}") {
        return R"({"bones":[{"name":"root"}],"slots":[{"name":"a","bone":"root"},{"name":"b","bone":"root"},)"
               R"({"name":"c","bone":"root"}],"events":)" +
               events + R"(,"animations":{"1":)" + animation + "}}";
    };
    auto drawOrder = [&](const std::string& offsets) {
        return skeleton(R"({"drawOrder":[{"time":0.5,"offsets":[)" + offsets + "]}]}");
    };
    struct Case {
        std::string json;
        const char* logged;  // null: loads without a word
        bool loads;
        // Slot indices listed by draw position. Moving c from 2 by -2 puts it at 0 and the
        // untouched a and b fill the rest: {2, 0, 1}. Moving a by +1 and b by -1 swaps them: {1,
        // 0, 2}. Left empty, it means that no draw-order timeline may exist.
        std::vector<int> order = {};  // the draw order keyed, when one is
    };
    // The refused offsets cover each way to go wrong: c + 1 = 3 lies past the last position 2; a +
    // 1 and b + 0 both claim position 1; 1 + 2147483647 would overflow an int; 0.5 is not whole.
    // For events the lowest int, -2147483648, is still accepted. A key time of 1e39 exceeds the
    // float maximum of about 3.4e38.
    const Case cases[] = {
        {drawOrder(R"({"slot":"a","offset":0},{"slot":"a","offset":1})"), "names slot \"a\" twice", true},
        {drawOrder(R"({"slot":"b","offset":2147483647})"), "slot \"b\" by an offset out of range", true},
        {drawOrder(R"({"slot":"b","offset":-2147483648})"), "slot \"b\" by an offset out of range", true},
        {drawOrder(R"({"slot":"b","offset":1e300})"), "slot \"b\" by an offset out of range", true},
        {drawOrder(R"({"slot":"b","offset":0.5})"), "slot \"b\" by an offset out of range", true},
        {drawOrder(R"({"slot":"c","offset":1})"), "slot \"c\" outside the slots or onto another", true},
        {drawOrder(R"({"slot":"a","offset":1},{"slot":"b","offset":0})"),
         "slot \"b\" outside the slots or onto", true},
        {drawOrder(R"({"slot":"z","offset":1})"), "names unknown slot \"z\"", true},
        {drawOrder(R"({"slot":"c","offset":-2})"), nullptr, true, {2, 0, 1}},
        {drawOrder(R"({"slot":"a","offset":1},{"slot":"b","offset":-1})"), nullptr, true, {1, 0, 2}},
        {skeleton("{}", R"({"boom":{"int":1e12}})"), "\"int\" 1e+12 is outside", false},
        {skeleton(R"({"events":[{"name":"boom","int":1e15}]})", R"({"boom":{}})"), "\"int\" 1e+15 is outside",
         false},
        {skeleton(R"({"events":[{"name":"boom","int":-2147483648}]})", R"({"boom":{}})"), nullptr, true},
        {skeleton(R"({"bones":{"root":{"rotate":[{"time":-1}]}}})"), "key time -1 is negative", false},
        {skeleton(R"({"slots":{"a":{"attachment":[{"time":1e39}]}}})"),
         "key time 1e+39 is negative or too large", false},
        {skeleton(R"({"drawOrder":[{"time":1e300}]})"), "key time 1e+300", false},
        // Found by the skeleton fuzzer in the loader of before: an event int of 8.9e35.
        {FileUtils::getInstance().getStringFromFile("hostile/fuzz_event_int.json"),
         "\"int\" 8.88889e+35 is outside", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        spinetest::LogCapture logs;
        RefPtr<SkeletonData> data = parse(c.json);
        // Loading and logging are independent: a dropped draw-order key logs a line and still
        // loads, while a number out of range logs and yields null.
        ASSERT_EQ(data != nullptr, c.loads);
        ASSERT_EQ(logs.lines.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_NE(logs.lines[0].find("inline.json"), std::string::npos) << logs.lines[0];
            EXPECT_NE(logs.lines[0].find(c.logged), std::string::npos) << logs.lines[0];
        }
        if (!data) continue;
        const DrawOrderTimeline* keyed = nullptr;
        // Dropping its only key must not drop the animation, which is still looked up here by
        // name.
        for (const auto& t : data->findAnimation("1")->getTimelines())
            if (auto* d = dynamic_cast<const DrawOrderTimeline*>(t.get())) keyed = d;
        if (c.order.empty()) {
            // A timeline with no keys would not do either: when the only key is refused, none may
            // be created.
            EXPECT_EQ(keyed, nullptr) << "a refused key leaves the setup order";
        } else {
            ASSERT_TRUE(keyed);
            // Frame 0 is the one key the builder writes, at 0.5 s.
            EXPECT_EQ(keyed->getOrder(0), c.order);
        }
    }
}

// Names are looked up in an index; where a file declares a name twice the first declaration counts, as it
// did when the lists were searched in order.
TEST_F(SpineData, NameLookupsFindTheFirstDeclarationAmongThousands) {
    // Bone bN ends up at index N, with the root in the place of b0, so the expected indices can be
    // read off the names. Each bone hangs on the one before, which gives a chain 2999 bones deep
    // under the root.
    std::string json = R"({"bones":[{"name":"root"})";
    for (int i = 1; i < 3000; ++i)
        json += R"(,{"name":"b)" + std::to_string(i) + R"(","parent":"b)" + std::to_string(i - 1) + "\"}";
    // The loop gives b1 the parent "b0", which does not exist and would refuse the file. The 13
    // characters replaced are exactly "parent":"b0" with its quotes.
    json.replace(json.find(R"("parent":"b0")"), 13, R"("parent":"root")");
    // The second b7 lands at index 3000 with x = 5, so both the index and the position tell which
    // declaration a lookup found.
    json += R"(,{"name":"b7","parent":"root","x":5}],"slots":[)";
    // Slot sN sits at index N on bone bN, except that s0 uses b1, as there is no b0.
    for (int i = 0; i < 3000; ++i)
        json += std::string(i ? "," : "") + R"({"name":"s)" + std::to_string(i) + R"(","bone":"b)" +
                std::to_string(std::max(i, 1)) + "\"}";
    json += R"(]})";
    RefPtr<SkeletonData> data = parse(json);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->findBoneIndex("b2999"), 2999);
    EXPECT_EQ(data->findBoneIndex("b7"), 7) << "the first of two bones named b7";
    // The first b7 gives no x and so has 0; a 5 here would mean the later declaration had replaced
    // it.
    EXPECT_EQ(data->findBone("b7")->x, 0);
    EXPECT_EQ(data->findSlotIndex("s1234"), 1234);
    EXPECT_EQ(data->findSlot("s1234")->bone, 1234);
    // A missing name gives -1, which cannot be mistaken for the root's index 0.
    EXPECT_EQ(data->findBoneIndex("nobody"), -1);
    Skeleton skeleton(data.get());
    // Compares addresses: the lookup must return the skeleton's own slot, not an equal copy.
    EXPECT_EQ(skeleton.findSlot("s2999"), &skeleton.getSlots()[2999]);
    EXPECT_EQ(skeleton.findBone("b2999")->getName(), "b2999");
}
