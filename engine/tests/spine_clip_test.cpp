// Clipping: triangles cut to a clipping attachment's polygon, convex or concave, have the area worked
// out by hand, keep their texture mapping, and only the slots from the clipping slot to its end slot are
// cut.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/spine/SkeletonAnimation.h"
#include "engine/spine/SkeletonClipper.h"
#include "engine/spine/SkeletonData.h"
#include "support/spine_test_support.h"

using namespace engine;
using namespace engine::spine;

namespace {

class SpineClip : public spinetest::AtlasTest {};

}  // namespace

// The mesh is one triangle on the body region (the page's top-left 16 × 16 of 32 × 32) whose image
// coordinates are its positions, so every vertex, cut or not, must keep u = x / 2 and v = y / 2 if the
// mapping is interpolated right. A "tail" region after the end slot is never cut. The setup bounds start
// at (0, 0), so node space is skeleton space.
TEST_F(SpineClip, TrianglesCutToConvexAndConcavePolygonsHaveTheRightArea) {
    struct Case {
        const char* what;
        std::string clip, triangle;
        double area;
    };
    const Case cases[] = {
        // Square 0..10 under x + y <= 15: 100 less the corner (5,10) (10,10) (10,5) of 12.5.
        {"square", R"("vertexCount":4,"vertices":[0,0,10,0,10,10,0,10])", "0,0,15,0,0,15", 87.5},
        {"square, clockwise", R"("vertexCount":4,"vertices":[0,0,0,10,10,10,10,0])", "0,0,15,0,0,15", 87.5},
        {"square inside the triangle", R"("vertexCount":4,"vertices":[0,0,10,0,10,10,0,10])", "0,0,40,0,0,40",
         100},
        // L: [0,20]×[0,10] ∪ [0,10]×[10,20], under x + y <= 25 each arm loses a corner of 12.5: 300 − 25.
        {"L shape", R"("vertexCount":6,"vertices":[0,0,20,0,20,10,10,10,10,20,0,20])", "0,0,25,0,0,25", 275},
        {"L shape inside the triangle", R"("vertexCount":6,"vertices":[0,0,20,0,20,10,10,10,10,20,0,20])",
         "0,0,50,0,0,50", 300},
        {"disjoint", R"("vertexCount":4,"vertices":[30,30,40,30,40,40,30,40])", "0,0,15,0,0,15", 0},
    };
    for (const Case& c : cases) {
        const std::string json = R"({"skeleton":{"spine":"3.8.99"},"bones":[{"name":"root"}],
            "slots":[{"name":"clip","bone":"root","attachment":"c"},{"name":"m","bone":"root","attachment":"m"},
                     {"name":"tail","bone":"root","attachment":"t"}],
            "skins":[{"name":"default","attachments":{
              "clip":{"c":{"type":"clipping","end":"m",)" + c.clip + R"(}},
              "m":{"m":{"type":"mesh","path":"body","triangles":[0,1,2],"vertices":[)" + c.triangle + R"(],
                        "uvs":[)" + c.triangle + R"(]}},
              "tail":{"t":{"path":"body","x":70,"y":70,"width":10,"height":10}}}}]})";
        RefPtr<SkeletonData> data = parse(json, "clip.json");
        ASSERT_TRUE(data) << c.what;
        EXPECT_TRUE(data->getSkipped().empty());
        RefPtr<SkeletonAnimation> node = SkeletonAnimation::createWithData(data.get());
        node->updateQuads();
        double area = 0;
        for (const SkeletonAnimation::Batch& b : node->getBatches()) {
            if (!b.triangles) continue;
            const QuadVertex* v = &node->getVertices()[b.first];
            for (size_t i = b.firstIndex; i + 2 < b.firstIndex + b.indexCount; i += 3) {
                const QuadVertex &p = v[node->getIndices()[i]], &q = v[node->getIndices()[i + 1]],
                                 &r = v[node->getIndices()[i + 2]];
                area += std::fabs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) / 2;
                for (const QuadVertex* x : {&p, &q, &r}) {
                    EXPECT_NEAR(x->u, x->x / 2, 1e-3) << c.what;
                    EXPECT_NEAR(x->v, x->y / 2, 1e-3) << c.what;
                }
            }
        }
        EXPECT_NEAR(area, c.area, 1e-3) << c.what;
        ASSERT_EQ(node->getQuads().size(), 1u) << c.what << ": the slot after the end slot is not cut";
        EXPECT_NEAR(node->getQuads()[0].bl.x, 65, 1e-4) << c.what;
    }
}

TEST(SpineClipper, ConcavePolygonsSplitIntoConvexCounterClockwiseParts) {
    SkeletonClipper clipper;
    // An L (six corners, one reflex) and a star-like arrow with two reflex corners.
    const float l[] = {0, 0, 20, 0, 20, 10, 10, 10, 10, 20, 0, 20};
    const float arrow[] = {0, 0, 10, 5, 20, 0, 20, 20, 10, 15, 0, 20};
    for (const auto& [name, polygon, count, area] :
         {std::tuple{"L", l, size_t(6), 300.0}, std::tuple{"arrow", arrow, size_t(6), 300.0}}) {
        ASSERT_TRUE(clipper.begin(polygon, count)) << name;
        const std::vector<float>& parts = clipper.getParts();
        const std::vector<size_t>& starts = clipper.getPartStarts();
        double total = 0;
        for (size_t p = 0; p + 1 < starts.size(); ++p) {
            const size_t first = starts[p], n = starts[p + 1] - first;
            ASSERT_GE(n, 3u) << name;
            double partArea = 0;
            for (size_t i = 0; i < n; ++i) {
                const float* a = &parts[(first + i) * 2];
                const float* b = &parts[(first + (i + 1) % n) * 2];
                const float* c = &parts[(first + (i + 2) % n) * 2];
                EXPECT_GE((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]), -1e-4)
                    << name << " part " << p << " is convex and counter-clockwise";
                partArea += a[0] * b[1] - b[0] * a[1];
            }
            total += partArea / 2;
        }
        EXPECT_NEAR(total, area, 1e-3) << name << ": the parts tile the polygon";
        EXPECT_LT(starts.size() - 1, count - 2) << name << ": triangles were merged";
    }
    const float line[] = {0, 0, 10, 0, 20, 0};
    EXPECT_FALSE(clipper.begin(line, 3)) << "no area, no clip";
}
