#pragma once
// The scene-graph node: a transform, a colour, children ordered by z-order,
// running actions, an optional per-frame update and a pause state.
//
// Lifecycle: a node is "running" while it is part of the running scene.
// onEnter runs parent-first when it joins, onExit when it leaves; a node that
// is not running keeps its actions and listeners paused. Removing a child with
// cleanup stops its actions, schedules and listeners for good.

#include <functional>
#include <string>
#include <vector>

#include "engine/base/AffineTransform.h"
#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

class Action;
class Renderer;

class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    /// An empty node (autoreleased).
    static Node* create();
    virtual bool init();

    // --- geometry -----------------------------------------------------------
    // The transform's setters store and mark the transform dirty, inline (a turn also works out its cosine
    // and sine): a game or an action moves thousands of nodes a frame, and no kind of node needs to hear of
    // them (those that do react to their content size).
    /// Where the anchor point sits in the parent's space.
    void setPosition(const Vec2& p) {
        position_ = p;
        markTransformDirty();
    }
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2{x, position_.y}); }
    void setPositionY(float y) { setPosition(Vec2{position_.x, y}); }

    /// Anchor in normalised content coordinates: (0,0) bottom-left, (0.5,0.5) centre.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchor_; }
    /// The anchor in content points.
    Vec2 getAnchorPointInPoints() const {
        return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
    }
    /// When set, position places the node's bottom-left corner; scale and rotation still turn around the
    /// anchor.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorForPosition_; }

    /// The node's own size in points (what the anchor and the bounding box are measured on).
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    void setScale(float s) { setScaleX(s), setScaleY(s); }
    void setScale(float sx, float sy) { setScaleX(sx), setScaleY(sy); }
    void setScaleX(float s) {
        scaleX_ = s;
        markTransformDirty();
    }
    void setScaleY(float s) {
        scaleY_ = s;
        markTransformDirty();
    }
    /// The x scale (callers that use one uniform scale).
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    /// Rotation in degrees, clockwise on screen.
    void setRotation(float degrees) {
        rotation_ = degrees;
        markTransformDirty();
        updateTurn();
    }
    float getRotation() const { return rotation_; }

    // --- colour and visibility ---------------------------------------------
    /// Own opacity, 0 (clear) to 255; the displayed one multiplies in cascading ancestors.
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return realOpacity_; }
    /// Opacity after multiplying in cascading ancestors.
    uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    /// Own tint; the displayed one multiplies in cascading ancestors.
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return realColor_; }
    const Color3B& getDisplayedColor() const { return displayedColor_; }
    /// When enabled, children multiply their opacity (colour) by this node's displayed one.
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    /// A hidden node and its children are not drawn (they still run and hear touches).
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }

    // --- identity ----------------------------------------------------------
    /// A number for finding the node among its siblings (getChildByTag).
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    /// A name for finding the node among its siblings (getChildByName).
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    /// Short type name for dumps and traces ("Node", "Sprite", ...).
    virtual const char* getTypeName() const { return "Node"; }
    /// What the node shows, for dumps: a sprite's frame or file, a label's text ("" for plain nodes).
    virtual std::string getDumpInfo() const { return {}; }

    // --- hierarchy ----------------------------------------------------------
    /// Adds a child (retained). Equal z-orders keep the order of arrival. A null child (a failed create())
    /// is ignored.
    virtual void addChild(Node* child, int localZOrder, int tag);
    /// Adds a child keeping its tag.
    void addChild(Node* child, int localZOrder) {
        addChild(child, localZOrder, child ? child->tag_ : kInvalidTag);
    }
    /// Adds a child keeping its z-order and tag.
    void addChild(Node* child) { addChild(child, child ? child->localZOrder_ : 0); }
    /// Adds a child under a name.
    void addChild(Node* child, int localZOrder, const std::string& name);
    /// The first child with the tag, or null.
    Node* getChildByTag(int tag) const;
    /// The first child with the name, or null.
    Node* getChildByName(const std::string& name) const;
    /// Children in drawing order (z-order, then arrival).
    const std::vector<Node*>& getChildren() const;
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }

    /// Takes child out (exiting it if running); with cleanup its branch stops for good. A node that is not
    /// a child is ignored.
    virtual void removeChild(Node* child, bool cleanup = true);
    /// removeChild() on the first child with the tag, if any.
    void removeChildByTag(int tag, bool cleanup = true);
    /// Takes out every child, in drawing order.
    virtual void removeAllChildrenWithCleanup(bool cleanup = true);
    /// Takes out every child with cleanup.
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    /// The parent's removeChild(this, cleanup); nothing without a parent.
    void removeFromParentAndCleanup(bool cleanup);
    /// Leaves the parent with cleanup.
    void removeFromParent() { removeFromParentAndCleanup(true); }

    /// Changes the z-order; under a parent the node becomes the latest arrival among equals.
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    /// Moves the child to z and makes it the latest arrival among equals.
    void reorderChild(Node* child, int z);

    // --- transforms ----------------------------------------------------------
    /// Node space to parent space.
    const AffineTransform& getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }
    /// Node space to world (scene) space.
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    /// A world (scene) point in this node's space.
    Vec2 convertToNodeSpace(const Vec2& world) const;
    /// A point of this node's space in world (scene) space.
    Vec2 convertToWorldSpace(const Vec2& local) const;
    /// Like the two above but measured from the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& world) const {
        return convertToNodeSpace(world) - getAnchorPointInPoints();
    }
    Vec2 convertToWorldSpaceAR(const Vec2& local) const {
        return convertToWorldSpace(local + getAnchorPointInPoints());
    }
    /// The content rectangle in the parent's coordinates.
    Rect getBoundingBox() const;

    // --- actions -------------------------------------------------------------
    /// Runs the action on this node; returns it.
    Action* runAction(Action* action);
    /// Stops every action running on this node.
    void stopAllActions();
    /// Stops one action (null or one not running here is ignored).
    void stopAction(Action* action);
    /// Stops the first action with the tag.
    void stopActionByTag(int tag);
    /// Stops every action with the tag.
    void stopAllActionsByTag(int tag);
    /// The first running action with the tag, or null.
    Action* getActionByTag(int tag) const;
    /// Actions running on this node (paused ones count).
    size_t getNumberOfRunningActions() const;

    // --- scheduling ------------------------------------------------------------
    /// Calls update(dt) every frame while the node is running and not paused.
    void scheduleUpdate();
    /// Stops the per-frame update() calls.
    void unscheduleUpdate();
    /// The per-frame work of a node that called scheduleUpdate(); dt in seconds.
    virtual void update(float dt) {}
    /// Calls fn once after delay seconds (a key replaces an earlier one with the same key).
    void scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key);
    /// Calls fn every interval seconds (0 = every frame).
    void schedule(std::function<void(float)> fn, float interval, const std::string& key);
    /// Drops the timer with this key.
    void unschedule(const std::string& key);
    /// Drops every timer and the per-frame update of this node.
    void unscheduleAllCallbacks();

    /// Stops actions, schedules and listeners of this node (children untouched).
    virtual void cleanup();
    /// cleanup() on this node and every descendant.
    void cleanupRecursively();
    /// Pauses / resumes this node's actions, schedules and listeners.
    virtual void pause();
    virtual void resume();
    /// Paused on its own: by pause(), or because it is not in the running scene.
    bool isPaused() const { return paused_; }
    /// True while the node's actions, schedules and listeners wait: paused on its own, or held by the
    /// scheduler's pause of every target (Scheduler::pauseAllTargets).
    bool isFrozen() const;

    // --- lifecycle ------------------------------------------------------------
    /// Joins the running scene: runs, resumes, then enters the children (parent first).
    virtual void onEnter();
    /// Leaves the running scene: exits the children, then pauses (children first).
    virtual void onExit();
    /// True while the node is part of the running scene.
    bool isRunning() const { return running_; }

    // --- drawing ---------------------------------------------------------------
    /// Walks this subtree, drawing children below zero, itself, then the rest.
    virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld);
    /// Draws this node alone; world is its node-to-world transform.
    virtual void draw(Renderer& renderer, const AffineTransform& world) {}

    /// Z-order of arrival, used to keep ties stable (exposed for the input system's ordering).
    uint64_t getOrderOfArrival() const { return orderOfArrival_; }

    // --- what a frame need not draw (engine/scene/CullPass.h) -----------------------
    /// What this node's own drawing covers, for the frame's cull pass: the rectangle it draws (node space)
    /// and the part of it that comes out opaque (node space; empty when none). False when it draws nothing
    /// of its own or no rectangle known here: then it is always drawn and hides nothing.
    virtual bool getDrawnArea(Rect& drawn, Rect& opaque) const { return false; }
    /// False when drawing this node darker is not the same as darkening what it drew (a blend that reads
    /// back its own colour, as a screen blend does), so a dimming layer above it must be drawn as it is.
    virtual bool darkensLinearly() const { return true; }
    /// How the cull pass treats the children: as drawn (the default), as clipped by this node (they may be
    /// hidden by what is above, but hide nothing), or as unknown (this node draws what the pass cannot
    /// follow: nothing below it is left out, and it hides nothing).
    enum class CullWalk { Children, ClippedChildren, Unknown };
    virtual CullWalk getCullWalk() const { return CullWalk::Children; }
    /// The cull pass found part of this node's drawn rectangle under opaque drawing above it: hidden
    /// (node space) may be left out of this frame's drawing; one pass may tell several parts, which may
    /// overlap. Nodes that can draw around a hole keep them.
    virtual void setHiddenPart(uint32_t pass, const Rect& hidden) {}

    Node();
    ~Node() override;

protected:
    /// Recomputes displayed opacity/colour from the parent and pushes it down.
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    void markTransformDirty() {
        transformDirty_ = true;
        worldStale_ = true;
    }
    void sortChildrenIfNeeded() const {
        if (childrenDirty_) sortChildren();
    }

private:
    friend class CullPass;
    /// parentToWorld x the node-to-parent transform, remembered from the last visit and reused while
    /// neither factor changed.
    const AffineTransform& worldUnder(const AffineTransform& parentToWorld);
    /// The same, not inlined (for the cull pass).
    const AffineTransform& worldFor(const AffineTransform& parentToWorld);
    void sortChildren() const;
    /// Works out cos_ and sin_ for the current rotation.
    void updateTurn();
    /// visit()'s walk of a node with children, drawing it among them.
    void visitChildren(Renderer& renderer, const AffineTransform& world, bool shown);
    /// draw(), or what stands for it where the frame's cull pass found the node hidden.
    void drawUnlessHidden(Renderer& renderer, const AffineTransform& world);
    void insertChild(Node* child, int z);
    void detachChild(size_t index, bool cleanup);

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool ignoreAnchorForPosition_ = false;

    uint8_t realOpacity_ = 255, displayedOpacity_ = 255;
    Color3B realColor_, displayedColor_;
    bool cascadeOpacity_ = false, cascadeColor_ = false;
    bool visible_ = true;

    int tag_ = kInvalidTag;
    std::string name_;
    int localZOrder_ = 0;
    uint64_t orderOfArrival_ = 0;

    Node* parent_ = nullptr;
    mutable std::vector<Node*> children_;
    mutable bool childrenDirty_ = false;

    mutable AffineTransform transform_;
    mutable bool transformDirty_ = true;
    // The rotation's cosine and sine, worked out when it is set: a node that moves without turning, as most
    // do, does no trigonometry when its transform is made again. The start fits rotation 0 (sin of -0 is -0).
    float cos_ = 1, sin_ = -0.f;
    // The world transform of the last visit and the parent's world it was made under; stale after any
    // change of the node's own transform.
    AffineTransform world_;
    AffineTransform worldParent_;
    bool worldStale_ = true;

    bool running_ = false;
    bool paused_ = true;
    bool updateScheduled_ = false;
    // The cull pass that found this node's own drawing hidden (0: none).
    uint32_t hiddenInPass_ = 0;
};

}  // namespace engine
