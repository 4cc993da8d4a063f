#pragma once
// A scene node that shows and plays a skeleton (Spine JSON + atlas). It
// advances its animation state on the scheduler while it is running (so it
// pauses with its node), poses the skeleton each frame and draws the pose:
// region quads and mesh triangles, batched by texture and blend mode.
//
// Node space: the content rectangle is the setup pose's bounds, and the
// anchor point sits on the skeleton's origin, so setPosition() places the
// origin and getBoundingBox() covers the setup pose.
//
// Moving the node moves its physics bones: each frame the node's move
// through the world (its parents' moves too) since the last frame is given to
// the skeleton's physics, in skeleton units, as a move of the skeleton's
// space and a turn about its origin, so hair and ears lag behind and swing
// back as they do behind the skeleton's own x/y; a move past a constraint's
// limit is a placement. Changes of scale are not a move.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Quad.h"
#include "engine/scene/Node.h"
#include "engine/spine/AnimationState.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonClipper.h"

namespace engine {

class Texture2D;

class SkeletonAnimation : public Node {
public:
    using TrackListener = std::function<void(spine::TrackEntry* entry)>;
    using EventListener = std::function<void(spine::TrackEntry* entry, const spine::Event* event)>;

    /// A node for a skeleton file and its atlas (resolved through FileUtils; positions scaled by scale);
    /// null and a log line naming the file when either cannot be loaded.
    static SkeletonAnimation* create(const std::string& jsonFile, const std::string& atlasFile,
                                     float scale = 1);
    static SkeletonAnimation* createWithJsonFile(const std::string& jsonFile, const std::string& atlasFile,
                                                 float scale = 1) {
        return create(jsonFile, atlasFile, scale);
    }
    /// A node for already loaded data (retained).
    static SkeletonAnimation* createWithData(spine::SkeletonData* data);

    bool initWithJsonFile(const std::string& jsonFile, const std::string& atlasFile, float scale);
    bool initWithData(spine::SkeletonData* data);

    // --- playing -------------------------------------------------------------------
    /// Plays an animation on a track now (see AnimationState::setAnimation); null if it does not exist.
    spine::TrackEntry* setAnimation(int track, const std::string& name, bool loop);
    /// Queues an animation on a track (see AnimationState::addAnimation); null if it does not exist.
    spine::TrackEntry* addAnimation(int track, const std::string& name, bool loop, float delay = 0);
    spine::TrackEntry* getCurrent(int track = 0) const { return state_->getCurrent(track); }
    /// Empties every track (see AnimationState::clearTrack); the pose stays.
    void clearTracks();
    /// Empties one track (see AnimationState::clearTrack); the pose stays.
    void clearTrack(int track = 0);
    /// Mix duration between two animations by name (default 0).
    void setMix(const std::string& from, const std::string& to, float duration);
    /// Speed of the whole skeleton (1 = normal).
    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }
    /// Whether moving the node through the world moves its physics bones (default true); false for a node
    /// whose moves are a camera's, such as a viewer's pan and zoom.
    void setMovesPhysics(bool moves) { movesPhysics_ = moves, placed_ = false; }
    bool getMovesPhysics() const { return movesPhysics_; }

    // --- pose --------------------------------------------------------------------------
    /// Bones and slots back to the setup pose (world transforms updated); physics bones come to rest there.
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    /// Switches skin ("" = default only) and recomputes the node's size from the setup pose; false if
    /// unknown.
    bool setSkin(const std::string& name);
    /// Shows an attachment on a slot ("" hides it); false if either is unknown.
    bool setAttachment(const std::string& slot, const std::string& attachment);
    /// The live bone of a name, or null.
    spine::Bone* findBone(const std::string& name) { return skeleton_->findBone(name); }
    /// The live slot of a name, or null.
    spine::Slot* findSlot(const std::string& name) { return skeleton_->findSlot(name); }
    spine::Skeleton& getSkeleton() { return *skeleton_; }
    spine::AnimationState& getState() { return *state_; }
    /// Converts a skeleton-space point (y up, origin at the skeleton's root) to node space.
    Vec2 skeletonToNodeSpace(const Vec2& p) const { return p - origin_; }
    /// Whether a node-space point lies inside the bounding-box attachment of that name (or key) shown on
    /// some slot in the current pose (even-odd rule); false when none is shown.
    bool containsPoint(const std::string& boundingBoxName, const Vec2& nodePoint);
    /// The node-space position of the point attachment of that name (or key) shown on some slot in the
    /// current pose; false (and nodePoint untouched) when none is shown.
    bool getPointPosition(const std::string& pointName, Vec2* nodePoint);

    // --- listeners (called with the entry; its getTrackIndex() tells the track) ----------------
    void setStartListener(TrackListener listener);
    void setInterruptListener(TrackListener listener);
    void setEndListener(TrackListener listener);
    void setDisposeListener(TrackListener listener);
    /// Called at every loop end of a looping entry, and once when a non-looping one reaches its end.
    void setCompleteListener(TrackListener listener);
    void setEventListener(EventListener listener);

    // --- drawing and inspection --------------------------------------------------------------
    /// A run of consecutive quads, or of triangles, sharing texture and blend. Quads: first and count
    /// index getQuads(). Triangles: first and count index getVertices(), firstIndex and indexCount index
    /// getIndices() (indices count from the run's first vertex). Runs of one texture and blend next to
    /// each other go out in one draw call.
    struct Batch {
        Texture2D* texture;
        BlendFunc blend;
        size_t first, count;
        bool triangles = false;
        size_t firstIndex = 0, indexCount = 0;
        /// Triangles of slots with a dark colour: first and count index getTwoColorVertices().
        bool twoColor = false;
    };
    /// Rebuilds the geometry of the current pose (node space, premultiplied colours); draw() calls it.
    void updateQuads();
    const std::vector<Quad>& getQuads() const { return quads_; }
    const std::vector<QuadVertex>& getVertices() const { return vertices_; }
    const std::vector<TwoColorVertex>& getTwoColorVertices() const { return darkVertices_; }
    const std::vector<uint16_t>& getIndices() const { return indices_; }
    const std::vector<Batch>& getBatches() const { return batches_; }
    const std::string& getJsonFile() const { return jsonFile_; }
    /// Name of the animation current on a track, or "" when the track is empty.
    std::string getCurrentAnimationName(int track = 0) const;

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& world) override;
    /// False when a slot draws with the screen blend, which reads back its own colour.
    bool darkensLinearly() const override;
    const char* getTypeName() const override { return "SkeletonAnimation"; }
    /// The json file and what each track plays, e.g. "hero.json 0:idle(loop) 1:jump".
    std::string getDumpInfo() const override;

private:
    void onStateEvent(spine::EventType type, spine::TrackEntry* entry, const spine::Event* event);
    /// Gives the physics the node's move through the world since the last frame (see the top).
    void feedMovementToPhysics();
    void fitContentToSetupPose();
    /// The slot showing an attachment of that kind named (or keyed) name, or null.
    const spine::Slot* findShown(spine::AttachmentType type, const std::string& name) const;
    bool joinsLastRun(bool triangles, bool twoColor, Texture2D* texture, const BlendFunc& blend,
                      size_t vertexCount) const;
    void addRun(bool triangles, bool twoColor, Texture2D* texture, const BlendFunc& blend, size_t vertexCount,
                size_t indexCount);
    /// A slot's premultiplied tint (skeleton × slot × attachment × node); false when fully transparent.
    struct Tint {
        uint8_t r, g, b, a;
        float alpha;
    };
    static bool tintFor(const spine::Slot& slot, const Color4F& attachmentColor, const Color3B& nodeColor,
                        float nodeAlpha, const Color4F& skeletonColor, Tint& out);
    /// Appends a region as a quad.
    void appendQuad(const spine::Slot& slot, const spine::RegionAttachment& region, const Tint& tint);
    /// Appends what one slot shows (or starts its clip); clipEnd is the slot the current clip ends after.
    void appendSlot(const spine::Slot& slot, const Color3B& nodeColor, float nodeAlpha, const Color4F& sk,
                    int& clipEnd);

    std::unique_ptr<spine::Skeleton> skeleton_;
    std::unique_ptr<spine::AnimationState> state_;
    std::string jsonFile_;
    Vec2 origin_;  // skeleton-space point at the node's content origin
    float timeScale_ = 1;
    bool movesPhysics_ = true;
    // The node's world transform at the last frame, and the skeleton's origin in the world then; placed_ is
    // false until there is a last frame to measure from.
    bool placed_ = false;
    AffineTransform lastWorld_;
    Vec2 lastOrigin_;
    std::vector<Quad> quads_;
    std::vector<QuadVertex> vertices_;
    std::vector<TwoColorVertex> darkVertices_;
    spine::SkeletonClipper clipper_;
    std::vector<uint16_t> indices_;
    std::vector<Batch> batches_;
    std::vector<float> world_;  // an attachment's skeleton-space vertices while drawing or testing
    // Shared so a listener may replace itself while it runs.
    std::shared_ptr<const TrackListener> start_, interrupt_, end_, dispose_, complete_;
    std::shared_ptr<const EventListener> event_;
};

}  // namespace engine
