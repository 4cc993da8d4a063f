/*
 * Builds a node around a skeleton and its animation state, advances both on each update and turns
 * the pose into batched geometry. update() runs the state, applies it to the skeleton, feeds in
 * the node's own movement and then refreshes the world transforms; draw() rebuilds the geometry
 * lists from that pose and submits the batches in slot draw order. The shared origin_, set by
 * fitContentToSetupPose(), is the shift from skeleton to node space that drawing and hit tests
 * rely on. One of the init methods must succeed first, because playing, posing and drawing
 * dereference skeleton_ or state_ untested. State events pass through onStateEvent() to the
 * listeners.
 */
#include "engine/spine/SkeletonAnimation.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/render/DrawHooks.h"
#include "engine/render/Renderer.h"
#include "engine/spine/MeshAttachment.h"
#include "engine/spine/SkeletonDataCache.h"

namespace engine {
namespace {

// Every engine texture is premultiplied, so "normal" and "additive" take the source as is.
BlendFunc blendFor(spine::BlendMode mode) {
    switch (mode) {
        case spine::BlendMode::Normal:
            return BlendFunc::alphaPremultiplied();
        case spine::BlendMode::Additive:
            return BlendFunc::additive();
        case spine::BlendMode::Multiply:
            // Gives src * dst + dst * (1 - srcAlpha). With a premultiplied source, a fully
            // transparent texel is all zeros and leaves the destination unchanged.
            return {BlendFunc::kDstColor, BlendFunc::kOneMinusSrcAlpha};
        case spine::BlendMode::Screen:
            // Gives src + dst * (1 - src) per channel, so black adds nothing and the sum cannot
            // pass 1.
            return {BlendFunc::kOne, BlendFunc::kOneMinusSrcColor};
    }
    // Reached only for a mode value outside the four enumerators. The switch has no default, so
    // the compiler can still warn when a new mode is added without a case.
    return BlendFunc::alphaPremultiplied();
}

// Clamps before scaling, because products of tint colours may exceed 1 and a plain cast would wrap
// them. Rounds to nearest: 0.5 becomes 127.5 and then 128.
uint8_t toByte(float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return uint8_t(std::lround(v * 255));
}

const char* eventName(spine::EventType type) {
    switch (type) {
        case spine::EventType::Start:
            return "spine.start";
        case spine::EventType::Interrupt:
            return "spine.interrupt";
        case spine::EventType::End:
            return "spine.end";
        case spine::EventType::Dispose:
            return "spine.dispose";
        case spine::EventType::Complete:
            return "spine.complete";
        case spine::EventType::Event:
            return "spine.event";
    }
    return "spine";
}

}  // namespace

// The node goes to the autorelease pool only after init succeeds. A failed node was never handed
// out, so it is deleted directly and the caller gets null.
SkeletonAnimation* SkeletonAnimation::create(const std::string& jsonFile, const std::string& atlasFile,
                                             float scale) {
    auto* node = new SkeletonAnimation();
    if (!node->initWithJsonFile(jsonFile, atlasFile, scale)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

SkeletonAnimation* SkeletonAnimation::createWithData(spine::SkeletonData* data) {
    auto* node = new SkeletonAnimation();
    if (!node->initWithData(data)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool SkeletonAnimation::initWithJsonFile(const std::string& jsonFile, const std::string& atlasFile,
                                         float scale) {
    spine::SkeletonData* data = spine::SkeletonDataCache::getInstance().get(jsonFile, atlasFile, scale);
    if (!data) {
        log("SkeletonAnimation: cannot create from \"%s\" with atlas \"%s\"", jsonFile.c_str(),
            atlasFile.c_str());
        return false;
    }
    if (!initWithData(data)) return false;
    // Replaces the name that initWithData() took from the data, so logs, traces and dumps show the
    // path the caller passed.
    jsonFile_ = jsonFile;
    return true;
}

bool SkeletonAnimation::initWithData(spine::SkeletonData* data) {
    // Also stops before skeleton_ and state_ exist, so a node whose init returned false must not
    // be played or drawn.
    if (!data || !Node::init()) return false;
    jsonFile_ = data->getFileName();
    skeleton_ = std::make_unique<spine::Skeleton>(data);
    state_ = std::make_unique<spine::AnimationState>(data);
    // The listener captures a bare this, as the node itself owns state_. A counted reference here
    // would form a cycle and keep the node alive for good.
    state_->setListener([this](spine::EventType type, spine::TrackEntry* entry, const spine::Event* event) {
        onStateEvent(type, entry, event);
    });
    quads_.reserve(skeleton_->getSlots().size());
    batches_.reserve(4);
    // Needs skeleton_, so it can't move above its creation.
    fitContentToSetupPose();
    return true;
}

void SkeletonAnimation::fitContentToSetupPose() {
    // Measure the setup pose without disturbing the current one.
    spine::Skeleton probe(&skeleton_->getData());
    // The probe is a separate skeleton on the same data and starts without the live one's skin.
    // Copying the skin makes the measured size follow what the node shows.
    if (const spine::Skin* skin = skeleton_->getSkin()) probe.setSkin(skin->getName());
    probe.setToSetupPose();
    probe.updateWorldTransform();
    const Rect bounds = probe.computeBounds();
    origin_ = bounds.origin;
    setContentSize(bounds.size);
    // Puts the anchor on the skeleton's (0, 0). With bounds from (-50, 0) and a size of 100 x 200,
    // ax is 50 / 100 = 0.5 and ay is 0; skeletonToNodeSpace({0, 0}) gives (50, 0), which is the
    // anchor times the size. A zero extent would divide by zero, so that axis gets anchor 0.
    const float ax = bounds.size.width > 0 ? -bounds.origin.x / bounds.size.width : 0;
    const float ay = bounds.size.height > 0 ? -bounds.origin.y / bounds.size.height : 0;
    // An axis without extent has anchor 0, so its shift must be 0 too; otherwise the skeleton's
    // origin would no longer sit on the anchor.
    if (bounds.size.width <= 0) origin_.x = 0;
    if (bounds.size.height <= 0) origin_.y = 0;
    // Overwrites any anchor and content size set from outside, and does so again on each
    // successful setSkin().
    setAnchorPoint({ax, ay});
}

// --- playing ---------------------------------------------------------------------------

spine::TrackEntry* SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
    RefPtr<SkeletonAnimation> keep(this);  // a listener may remove this node
    return state_->setAnimation(track, name, loop);
}

spine::TrackEntry* SkeletonAnimation::addAnimation(int track, const std::string& name, bool loop,
                                                   float delay) {
    // Same guard as in setAnimation(): state_ belongs to this node and must outlive the call even
    // if a listener drops the last other reference.
    RefPtr<SkeletonAnimation> keep(this);
    return state_->addAnimation(track, name, loop, delay);
}

void SkeletonAnimation::clearTracks() {
    RefPtr<SkeletonAnimation> keep(this);
    state_->clearTracks();
}

void SkeletonAnimation::clearTrack(int track) {
    RefPtr<SkeletonAnimation> keep(this);
    state_->clearTrack(track);
}

void SkeletonAnimation::setMix(const std::string& from, const std::string& to, float duration) {
    state_->setMix(from, to, duration);
}

std::string SkeletonAnimation::getCurrentAnimationName(int track) const {
    const spine::TrackEntry* e = state_->getCurrent(track);
    return e ? e->getAnimation()->getName() : std::string();
}

// --- pose --------------------------------------------------------------------------------

// Shown in the setup pose on purpose, the physics bones rest there too instead of swinging in from the pose
// before.
void SkeletonAnimation::setToSetupPose() {
    skeleton_->setToSetupPose();
    skeleton_->resetPhysics();
    skeleton_->updateWorldTransform();
}

// Slots keep their current attachments and colours. Physics is reset before the world transforms
// are computed, so the constraints start from the new pose and not from the motion they held.
void SkeletonAnimation::setBonesToSetupPose() {
    skeleton_->setBonesToSetupPose();
    skeleton_->resetPhysics();
    skeleton_->updateWorldTransform();
}

void SkeletonAnimation::setSlotsToSetupPose() {
    // No world transform update is needed here, as the bones are left alone.
    skeleton_->setSlotsToSetupPose();
}

bool SkeletonAnimation::setSkin(const std::string& name) {
    if (!skeleton_->setSkin(name)) {
        log("SkeletonAnimation: %s has no skin \"%s\"", jsonFile_.c_str(), name.c_str());
        return false;
    }
    // Another skin can have other setup bounds, so size, anchor and origin_ are all recomputed. An
    // unknown name returns above and leaves them as they were.
    fitContentToSetupPose();
    return true;
}

bool SkeletonAnimation::setAttachment(const std::string& slot, const std::string& attachment) {
    // The content size is not refitted: it describes the setup pose, not what the slots show at
    // the moment.
    return skeleton_->setAttachment(slot, attachment);
}

// --- listeners ----------------------------------------------------------------------------

namespace {
template <class F>
std::shared_ptr<const F> share(F fn) {
    // An empty function becomes a null pointer, so onStateEvent() has a single test to make and
    // passing an empty listener removes the old one.
    return fn ? std::make_shared<const F>(std::move(fn)) : nullptr;
}
}  // namespace

void SkeletonAnimation::setStartListener(TrackListener l) {
    // There is one listener per kind, and setting another replaces it. A call already in progress
    // keeps running on its own shared copy.
    start_ = share(std::move(l));
}
void SkeletonAnimation::setInterruptListener(TrackListener l) {
    interrupt_ = share(std::move(l));
}
void SkeletonAnimation::setEndListener(TrackListener l) {
    end_ = share(std::move(l));
}
void SkeletonAnimation::setDisposeListener(TrackListener l) {
    dispose_ = share(std::move(l));
}
void SkeletonAnimation::setCompleteListener(TrackListener l) {
    complete_ = share(std::move(l));
}
void SkeletonAnimation::setEventListener(EventListener l) {
    event_ = share(std::move(l));
}

// Runs inside calls on state_, from update() as well as from setAnimation() and the clear methods.
// It traces first and calls the listener last, because the listener may change tracks, replace
// itself or remove the node.
void SkeletonAnimation::onStateEvent(spine::EventType type, spine::TrackEntry* entry,
                                     const spine::Event* event) {
    // Dispose and Interrupt reach their listeners but leave no trace record.
    if (type != spine::EventType::Dispose && type != spine::EventType::Interrupt) {
        TraceEvent trace(eventName(type));
        trace.str("file", jsonFile_)
            .integer("track", entry->getTrackIndex())
            .str("anim", entry->getAnimation()->getName());
        if (type == spine::EventType::Start) trace.flag("loop", entry->getLoop());
        if (event) trace.str("event", event->getName());
        trace.emit();
    }
    RefPtr<SkeletonAnimation> keep(this);
    // Copying the pointer adds an owner, so a listener that calls its own setter does not destroy
    // the function it is running in.
    std::shared_ptr<const TrackListener> fn;
    switch (type) {
        case spine::EventType::Start:
            fn = start_;
            break;
        case spine::EventType::Interrupt:
            fn = interrupt_;
            break;
        case spine::EventType::End:
            fn = end_;
            break;
        case spine::EventType::Dispose:
            fn = dispose_;
            break;
        case spine::EventType::Complete:
            fn = complete_;
            break;
        case spine::EventType::Event:
            // Event listeners take the event as a second argument and so cannot share fn; this
            // case makes its own call and returns.
            if (std::shared_ptr<const EventListener> e = event_) (*e)(entry, event);
            return;
    }
    if (fn) (*fn)(entry);
}

// --- frame ------------------------------------------------------------------------------------

void SkeletonAnimation::onEnter() {
    Node::onEnter();
    scheduleUpdate();
    placed_ = false;  // where it was before it left is no move
}

// The order matters. The state moves its clocks and then writes the pose; the node's movement must
// reach the physics before the skeleton's time advances and updateWorldTransform() builds the
// final bones. draw() uses the transforms left here.
void SkeletonAnimation::update(float dt) {
    RefPtr<SkeletonAnimation> keep(this);
    state_->update(dt * timeScale_);
    state_->apply(*skeleton_);
    // Skipped without physics constraints, which saves computing the node's world transform on
    // each update.
    if (movesPhysics_ && !skeleton_->getPhysicsConstraints().empty()) feedMovementToPhysics();
    skeleton_->update(dt * timeScale_);
    skeleton_->updateWorldTransform();
}

// The world, not the parent, is what the bones swing in: a friend riding in something that moves is carried
// through the world too, and the parents' turns and scales are in the conversion.
void SkeletonAnimation::feedMovementToPhysics() {
    const AffineTransform world = getNodeToWorldTransform();
    // Tracks the skeleton's own origin, not the node's corner, because the turn below is applied
    // about (0, 0) in skeleton space. The translation then holds only what the turn does not
    // explain.
    const Vec2 origin = world.apply(skeletonToNodeSpace({0, 0}));
    const float det = world.a * world.d - world.b * world.c;
    const AffineTransform before = lastWorld_;
    const Vec2 from = lastOrigin_;
    const bool wasPlaced = placed_;
    // A change of scale sets this too, but yields no rotation: going from a = d = 1 to 2 gives the
    // axis (0.5, 0), whose angle is 0.
    const bool turned = world.a != before.a || world.b != before.b || world.c != before.c || world.d != before.d;
    lastWorld_ = world, lastOrigin_ = origin;
    // A node scaled to nothing (or to no finite transform) has no skeleton units to measure a move in.
    placed_ = std::fabs(det) > 1e-12f && std::isfinite(det + origin.x + origin.y);
    // The new transform is already stored above, so a first or unusable frame moves nothing. After
    // an unusable one, the next frame is skipped as well and only gives a fresh starting point.
    if (!wasPlaced || !placed_ || (!turned && origin == from)) return;
    // World vectors into skeleton units: the inverse of the node's linear part (node and skeleton space
    // differ by a shift alone).
    auto toSkeleton = [&world, det](float x, float y) {
        // For a node scaled by 2, det is 4 and a world move of (10, 0) becomes 2 * 10 / 4 = 5
        // skeleton units. The caller must have ruled out a det near zero.
        return Vec2{(world.d * x - world.c * y) / det, (world.a * y - world.b * x) / det};
    };
    if (turned) {
        // The last frame's x axis seen from this frame's node: the turn, without the change of scale. The
        // world turned by it in the skeleton's space, so the skeleton turned the other way.
        const Vec2 axis = toSkeleton(before.a, before.b);
        // For a node turned from 0 to 90 degrees, a = 0, b = 1, c = -1, d = 0 and det = 1. The old
        // axis (1, 0) maps to (0, -1), atan2 gives -90 degrees, and the negation passes +90 on.
        if (const float turn = std::atan2(axis.y, axis.x); turn != 0)
            skeleton_->physicsRotate(0, 0, -radiansToDegrees(turn));
    }
    const Vec2 move = toSkeleton(origin.x - from.x, origin.y - from.y);
    if (move.x != 0 || move.y != 0) skeleton_->physicsTranslate(move.x, move.y);
}

bool SkeletonAnimation::joinsLastRun(bool triangles, bool twoColor, Texture2D* texture, const BlendFunc& blend,
                                     size_t vertexCount) const {
    // The first geometry of a frame has no run to join.
    if (batches_.empty()) return false;
    const Batch& last = batches_.back();
    // A run's indices are 16-bit, counted from its first vertex.
    return last.triangles == triangles && last.twoColor == twoColor && last.texture == texture &&
           last.blend == blend && (!triangles || last.count + vertexCount <= Renderer::kMaxVertices);
}

// Call it after the geometry has been appended, since a new run finds its start by counting back
// from the end: with 14 vertices in the list, 4 of them new, first is 10. Joining only raises the
// counts, which works because a run's data is contiguous.
void SkeletonAnimation::addRun(bool triangles, bool twoColor, Texture2D* texture, const BlendFunc& blend,
                               size_t vertexCount, size_t indexCount) {
    if (joinsLastRun(triangles, twoColor, texture, blend, vertexCount)) {
        Batch& last = batches_.back();
        last.count += triangles ? vertexCount : 1;
        last.indexCount += indexCount;
        return;
    }
    // Two-colour vertices live in their own list, so first counts within that list, while both
    // kinds of triangles share indices_.
    const size_t vertices = twoColor ? darkVertices_.size() : vertices_.size();
    if (triangles)
        batches_.push_back({texture, blend, vertices - vertexCount, vertexCount, true,
                            indices_.size() - indexCount, indexCount, twoColor});
    else
        batches_.push_back({texture, blend, quads_.size() - 1, 1});
}

namespace {
// A region's corners (BL, TL, TR, BR) as the two triangles a quad is drawn with.
const uint16_t kRegionTriangles[6] = {0, 3, 1, 1, 3, 2};
}  // namespace

// Multiplies the four colour sources and then premultiplies by the combined alpha: full red at
// alpha 0.5 gives r = 128 and a = 128. The unrounded alpha is kept in out for the dark colour. On
// false, out is left unset and the slot must be skipped.
[[gnu::always_inline]] inline bool SkeletonAnimation::tintFor(const spine::Slot& slot, const Color4F& ac, const Color3B& nodeColor,
                                       float nodeAlpha, const Color4F& sk, Tint& out) {
    const Color4F& sc = slot.color;
    const float a = sk.a * sc.a * ac.a * nodeAlpha;
    if (a <= 0) return false;
    const float r = sk.r * sc.r * ac.r * nodeColor.r / 255.f;
    const float g = sk.g * sc.g * ac.g * nodeColor.g / 255.f;
    const float b = sk.b * sc.b * ac.b * nodeColor.b / 255.f;
    out = {toByte(r * a), toByte(g * a), toByte(b * a), toByte(a), a};
    return true;
}

[[gnu::always_inline]] inline void SkeletonAnimation::appendQuad(const spine::Slot& slot, const spine::RegionAttachment& region,
                                          const Tint& tint) {
    const spine::Bone& bone = slot.getBone();
    const float* corners = region.getLocalCorners();
    const float* uvs = region.getUVs();
    auto vertex = [&](int corner) {
        const Vec2 p = bone.localToWorld({corners[corner * 2], corners[corner * 2 + 1]}) - origin_;
        return QuadVertex{p.x, p.y, uvs[corner * 2], uvs[corner * 2 + 1], tint.r, tint.g, tint.b, tint.a};
    };
    using C = spine::RegionAttachment::Corner;
    // The region's corners are stored BL, TL, TR, BR, but Quad takes BL, BR, TL, TR, so they are
    // picked by name and not copied in sequence.
    quads_.push_back(Quad{vertex(C::BL), vertex(C::BR), vertex(C::TL), vertex(C::TR)});
    // addRun's test, spelt out for the one case that runs for nearly every slot of nearly every skeleton.
    Texture2D* texture = region.getTexture();
    const BlendFunc blend = blendFor(slot.getData().blendMode);
    if (!batches_.empty() && !batches_.back().triangles && batches_.back().texture == texture &&
        batches_.back().blend == blend)
        ++batches_.back().count;
    else
        batches_.push_back({texture, blend, quads_.size() - 1, 1});
}

void SkeletonAnimation::updateQuads() {
    // clear() keeps the vectors' capacity, so frames of similar size reuse the same memory.
    quads_.clear();
    vertices_.clear();
    darkVertices_.clear();
    indices_.clear();
    batches_.clear();
    clipper_.end();
    int clipEnd = -1;
    const Color3B nodeColor = getDisplayedColor();
    const float nodeAlpha = getDisplayedOpacity() / 255.f;
    const Color4F& sk = skeleton_->color;
    for (const spine::Slot* slot : skeleton_->getDrawOrder()) {
        const spine::Attachment* att = slot->getAttachment();
        // A region being clipped can turn into any polygon, and a dark colour needs another vertex
        // format. Both therefore take the triangle path in appendSlot().
        if (att && att->getType() == spine::AttachmentType::Region && !clipper_.isClipping() &&
            !slot->getData().hasDarkColor) {
            // The common case keeps the quad path: one region, one tint, no clipping.
            const auto& region = static_cast<const spine::RegionAttachment&>(*att);
            Tint tint;
            if (region.getTexture() && slot->getBone().active &&
                tintFor(*slot, region.color, nodeColor, nodeAlpha, sk, tint))
                appendQuad(*slot, region, tint);
            // The clip-end check below can be skipped, as this branch runs only while no clip is
            // on.
            continue;
        }
        // Returns early for a slot that shows nothing, yet the check below still runs, so an empty
        // end slot closes its clip all the same.
        appendSlot(*slot, nodeColor, nodeAlpha, sk, clipEnd);
        // The clipping slot's range ends after its end slot is drawn.
        if (clipper_.isClipping() && slot->getData().index == clipEnd) clipper_.end();
    }
    // Closes a clip whose end slot did not come up after it in the draw order; such a clip covers
    // the rest of the frame.
    clipper_.end();
}

void SkeletonAnimation::appendSlot(const spine::Slot& slot, const Color3B& nodeColor, float nodeAlpha,
                                   const Color4F& sk, int& clipEnd) {
    const spine::Attachment* att = slot.getAttachment();
    if (!att || !slot.getBone().active) return;
    const spine::RegionAttachment* region = nullptr;
    const spine::MeshAttachment* mesh = nullptr;
    Texture2D* texture = nullptr;
    const Color4F* ac = nullptr;
    switch (att->getType()) {
        case spine::AttachmentType::Region:
            region = static_cast<const spine::RegionAttachment*>(att);
            texture = region->getTexture();
            ac = &region->color;
            break;
        case spine::AttachmentType::Mesh:
            mesh = static_cast<const spine::MeshAttachment*>(att);
            texture = mesh->getTexture();
            ac = &mesh->color;
            break;
        case spine::AttachmentType::Clipping: {
            const auto* clip = static_cast<const spine::ClippingAttachment*>(att);
            const size_t n = size_t(clip->getVertexCount());
            world_.resize(n * 2);
            clip->computeWorldVertices(*skeleton_, slot, world_.data());
            // The clip polygon gets the same origin_ shift as the triangles it cuts, so both are
            // in node space.
            for (size_t i = 0; i < n; ++i) world_[i * 2] -= origin_.x, world_[i * 2 + 1] -= origin_.y;
            // A clip inside another replaces it; the editor does not nest them.
            if (clipper_.begin(world_.data(), n)) clipEnd = clip->endSlot;
            return;
        }
        default:
            return;
    }
    Tint tint;
    // world_ has not been filled yet, so invisible slots cost no vertex work.
    if (!texture || !tintFor(slot, *ac, nodeColor, nodeAlpha, sk, tint)) return;
    const uint8_t R = tint.r, G = tint.g, B = tint.b, A = tint.a;
    const float a = tint.alpha;
    const BlendFunc blend = blendFor(slot.getData().blendMode);
    const bool twoColor = slot.getData().hasDarkColor;

    // Triangles: node-space positions, texture coordinates and indices, clipped when a clip is on.
    size_t n;
    const float* uvs;
    const uint16_t* triangles;
    size_t indexCount;
    if (region) {
        n = 4;
        world_.resize(8);
        const float* corners = region->getLocalCorners();
        for (size_t i = 0; i < 4; ++i) {
            const Vec2 p = slot.getBone().localToWorld({corners[i * 2], corners[i * 2 + 1]});
            world_[i * 2] = p.x, world_[i * 2 + 1] = p.y;
        }
        uvs = region->getUVs();
        triangles = kRegionTriangles;
        indexCount = 6;
    } else {
        n = size_t(mesh->getVertexCount());
        // The loops below read two texture coordinates per vertex, so a mesh with fewer than n * 2
        // of them is dropped instead of being read past its end.
        if (n == 0 || mesh->triangles.empty() || mesh->getUVs().size() < n * 2) return;
        world_.resize(n * 2);
        mesh->computeWorldVertices(*skeleton_, slot, world_.data());
        uvs = mesh->getUVs().data();
        triangles = mesh->triangles.data();
        indexCount = mesh->triangles.size();
    }
    for (size_t i = 0; i < n; ++i) world_[i * 2] -= origin_.x, world_[i * 2 + 1] -= origin_.y;
    const float* positions = world_.data();
    if (clipper_.isClipping()) {
        // Cutting can add or remove vertices, so positions, coordinates, indices and both counts
        // all switch to the clipper's result. Nothing left means the slot lies wholly outside the
        // clip.
        clipper_.clipTriangles(positions, uvs, triangles, indexCount);
        positions = clipper_.getPositions().data();
        uvs = clipper_.getUVs().data();
        triangles = clipper_.getIndices().data();
        n = clipper_.getPositions().size() / 2;
        indexCount = clipper_.getIndices().size();
        if (indexCount == 0) return;
    }
    // Must be worked out before the vertices are pushed. If the last run starts at 100 and the
    // list holds 130, base is 30 and the attachment's index 2 becomes 32; a new run starts from 0.
    // addRun() repeats the same test with the same arguments and reaches the same answer, as
    // batches_ has not changed in between.
    const size_t runVertices = twoColor ? darkVertices_.size() : vertices_.size();
    const size_t base =
        joinsLastRun(true, twoColor, texture, blend, n) ? runVertices - batches_.back().first : 0;
    if (twoColor) {
        const Color4F& dark = slot.darkColor;
        // The dark colour is premultiplied with the slot's combined alpha, like the light one: 0.5
        // at alpha 0.5 gives 0.25 and is stored as 64.
        const uint8_t dr = toByte(dark.r * a), dg = toByte(dark.g * a), db = toByte(dark.b * a);
        for (size_t i = 0; i < n; ++i)
            darkVertices_.push_back(TwoColorVertex{positions[i * 2], positions[i * 2 + 1], uvs[i * 2], uvs[i * 2 + 1],
                                                   R, G, B, A, dr, dg, db, 255});
    } else {
        for (size_t i = 0; i < n; ++i)
            vertices_.push_back(
                QuadVertex{positions[i * 2], positions[i * 2 + 1], uvs[i * 2], uvs[i * 2 + 1], R, G, B, A});
    }
    for (size_t i = 0; i < indexCount; ++i) indices_.push_back(uint16_t(base + triangles[i]));
    addRun(true, twoColor, texture, blend, n, indexCount);
}

bool SkeletonAnimation::darkensLinearly() const {
    // Before a successful init there are no slots to ask about.
    if (!skeleton_) return true;
    const auto& slots = skeleton_->getSlots();
    // Looks at each slot's data, not at what it shows, so a hidden screen slot also makes the
    // answer false. The result does not change with the pose.
    return std::none_of(slots.begin(), slots.end(), [](const spine::Slot& slot) {
        return slot.getData().blendMode == spine::BlendMode::Screen;
    });
}

void SkeletonAnimation::draw(Renderer& renderer, const AffineTransform& world) {
    // Rebuilt on each draw, so changes to pose, colour or opacity since the last one are picked
    // up. The batches then go out in the order they were built, which keeps later slots on top.
    updateQuads();
    for (const Batch& b : batches_) {
        if (b.twoColor)
            drawTwoColorTriangles(renderer, world, b.texture, &darkVertices_[b.first], b.count,
                                  &indices_[b.firstIndex], b.indexCount, b.blend);
        else if (b.triangles)
            drawTriangles(renderer, world, b.texture, &vertices_[b.first], b.count, &indices_[b.firstIndex],
                          b.indexCount, b.blend);
        else
            drawQuads(renderer, world, b.texture, &quads_[b.first], b.count, b.blend);
    }
}

const spine::Slot* SkeletonAnimation::findShown(spine::AttachmentType type, const std::string& name) const {
    // Searches the skeleton's slot list, not the draw order; if several slots match, the first in
    // that list wins.
    for (const spine::Slot& slot : skeleton_->getSlots()) {
        const spine::Attachment* a = slot.getAttachment();
        if (a && slot.getBone().active && a->getType() == type && (a->name == name || a->key == name))
            return &slot;
    }
    return nullptr;
}

bool SkeletonAnimation::containsPoint(const std::string& boundingBoxName, const Vec2& nodePoint) {
    // Shifting the one point into skeleton space saves shifting each vertex of each box.
    const Vec2 p = nodePoint + origin_;
    // Does not use findShown(), because several slots may show a box of this name and a hit in any
    // of them counts.
    for (const spine::Slot& slot : skeleton_->getSlots()) {
        const spine::Attachment* a = slot.getAttachment();
        if (!a || !slot.getBone().active || a->getType() != spine::AttachmentType::BoundingBox ||
            (a->name != boundingBoxName && a->key != boundingBoxName))
            continue;
        const auto* box = static_cast<const spine::BoundingBoxAttachment*>(a);
        const size_t n = size_t(box->getVertexCount());
        world_.resize(n * 2);
        box->computeWorldVertices(*skeleton_, slot, world_.data());
        // Even-odd: a ray to the right crosses the outline an odd number of times from inside.
        bool inside = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const float xi = world_[i * 2], yi = world_[i * 2 + 1], xj = world_[j * 2], yj = world_[j * 2 + 1];
            // The first test needs the edge's ends on different sides of p.y, so yj - yi cannot be
            // 0 in the division, and a corner shared by two edges is not counted twice. In a
            // square from 0 to 10 with p at (5, 5), only the edge at x = 10 lies to the right: one
            // crossing, inside.
            if ((yi > p.y) != (yj > p.y) && p.x < (xj - xi) * (p.y - yi) / (yj - yi) + xi) inside = !inside;
        }
        if (inside) return true;
    }
    return false;
}

bool SkeletonAnimation::getPointPosition(const std::string& pointName, Vec2* nodePoint) {
    const spine::Slot* slot = findShown(spine::AttachmentType::Point, pointName);
    if (!slot) return false;
    const auto* point = static_cast<const spine::PointAttachment*>(slot->getAttachment());
    // A null nodePoint is allowed and turns the call into a plain test of whether the point is
    // shown.
    if (nodePoint) *nodePoint = point->computeWorldPosition(slot->getBone()) - origin_;
    return true;
}

std::string SkeletonAnimation::getDumpInfo() const {
    std::string info = jsonFile_;
    // Without a playing track nothing is appended and the result is the file name alone.
    state_->forEachCurrent([&](const spine::TrackEntry* e) {
        info += ' ';
        info += std::to_string(e->getTrackIndex());
        info += ':';
        info += e->getAnimation()->getName();
        if (e->getLoop()) info += "(loop)";
    });
    return info;
}

}  // namespace engine
