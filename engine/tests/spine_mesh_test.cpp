// Vertex attachments: weighted and unweighted meshes in world space, bounds over meshes, deform keys
// (offsets, setup default, curves, weighted, mixing), linked meshes, bounding boxes and points. Every
// expected number is worked out by hand in the comments.
#include <gtest/gtest.h>

#include "engine/base/RefPtr.h"
#include "engine/spine/AnimationState.h"
#include "engine/spine/MeshAttachment.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonAnimation.h"
#include "engine/spine/SkeletonData.h"
#include "support/spine_test_support.h"

using namespace engine;
using namespace engine::spine;

namespace {

// Bones: root at the origin; b1 at (10, 0) turned 90° (x axis up: a=0, b=-1, c=1, d=0); b2 at (0, 20)
// stretched 2× along x. Slot "w" shows a weighted mesh:
//   v0 = 0.5·b1(5, 0) + 0.5·b2(1, 3)      = 0.5·(10, 5) + 0.5·(2, 23) = (6, 14)
//   v1 = 1·b1(0, 4)                       = (10 − 4, 0)               = (6, 0)
//   v2 = 0.25·b2(−2, −1) + 0.75·root(4, 4) = 0.25·(−4, 19) + (3, 3)   = (2, 7.75)
// Slot "u" shows an unweighted mesh on b1: (1, 2) → (8, 1), (3, 4) → (6, 3), (0, 0) → (10, 0).
// Slot "d" shows an unweighted mesh on the root, (0,0) (10,0) (0,10), that animation "d" deforms:
//   0 s: {} (setup); 1 s: vertex 1 moved by (4, 6) (offset 2); 2 s: every value +1, stepped; 3 s: {}.
// Animation "dw" moves the weighted mesh's second entry (v0's b2 bind point) by (2, 0) at 1 s.
const char* kMeshes = R"({"skeleton":{"spine":"3.8.99"},
  "bones":[{"name":"root"},{"name":"b1","parent":"root","x":10,"rotation":90},
           {"name":"b2","parent":"root","y":20,"scaleX":2}],
  "slots":[{"name":"w","bone":"root","attachment":"wm"},{"name":"u","bone":"b1","attachment":"um"},
           {"name":"d","bone":"root","attachment":"dm"},{"name":"box","bone":"b1","attachment":"hit"},
           {"name":"tip","bone":"b1","attachment":"tip"}],
  "skins":[{"name":"default","attachments":{
    "w":{"wm":{"type":"mesh","path":"body","uvs":[0,0,1,0,0,1],"triangles":[0,1,2],"hull":3,
               "vertices":[2,1,5,0,0.5,2,1,3,0.5, 1,1,0,4,1, 2,2,-2,-1,0.25,0,4,4,0.75]}},
    "u":{"um":{"type":"mesh","path":"body","uvs":[0,0,1,0,0,1],"triangles":[0,1,2],"vertices":[1,2,3,4,0,0]}},
    "d":{"dm":{"type":"mesh","path":"body","uvs":[0,0,1,0,0,1],"triangles":[0,1,2],"vertices":[0,0,10,0,0,10]},
         "linked":{"type":"linkedmesh","path":"hand","parent":"dm"},
         "own":{"type":"linkedmesh","path":"hand","parent":"dm","deform":false}},
    "box":{"hit":{"type":"boundingbox","vertexCount":4,"vertices":[0,0,4,0,4,2,0,2]}},
    "tip":{"tip":{"type":"point","x":3,"y":1,"rotation":45}}}}],
  "animations":{
    "d":{"deform":{"default":{"d":{"dm":[{},{"time":1,"offset":2,"vertices":[4,6]},
                                          {"time":2,"vertices":[1,1,1,1,1,1],"curve":"stepped"},{"time":3}]}}}},
    "dw":{"deform":{"default":{"w":{"wm":[{},{"time":1,"vertices":[0,0,2,0]}]}}}},
    "still":{"bones":{"root":{"rotate":[{"angle":0}]}}}}})";

class SpineMesh : public spinetest::AtlasTest {
protected:
    void SetUp() override {
        spinetest::AtlasTest::SetUp();
        data_ = parse(kMeshes, "meshes.json");
        ASSERT_TRUE(data_);
        skeleton_ = std::make_unique<Skeleton>(data_.get());
    }

    std::vector<Vec2> worldOf(const char* slotName) {
        const Slot* slot = skeleton_->findSlot(slotName);
        EXPECT_TRUE(slot && slot->getAttachment());
        if (!slot || !slot->getAttachment()) return {};
        const auto& a = static_cast<const VertexAttachment&>(*slot->getAttachment());
        std::vector<float> out(size_t(a.getVertexCount()) * 2);
        a.computeWorldVertices(*skeleton_, *slot, out.data());
        std::vector<Vec2> points;
        for (size_t i = 0; i < out.size(); i += 2) points.push_back({out[i], out[i + 1]});
        return points;
    }
    void expectPoints(const char* slot, const std::vector<Vec2>& expected, const std::string& when) {
        const std::vector<Vec2> got = worldOf(slot);
        ASSERT_EQ(got.size(), expected.size()) << when;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, expected[i].x, 1e-4) << when << ": " << slot << " vertex " << i;
            EXPECT_NEAR(got[i].y, expected[i].y, 1e-4) << when << ": " << slot << " vertex " << i;
        }
    }
    void poseAt(const char* animation, float time) {
        skeleton_->setToSetupPose();
        data_->findAnimation(animation)->apply(*skeleton_, -1, time, false, nullptr, 1);
        skeleton_->updateWorldTransform();
    }

    RefPtr<SkeletonData> data_;
    std::unique_ptr<Skeleton> skeleton_;
};

}  // namespace

TEST_F(SpineMesh, WeightedAndUnweightedVerticesLandWhereTheirBonesPutThem) {
    EXPECT_TRUE(data_->getSkipped().empty());
    expectPoints("w", {{6, 14}, {6, 0}, {2, 7.75f}}, "setup");
    expectPoints("u", {{8, 1}, {6, 3}, {10, 0}}, "setup");
    // The bounds cover every drawn mesh (w, u, d) and leave out the bounding box and the point.
    const Rect b = skeleton_->computeBounds();
    EXPECT_NEAR(b.getMinX(), 0, 1e-4);
    EXPECT_NEAR(b.getMinY(), 0, 1e-4);
    EXPECT_NEAR(b.getMaxX(), 10, 1e-4);
    EXPECT_NEAR(b.getMaxY(), 14, 1e-4);
}

TEST_F(SpineMesh, DeformKeysInterpolateFromOffsetsCurvesAndTheSetupDefault) {
    struct Case {
        float time;
        std::vector<Vec2> d;
    };
    const Case cases[] = {
        {0, {{0, 0}, {10, 0}, {0, 10}}},
        {0.5f, {{0, 0}, {12, 3}, {0, 10}}},               // half of (4, 6) on vertex 1 only
        {1.5f, {{0.5f, 0.5f}, {12.5f, 3.5f}, {0.5f, 10.5f}}},  // half way from (4, 6) to +1 everywhere
        {2.5f, {{1, 1}, {11, 1}, {1, 11}}},               // stepped: held
        {3.5f, {{0, 0}, {10, 0}, {0, 10}}},               // an empty key is the setup pose
    };
    for (const Case& c : cases) {
        poseAt("d", c.time);
        expectPoints("d", c.d, "d at " + std::to_string(c.time));
    }
    // Weighted: the offset moves v0's b2 bind point (1, 3) to (2, 3) at 0.5 s, (3, 3) at 1 s:
    // v0 = 0.5·(10, 5) + 0.5·(2·bind.x, 20 + 3).
    poseAt("dw", 0.5f);
    expectPoints("w", {{7, 14}, {6, 0}, {2, 7.75f}}, "dw at 0.5");
    poseAt("dw", 1);
    expectPoints("w", {{8, 14}, {6, 0}, {2, 7.75f}}, "dw at 1");
    skeleton_->setToSetupPose();
    expectPoints("w", {{6, 14}, {6, 0}, {2, 7.75f}}, "back to setup");
}

TEST_F(SpineMesh, MixingIntoADeformBlendsTheVertices) {
    AnimationState state(data_.get());
    state.setAnimation(0, "still", true);
    state.update(0);
    state.apply(*skeleton_);
    ASSERT_TRUE(state.setMix("still", "d", 1));
    TrackEntry* d = state.setAnimation(0, "d", false);
    ASSERT_TRUE(d);
    d->setTrackTime(1);  // vertex 1 keyed at +(4, 6)
    d->setTimeScale(0);
    state.update(0.5f);  // half way through the mix
    state.apply(*skeleton_);
    skeleton_->updateWorldTransform();
    expectPoints("d", {{0, 0}, {12, 3}, {0, 10}}, "half mixed");
}

TEST_F(SpineMesh, LinkedMeshesTakeTheParentsGeometryAndItsDeformWhenAsked) {
    poseAt("d", 1);
    expectPoints("d", {{0, 0}, {14, 6}, {0, 10}}, "the parent deformed");
    ASSERT_TRUE(skeleton_->setAttachment("d", "linked"));
    const auto* linked = static_cast<const MeshAttachment*>(skeleton_->findSlot("d")->getAttachment());
    EXPECT_EQ(linked->triangles, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_NE(linked->getRegion()->name, "body") << "its own image";
    expectPoints("d", {{0, 0}, {14, 6}, {0, 10}}, "a linked mesh sharing the deform keeps it");
    data_->findAnimation("d")->apply(*skeleton_, -1, 0.5f, false, nullptr, 1);
    expectPoints("d", {{0, 0}, {12, 3}, {0, 10}}, "and the parent's keys move it");
    ASSERT_TRUE(skeleton_->setAttachment("d", "own"));
    expectPoints("d", {{0, 0}, {10, 0}, {0, 10}}, "one with its own deform starts from the setup");
    data_->findAnimation("d")->apply(*skeleton_, -1, 0.5f, false, nullptr, 1);
    expectPoints("d", {{0, 0}, {10, 0}, {0, 10}}, "and the parent's keys leave it alone");
}

// The box (0,0)-(4,2) on b1 (at (10, 0), turned 90°) covers x 8..10, y 0..4 in skeleton space; the tip
// point (3, 1) on b1 lies at (9, 3). The node puts the skeleton's origin at its bounds' corner (0, 0).
TEST_F(SpineMesh, BoundingBoxesAnswerHitsAndPointsTheirPosition) {
    RefPtr<SkeletonAnimation> node = SkeletonAnimation::createWithData(data_.get());
    ASSERT_TRUE(node);
    struct Case {
        Vec2 p;
        bool inside;
    };
    for (const Case& c : {Case{{9, 2}, true}, Case{{8.1f, 3.9f}, true}, Case{{7.9f, 2}, false},
                          Case{{9, 4.1f}, false}, Case{{11, 1}, false}})
        EXPECT_EQ(node->containsPoint("hit", c.p), c.inside)
            << c.p.x << ", " << c.p.y;
    EXPECT_FALSE(node->containsPoint("nothing", {9, 2}));
    Vec2 tip;
    ASSERT_TRUE(node->getPointPosition("tip", &tip));
    EXPECT_NEAR(tip.x, 9, 1e-4);
    EXPECT_NEAR(tip.y, 3, 1e-4);
    EXPECT_FALSE(node->getPointPosition("hit", &tip)) << "a bounding box is no point";
}

// A key given twice keeps the second attachment; a linked mesh given first and replaced must not be
// resolved afterwards (it is gone).
class SpineMeshInput : public spinetest::AtlasTest {};

TEST_F(SpineMeshInput, AReplacedLinkedMeshIsForgotten) {
    RefPtr<SkeletonData> data = parse(R"({"bones":[{"name":"root"}],
        "slots":[{"name":"s","bone":"root","attachment":"x"}],
        "skins":[{"name":"default","attachments":{"s":{
          "x":{"type":"linkedmesh","path":"body","parent":"nothing"},
          "x":{"path":"body","width":4,"height":4}}}}]})",
                                      "twice.json");
    ASSERT_TRUE(data);
    Skeleton skeleton(data.get());
    ASSERT_TRUE(skeleton.findSlot("s")->getAttachment());
    EXPECT_EQ(skeleton.findSlot("s")->getAttachment()->getType(), AttachmentType::Region);
}
