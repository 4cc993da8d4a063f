// Scene-graph node: transforms and space conversions, z-order, lifecycle,
// cleanup of removed branches, opacity and colour cascading.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/tests/support/actions_fixture.h"

using namespace engine;
using engine::testing::SceneFixture;

// Builds small node trees and compares them with hand-worked numbers or with an ordered log of
// calls. Plain TESTs use loose nodes and drain the autorelease pool themselves, while the fixture
// tests hang nodes under a running scene and advance it with step(). Helper nodes override
// lifecycle, draw or update calls to record them, or to change the tree in the middle of a walk.
// Nodes are created autoreleased and then held by their parent, so a test that detaches one and
// goes on stepping must hold its own reference.
class NodeTree : public SceneFixture {};

namespace {

// Allows 1e-3 because sines and cosines of right angles are not exact in floating point.
void expectNear(const Vec2& actual, const Vec2& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
}

/// A node that writes its lifecycle calls into a shared log.
class Recorder : public Node {
public:
    // The log is borrowed and must outlive the node, which still writes to it when the scene is
    // torn down.
    static Recorder* create(std::vector<std::string>* log, const std::string& name) {
        auto* n = createAutoreleased<Recorder>();
        n->log_ = log;
        n->setName(name);
        return n;
    }
    // The entry is written before Node::onEnter(), which enters the children, so a parent stands
    // before its children in the log.
    void onEnter() override {
        // The parent is already running when a child enters.
        log_->push_back("enter " + getName() +
                        (getParent() && getParent()->isRunning() ? "" : " (parent idle)"));
        Node::onEnter();
    }
    void onExit() override {
        // Two entries bracket Node::onExit(): whatever the children log while leaving falls
        // between "exit" and "exited".
        log_->push_back("exit " + getName());
        Node::onExit();
        log_->push_back("exited " + getName());
    }
    void draw(Renderer&, const AffineTransform&) override { log_->push_back("draw " + getName()); }

private:
    std::vector<std::string>* log_ = nullptr;
};

std::vector<std::string> names(const std::vector<Node*>& nodes) {
    std::vector<std::string> out;
    for (Node* n : nodes) out.push_back(n->getName());
    return out;
}

}  // namespace

/// The log outlives the scene, which the teardown exits.
class LoggingNodes : public SceneFixture {
protected:
    std::vector<std::string> log;
};

// --- transforms ----------------------------------------------------------------

struct TransformCase {
    const char* what;
    Vec2 position, anchor;
    Size size;
    // Rotation is in degrees and positive values turn clockwise, with y pointing up.
    float scaleX, scaleY, rotation;
    bool ignoreAnchor;
    Vec2 local, parent;  // a point in node space and where it lands in the parent
};

TEST(NodeTransform, MapsNodePointsIntoTheParentAndBack) {
    // Worked by hand: the corner of a centred 40 × 20 node at (100, 50) lands at (100 - 20, 50 -
    // 10) = (80, 40), and at scale 2 at (100 - 40, 50 - 20) = (60, 30). With the anchor ignored
    // the pivot moves to (120, 60), so the scaled corner lands at (120 - 40, 60 - 20) = (80, 40).
    const TransformCase cases[] = {
        {"centre anchor", {100, 50}, {0.5f, 0.5f}, {40, 20}, 1, 1, 0, false, {0, 0}, {80, 40}},
        {"centre anchor, far corner", {100, 50}, {0.5f, 0.5f}, {40, 20}, 1, 1, 0, false, {40, 20}, {120, 60}},
        {"scale turns around the anchor",
         {100, 50},
         {0.5f, 0.5f},
         {40, 20},
         2,
         2,
         0,
         false,
         {0, 0},
         {60, 30}},
        {"anchor lands on the position",
         {100, 50},
         {0.5f, 0.5f},
         {40, 20},
         2,
         2,
         0,
         false,
         {20, 10},
         {100, 50}},
        {"90 clockwise: +x goes down", {10, 10}, {0, 0}, {40, 20}, 1, 1, 90, false, {40, 0}, {10, -30}},
        {"90 clockwise: +y goes right", {10, 10}, {0, 0}, {40, 20}, 1, 1, 90, false, {0, 20}, {30, 10}},
        {"90 clockwise around the centre",
         {100, 100},
         {0.5f, 0.5f},
         {40, 20},
         1,
         1,
         90,
         false,
         {40, 10},
         {100, 80}},
        {"-90 turns counter-clockwise", {0, 0}, {0, 0}, {10, 10}, 1, 1, -90, false, {1, 0}, {0, 1}},
        {"mirrored y", {0, 0}, {0, 0}, {10, 10}, 2, -1, 0, false, {10, 10}, {20, -10}},
        {"anchor ignored: corner at position",
         {100, 50},
         {0.5f, 0.5f},
         {40, 20},
         1,
         1,
         0,
         true,
         {0, 0},
         {100, 50}},
        {"anchor ignored, scaled: still turns around the anchor",
         {100, 50},
         {0.5f, 0.5f},
         {40, 20},
         2,
         2,
         0,
         true,
         {0, 0},
         {80, 40}},
    };
    for (const auto& c : cases) {
        Node* n = Node::create();
        n->setPosition(c.position);
        n->setAnchorPoint(c.anchor);
        n->setContentSize(c.size);
        n->setScale(c.scaleX, c.scaleY);
        n->setRotation(c.rotation);
        n->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        expectNear(n->getNodeToParentTransform().apply(c.local), c.parent, c.what);
        // The same pair is used backwards, so the inverse is checked against the table and not
        // just against the forward transform.
        expectNear(n->getParentToNodeTransform().apply(c.parent), c.local, c.what);
    }
    // No frame runs in a plain TEST, so the autoreleased nodes are freed here.
    AutoreleasePool::current().drain();
}

TEST(NodeTransform, TurnsGiveTheTrigonometrysBitsUnturnedOnesIncluded) {
    // The transform skips the trigonometry for unturned nodes and takes sine and cosine from one call: the
    // bits must be those of cos and sin (a zero keeps its sign), or drawn pixels and reused worlds would
    // move.
    const float turns[] = {0.f, -0.f, 30.f, -45.f, 90.f, 180.f, 0.001f, -720.5f, 12345.678f};
    const float scales[] = {1.f, -1.5f};
    for (float degrees : turns)
        for (float scale : scales) {
            Node* n = Node::create();
            n->setContentSize({40, 20});
            n->setAnchorPoint({0.25f, 0.5f});
            n->setPosition(7, -3);
            n->setScale(scale, 2.f);
            n->setRotation(degrees);
            // The angle is negated because node rotation is clockwise while sine and cosine count
            // counter-clockwise.
            const float rad = -degreesToRadians(degrees), cs = std::cos(rad), sn = std::sin(rad);
            AffineTransform t{cs * scale, sn * scale, -sn * 2.f, cs * 2.f, 0, 0};
            // The anchor offset is (0.25 * 40, 0.5 * 20) = (10, 10). The translation is the
            // position less the turned and scaled offset: at 0 degrees and scale 1 this gives 7 -
            // 10 = -3 and -3 - 20 = -23.
            t.tx = 7 - (t.a * 10 + t.c * 10);
            t.ty = -3 - (t.b * 10 + t.d * 10);
            const AffineTransform& got = n->getNodeToParentTransform();
            // Bytes are compared because == treats 0 and -0 as equal and would miss a changed
            // sign.
            EXPECT_EQ(std::memcmp(&got, &t, sizeof t), 0) << degrees << " degrees, scale " << scale;
        }
    AutoreleasePool::current().drain();
}

TEST(NodeTransform, SettersInvalidateTheCachedTransform) {
    Node* n = Node::create();
    n->setContentSize({10, 10});
    // Reading the transform between the setters matters: it fills the cache, so a setter that
    // failed to invalidate it would show up as an old value in the next check.
    expectNear(n->getNodeToParentTransform().apply({0, 0}), {0, 0}, "initial");
    n->setPosition(5, 6);
    expectNear(n->getNodeToParentTransform().apply({0, 0}), {5, 6}, "moved");
    n->setAnchorPoint({1, 1});
    // Anchor (1, 1) on a 10 × 10 node shifts the corner by -10: 5 - 10 = -5 and 6 - 10 = -4.
    // Growing to 20 × 20 below moves it a further 10.
    expectNear(n->getNodeToParentTransform().apply({0, 0}), {-5, -4}, "anchor");
    n->setContentSize({20, 20});
    expectNear(n->getNodeToParentTransform().apply({0, 0}), {-15, -14}, "resized");
    AutoreleasePool::current().drain();
}

TEST_F(NodeTree, WorldConversionsWalkEveryAncestor) {
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    scene->addChild(parent);
    Node* child = Node::create();
    child->setContentSize({20, 20});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(10, 10);
    child->setRotation(90);
    parent->addChild(child);

    // The child's anchor sits at (10, 10) in the parent, which doubles it and adds 100, giving
    // 120.
    expectNear(child->convertToWorldSpace({10, 10}), {120, 120}, "anchor to world");
    // Ten units along x turn into ten units down, the parent's scale makes them 20, and 120 - 20 =
    // 100.
    expectNear(child->convertToWorldSpace({20, 10}), {120, 100}, "+x of a 90-degree child points down");
    expectNear(child->convertToNodeSpace({120, 100}), {20, 10}, "back to node space");
    // The AR variants measure from the anchor point and not from the lower left corner, so the
    // anchor's world position maps to (0, 0).
    expectNear(child->convertToNodeSpaceAR({120, 120}), {0, 0}, "relative to the anchor");
    expectNear(child->convertToWorldSpaceAR({0, 0}), {120, 120}, "from the anchor");

    // Layers ignore their anchor: a layer at the origin covers the screen and adds no offset.
    Layer* layer = Layer::create();
    scene->addChild(layer);
    Node* inLayer = Node::create();
    inLayer->setPosition(300, 200);
    layer->addChild(inLayer);
    expectNear(inLayer->convertToWorldSpace({0, 0}), {300, 200}, "node in a layer");
    // Moving only the layer must reach the child's conversion as well: 300 - 1024 = -724.
    layer->setPosition(-1024, 0);
    expectNear(inLayer->convertToWorldSpace({0, 0}), {-724, 200}, "layer slid off-screen");
}

TEST(NodeTransform, BoundingBoxCoversTheTransformedContent) {
    Node* n = Node::create();
    n->setContentSize({40, 20});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(100, 100);
    const Rect plain = n->getBoundingBox();
    EXPECT_EQ(plain, Rect(80, 90, 40, 20));
    n->setRotation(90);
    const Rect turned = n->getBoundingBox();
    // The quarter turn swaps width and height around the fixed centre (100, 100): the left edge is
    // 100 - 10 = 90 and the bottom 100 - 20 = 80.
    EXPECT_NEAR(turned.origin.x, 90, 1e-3);
    EXPECT_NEAR(turned.origin.y, 80, 1e-3);
    EXPECT_NEAR(turned.size.width, 20, 1e-3);
    EXPECT_NEAR(turned.size.height, 40, 1e-3);
    AutoreleasePool::current().drain();
}

// --- z-order ----------------------------------------------------------------------

namespace {

/// A node that keeps the world transform it was last drawn with.
class WorldRecorder : public Node {
public:
    static WorldRecorder* create(float x, float y, float degrees) {
        auto* n = createAutoreleased<WorldRecorder>();
        // Size, anchor, turn and uneven scale are chosen so that the node's matrix is far from the
        // identity, and a wrong order of multiplication shows.
        n->setContentSize({10, 6});
        n->setAnchorPoint({0.5f, 0.5f});
        n->setPosition(x, y);
        n->setRotation(degrees);
        n->setScale(1.5f, 0.75f);
        return n;
    }
    void draw(Renderer&, const AffineTransform& world) override { drawnWith = world; }
    // Starts as all zeros, so a node that was never drawn cannot match its expected transform by
    // chance.
    AffineTransform drawnWith{0, 0, 0, 0, 0, 0};
};

/// Draws the tree and checks that every node was drawn with the product a fresh walk computes, in the
/// same order of multiplication (so equal means bit for bit).
void expectFreshWorlds(Node* root, const AffineTransform& rootParent, const char* frame) {
    alignas(std::max_align_t) static char storage[64];  // base nodes never touch the renderer
    root->visit(reinterpret_cast<Renderer&>(storage), rootParent);
    // Each entry carries its parent's finished product, so the order in which the stack is emptied
    // makes no difference.
    std::vector<std::pair<Node*, AffineTransform>> pending{{root, rootParent}};
    while (!pending.empty()) {
        auto [node, parentWorld] = pending.back();
        pending.pop_back();
        const AffineTransform world = parentWorld * node->getNodeToParentTransform();
        // The cast requires that root and all its descendants are WorldRecorders; a tree with
        // another kind of node must not be passed in.
        EXPECT_EQ(static_cast<WorldRecorder*>(node)->drawnWith, world) << frame << ": " << node->getName();
        for (Node* child : node->getChildren()) pending.push_back({child, world});
    }
}

}  // namespace

TEST_F(NodeTree, DrawingReusesOnlyWorldTransformsWhoseInputsStayed) {
    // root -> parent -> child -> grandchild, root -> still -> stillChild, and a wanderer under still.
    WorldRecorder* root = WorldRecorder::create(400, 300, 0);
    WorldRecorder* parent = WorldRecorder::create(30, 20, 33);
    WorldRecorder* child = WorldRecorder::create(-7, 11, -71);
    WorldRecorder* grandchild = WorldRecorder::create(3, 4, 12);
    WorldRecorder* still = WorldRecorder::create(-50, 60, 21);
    WorldRecorder* stillChild = WorldRecorder::create(5, -5, 45);
    WorldRecorder* wanderer = WorldRecorder::create(9, 1, 17);
    const std::pair<WorldRecorder*, const char*> named[] = {
        {root, "root"},   {parent, "parent"},         {child, "child"},      {grandchild, "grandchild"},
        {still, "still"}, {stillChild, "stillChild"}, {wanderer, "wanderer"}};
    for (auto [node, name] : named) node->setName(name);
    scene->addChild(root);
    root->addChild(parent);
    parent->addChild(child);
    child->addChild(grandchild);
    root->addChild(still);
    still->addChild(stillChild);
    still->addChild(wanderer);
    const AffineTransform view{1, 0, 0, 1, 0.25f, -0.5f};
    expectFreshWorlds(root, view, "first frame");

    parent->setPosition(31.5f, 19);  // a moved parent carries child and grandchild along
    child->setRotation(-70);         // a moved child under a moved parent
    // Taken out of still, the wanderer would lose its parent's reference. This one bridges the gap
    // until grandchild holds it.
    wanderer->retain();
    wanderer->removeFromParentAndCleanup(false);
    grandchild->addChild(wanderer);  // same local transform, a new parent
    wanderer->release();
    // Copied before the next drawing, which overwrites drawnWith.
    const AffineTransform stillBefore = stillChild->drawnWith;
    expectFreshWorlds(root, view, "after the changes");
    EXPECT_EQ(stillChild->drawnWith, stillBefore) << "an untouched branch keeps its world";

    expectFreshWorlds(root, view, "a frame with no change");
    // No node changed, but the transform above the root did, so every world below it is out of
    // date.
    expectFreshWorlds(root, {2, 0, 0, 2, 0, 0}, "under a new view");
    // The wanderer now hangs under grandchild, so this change must reach it although its own
    // transform stayed the same.
    grandchild->setScale(2);
    expectFreshWorlds(root, {2, 0, 0, 2, 0, 0}, "a leaf's parent rescaled");
}

TEST_F(NodeTree, EqualZOrdersKeepArrivalAndReorderMakesALatestArrival) {
    Node* parent = Node::create();
    scene->addChild(parent);
    auto add = [&](const char* name, int z) {
        Node* n = Node::create();
        n->setName(name);
        parent->addChild(n, z);
        return n;
    };
    Node* a = add("a", 0);
    Node* b = add("b", -1);
    Node* c = add("c", 0);
    add("d", 1);
    add("e", 0);
    // Sorted by z-order first and by arrival among equals: b at -1, then a, c and e at 0, then d
    // at 1.
    EXPECT_EQ(names(parent->getChildren()), (std::vector<std::string>{"b", "a", "c", "e", "d"}));

    parent->reorderChild(a, 0);  // same z, but now the latest arrival among equals
    EXPECT_EQ(names(parent->getChildren()), (std::vector<std::string>{"b", "c", "e", "a", "d"}));

    c->setLocalZOrder(0);  // unchanged z-order: keeps its place
    EXPECT_EQ(names(parent->getChildren()), (std::vector<std::string>{"b", "c", "e", "a", "d"}));

    // A changed z-order moves the child at once: b goes from the front of the list past d, which
    // has 1.
    b->setLocalZOrder(2);
    EXPECT_EQ(names(parent->getChildren()), (std::vector<std::string>{"c", "e", "a", "d", "b"}));
    EXPECT_EQ(b->getLocalZOrder(), 2);
}

TEST_F(LoggingNodes, VisitDrawsNegativeChildrenBeforeTheParent) {
    Recorder* parent = Recorder::create(&log, "parent");
    scene->addChild(parent);
    parent->addChild(Recorder::create(&log, "front"), 1);
    parent->addChild(Recorder::create(&log, "back"), -1);
    parent->addChild(Recorder::create(&log, "zero"), 0);
    Recorder* hidden = Recorder::create(&log, "hidden");
    hidden->setVisible(false);
    // Visible itself, but its parent is hidden: the visit must skip the whole branch and not just
    // the hidden node.
    hidden->addChild(Recorder::create(&log, "under hidden"));
    parent->addChild(hidden, 0);
    // The scene is running, so adding the nodes has already logged their enter calls.
    log.clear();

    // Base nodes never touch the renderer, so any storage serves as one here.
    alignas(std::max_align_t) static char storage[64];
    parent->visit(reinterpret_cast<Renderer&>(storage), AffineTransform::identity());
    // Children with negative z-order come before the parent's own drawing, those at 0 and above
    // after it, whatever the order in which they were added.
    EXPECT_EQ(log, (std::vector<std::string>{"draw back", "draw parent", "draw zero", "draw front"}));
}

// --- lifecycle ----------------------------------------------------------------------

TEST_F(LoggingNodes, EnterGoesParentFirstAndExitFinishesChildrenFirst) {
    Recorder* a = Recorder::create(&log, "a");
    a->addChild(Recorder::create(&log, "a1"));
    a->addChild(Recorder::create(&log, "a2"));
    EXPECT_TRUE(log.empty()) << "nothing enters outside a running scene";

    scene->addChild(a);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "enter a1", "enter a2"}));
    EXPECT_TRUE(a->getChildren()[1]->isRunning());

    log.clear();
    a->removeFromParent();
    // Each child finishes leaving before its sibling starts, and the parent's own "exited" comes
    // last because its base call contains theirs.
    EXPECT_EQ(log, (std::vector<std::string>{"exit a", "exit a1", "exited a1", "exit a2", "exited a2",
                                             "exited a"}));
    EXPECT_FALSE(a->isRunning());
    EXPECT_FALSE(a->getChildren()[0]->isRunning());
}

TEST_F(LoggingNodes, ReplacingTheSceneExitsTheOldTreeAndEntersTheNew) {
    scene->addChild(Recorder::create(&log, "old"));
    Scene* next = Scene::create();
    next->addChild(Recorder::create(&log, "new"));
    // Drops "enter old". The node "new" has logged nothing yet, because its scene is not running.
    log.clear();
    Director::getInstance()->replaceScene(next);
    EXPECT_TRUE(log.empty()) << "the switch waits for the next frame";
    step();
    // The old tree is completely out before the new one enters, so the two are never running
    // together.
    EXPECT_EQ(log, (std::vector<std::string>{"exit old", "exited old", "enter new"}));
}

// --- cleanup ------------------------------------------------------------------------

/// A root with a child and a grandchild, each running a move, a timer and a per-frame update.
class CountingNode : public Node {
public:
    static CountingNode* create(int* updates) {
        auto* n = createAutoreleased<CountingNode>();
        // The counter belongs to the test and is shared by the three nodes, so it has to outlive
        // them.
        n->updates_ = updates;
        return n;
    }
    void update(float) override { ++*updates_; }

private:
    int* updates_ = nullptr;
};

TEST_F(NodeTree, RemovingWithCleanupStopsTheWholeBranch) {
    int timerCalls = 0, updates = 0;
    Node* root = CountingNode::create(&updates);
    Node* child = CountingNode::create(&updates);
    Node* grandchild = CountingNode::create(&updates);
    root->addChild(child);
    child->addChild(grandchild);
    scene->addChild(root);
    for (Node* n : {root, child, grandchild}) {
        n->runAction(MoveBy::create(1, {60, 0}));
        // An interval of 0 makes the timer fire on each frame.
        n->schedule([&](float) { ++timerCalls; }, 0, "tick");
        n->scheduleUpdate();
    }
    step(10);
    // Three nodes over ten frames give 3 × 10 = 30 calls.
    EXPECT_EQ(timerCalls, 30);
    EXPECT_EQ(updates, 30);
    // Without these references the nodes would be freed during the frames below. The child needs
    // none of its own because root still holds it.
    RefPtr<Node> keepRoot(root), keepGrandchild(grandchild);

    root->removeFromParent();
    const Vec2 where = grandchild->getPosition();
    step(100);
    EXPECT_EQ(timerCalls, 30);
    EXPECT_EQ(updates, 30);
    EXPECT_EQ(grandchild->getPosition(), where);
    for (Node* n : {root, child, grandchild}) {
        // Stopped must mean gone, not paused: neither actions nor timers may remain registered for
        // a removed node.
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        EXPECT_FALSE(Director::getInstance()->getScheduler().isScheduled("tick", n));
    }
}

TEST_F(NodeTree, RemovingWithoutCleanupPausesAndReaddingContinues) {
    Node* mover = Node::create();
    scene->addChild(mover);
    mover->runAction(MoveBy::create(1, {60, 0}));
    step(30);
    // The move covers 60 units in 60 frames, one per frame, so 30 frames bring it to 30.
    EXPECT_FLOAT_EQ(mover->getPositionX(), 30);

    RefPtr<Node> keep(mover);
    mover->removeFromParentAndCleanup(false);
    step(100);
    EXPECT_FLOAT_EQ(mover->getPositionX(), 30);
    // Without cleanup the action is kept in a paused state, which is what lets it continue later.
    EXPECT_EQ(mover->getNumberOfRunningActions(), 1u);

    scene->addChild(mover);
    // The 100 detached frames must not count: 30 + 29 = 59 is still short of 60, and the next
    // frame completes the move.
    step(29);
    EXPECT_LT(mover->getPositionX(), 60);
    step();
    EXPECT_FLOAT_EQ(mover->getPositionX(), 60);
}

TEST_F(LoggingNodes, RemoveAllChildrenExitsEachInDrawingOrder) {
    Node* parent = Node::create();
    scene->addChild(parent);
    parent->addChild(Recorder::create(&log, "top"), 5);
    // Added second but lower in z-order, so it must leave first; the order of arrival does not
    // decide.
    parent->addChild(Recorder::create(&log, "bottom"), -5);
    log.clear();
    parent->removeAllChildren();
    EXPECT_EQ(log, (std::vector<std::string>{"exit bottom", "exited bottom", "exit top", "exited top"}));
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(NodeTree, AChildRemovedByItsOwnExitIsReleasedOnce) {
    // A node whose exit handler detaches it again must not be released twice.
    struct SelfRemover : Node {
        void onExit() override {
            Node::onExit();
            // This call comes back into the parent while it is still removing the same child. The
            // check covers the case where the node has already been detached.
            if (getParent()) getParent()->removeChild(this, true);
        }
    };
    Node* parent = Node::create();
    scene->addChild(parent);
    parent->addChild(createAutoreleased<SelfRemover>());
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // One more frame lets pending autoreleases run, so that an extra release would come to light
    // within this test.
    step();
}

/// A node that takes another node out of the tree while it enters (or, with onEntering false, leaves).
class SiblingRemover : public Node {
public:
    // A borrowed pointer that may dangle after the removal. Each mode acts on just one of the two
    // events, so the node must enter or leave only once while a victim is set.
    Node* victim = nullptr;
    bool onEntering = true;
    void onEnter() override {
        Node::onEnter();
        if (onEntering && victim) victim->removeFromParent();
    }
    void onExit() override {
        // Runs before the base call, so the victim disappears while the parent is still going
        // through its children.
        if (!onEntering && victim) victim->removeFromParent();
        Node::onExit();
    }
};

TEST_F(NodeTree, ASiblingTakenOutWhileTheParentEntersOrExitsIsSkipped) {
    for (const bool entering : {true, false}) {
        SCOPED_TRACE(entering ? "while entering" : "while exiting");
        RefPtr<Node> parent(Node::create());
        auto* remover = createAutoreleased<SiblingRemover>();
        Node* victim = Node::create();
        remover->victim = victim;
        remover->onEntering = entering;
        // Order matters: the remover comes first, so the victim is gone before the parent's walk
        // gets to it.
        parent->addChild(remover);
        parent->addChild(victim);
        AutoreleasePool::current().drain();  // the parent holds the victim's only reference now

        scene->addChild(parent);
        // When testing the exit, the first enter must leave both children in place; this removal
        // is what triggers the remover.
        if (!entering) parent->removeFromParent();
        ASSERT_EQ(parent->getChildrenCount(), 1u);
        EXPECT_EQ(parent->getChildren()[0], remover);
        EXPECT_EQ(remover->isRunning(), entering);
        // Takes the tree out before the next round. In the exit round the parent is already
        // detached, so the call must cope with having no parent.
        parent->removeFromParent();
    }
}

TEST_F(NodeTree, AddingANullChildIsIgnored) {
    // create() returns null for a missing picture; adding that result must not crash.
    node->addChild(nullptr);
    node->addChild(nullptr, 3);
    node->addChild(nullptr, 3, 7);
    node->addChild(nullptr, 3, std::string("name"));
    EXPECT_EQ(node->getChildrenCount(), 0u);
}

TEST_F(NodeTree, AddingAChildThatHasAParentIsRefused) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* child = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    a->addChild(child);
    // The second parent is refused rather than the child moved: to change parents, a node must
    // first be removed from the old one.
    b->addChild(child);
    EXPECT_EQ(child->getParent(), a);
    EXPECT_EQ(b->getChildrenCount(), 0u);
}

// --- colour ---------------------------------------------------------------------------

TEST_F(NodeTree, OpacityCascadesThroughEnabledAncestorsOnly) {
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    scene->addChild(parent);
    parent->addChild(child);
    child->addChild(grandchild);

    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 255) << "cascade is off by default";

    parent->setCascadeOpacityEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255) << "the child does not pass it on";

    child->setCascadeOpacityEnabled(true);
    child->setOpacity(128);
    EXPECT_EQ(child->getOpacity(), 128);
    // The child's own 128 is multiplied by the parent's: 128 * 128 / 255 gives 64. The value set
    // on the child itself stays 128.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);

    Node* late = Node::create();
    child->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 64) << "a new child takes the cascade at once";

    // Displayed values are worked out again down the branch: the child falls back to its own 128,
    // and the grandchild takes that because the child still cascades.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128);
}

TEST_F(NodeTree, ColourCascadesMultiplying) {
    Node* parent = Node::create();
    Node* child = Node::create();
    scene->addChild(parent);
    parent->addChild(child);
    parent->setCascadeColorEnabled(true);
    parent->setColor({255, 128, 0});
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 128, 0));
    child->setColor({128, 128, 128});
    EXPECT_EQ(child->getColor(), Color3B(128, 128, 128));
    // Each channel is multiplied separately: 128 * 255 / 255 = 128, 128 * 128 / 255 = 64 and 128 *
    // 0 = 0.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 64, 0));
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 128, 128));
}

TEST_F(NodeTree, FadingACascadingParentFadesItsChildren) {
    Node* parent = Node::create();
    Node* child = Node::create();
    scene->addChild(parent);
    parent->addChild(child);
    parent->setCascadeOpacityEnabled(true);
    parent->runAction(FadeOut::create(1));
    step(30);
    EXPECT_EQ(child->getDisplayedOpacity(), parent->getDisplayedOpacity());
    // Half of the one-second fade leaves about 255 / 2 = 127.5, so either rounding is accepted.
    EXPECT_NEAR(child->getDisplayedOpacity(), 128, 1);
    step(30);
    EXPECT_EQ(child->getDisplayedOpacity(), 0);
    // The fade changes what the child displays, never the opacity set on it, so it can return in
    // full once the parent does.
    EXPECT_EQ(child->getOpacity(), 255);
}
