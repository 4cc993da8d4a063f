#include "Classes/layers/SketchLayer.h"

#include <algorithm>
#include <cmath>

#include "engine/action/Actions.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/base/Log.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/Touch.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

constexpr const char* kPaintSound = "sound/snd_paint.mp3";
constexpr int kZCanvas = 1;
// Keeps a tap's stroke from having zero length: a touch at (100, 200) gives a segment from
// (100.01, 200.01) to (100, 200).
const Vec2 kBeginNudge{0.01f, 0.01f};
// The brush's colour never shows: it only marks the stencil of what a stroke uncovers.
const Color4F kBrushColour{1, 0, 0, 1};

// Projects p onto the line through a and b and clamps the result to the segment. With a = (0, 0),
// b = (10, 0) and p = (13, 4), t is 1.3, clamped to 1, so the distance is measured to b and is 5.
float distanceToPiece(const Vec2& p, const Vec2& a, const Vec2& b) {
    const Vec2 ab = b - a;
    const float lengthSquared = ab.x * ab.x + ab.y * ab.y;
    // A segment without length has no direction to project on, and the division below would be by
    // zero.
    if (lengthSquared <= 0) return p.distance(a);
    const float t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lengthSquared, 0.f, 1.f);
    return p.distance(a + ab * t);
}

}  // namespace

SketchLayer* SketchLayer::create(Sprite* bg, Sprite* picture, Sprite* cover, const Vec2& position,
                                 const PointList& points, int goal) {
    return createWithInfo<SketchLayer>(bg, picture, cover, position, points, goal);
}

SketchLayer::~SketchLayer() {
    // A rub still going when the layer goes must not leave its loop playing.
    stopPaintSound();
}

bool SketchLayer::initWithInfo(Sprite* bg, Sprite* picture, Sprite* coverSprite, const Vec2& position,
                               const PointList& points, int goal) {
    cover = coverSprite;
    if (!GameFormatLayer::init()) return false;
    if (!bg || !picture || !cover) {
        log("SketchLayer: background, picture and cover are all needed");
        return false;
    }
    EventListenerTouchOneByOne* touches = addTouchListener();
    touches->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    touches->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    touches->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    // The host takes a finger away for a system dialog or gesture; that ends the rub just as lifting it.
    touches->onTouchCancelled = [this](Touch* t, Event* e) { onTouchEnded(t, e); };

    formatType = kSketch;
    const Size area = picture->getContentSize();
    blingSize = area;
    blingPosition = position;
    goalCount = goal;
    targets = copyPoints(points);
    if (goalCount < 1 || goalCount > int(targets.size()))
        log("SketchLayer: goal %d of %d targets can never be reached", goalCount, int(targets.size()));

    bg->setAnchorPoint(Vec2{0, 0});
    addChild(bg, 0);
    picture->setPosition(position);
    addChild(picture, 0);
    touchRect = Rect{position.x - area.width / 2 - brushRadius, position.y - area.height / 2 - brushRadius,
                     area.width + 2 * brushRadius, area.height + 2 * brushRadius};

    canvas = RenderTexture::create(int(visibleSize.width), int(visibleSize.height));
    if (!canvas) return false;
    canvas->setPosition(visibleSize.width / 2, visibleSize.height / 2);
    addChild(canvas, kZCanvas);
    cover->setPosition(position);
    // The background and the picture again, as they lie, for the canvas: first under the cover, then
    // through every stroke.
    brush = DrawNode::create();
    uncover = ClippingNode::create(brush.get());
    for (Sprite* shown : {bg, picture}) {
        Sprite* copy = Sprite::createWithSpriteFrame(shown->getSpriteFrame());
        if (!copy) continue;
        copy->setAnchorPoint(shown->getAnchorPoint());
        copy->setPosition(shown->getPosition());
        uncover->addChild(copy);
    }
    canvas->setContentRestorer([this](RenderTexture*) { redrawCanvas(); });
    redrawCanvas();
    // A background that fills the screen opaquely leaves the canvas opaque: what lies under it is hidden.
    Rect drawnArea, opaque;
    const Rect screen{0, 0, visibleSize.width, visibleSize.height};
    canvas->setOpaque(bg->getDrawnArea(drawnArea, opaque) &&
                      bg->getNodeToParentTransform().apply(opaque).containsRect(screen));
    scheduleUpdate();
    return true;
}

bool SketchLayer::onTouchBegan(Touch* touch, Event* event) {
    if (touch->getId() != 0 || !isPlayEnable) return false;
    isTouching = true;
    lastPoint = convertToNodeSpace(touch->getLocation()) + kBeginNudge;
    onTouchMoved(touch, event);
    return true;
}

void SketchLayer::onTouchMoved(Touch* touch, Event*) {
    if (!isPlayEnable || !isTouching) return;
    const Vec2 p = convertToNodeSpace(touch->getLocation());
    // A point outside leaves lastPoint alone, so a finger that strays and returns gets one
    // straight stroke from its last accepted point.
    if (!touchRect.containsPoint(p)) return;
    // The id doubles as the "loop is running" flag. The loop starts before the counting below,
    // since that may reach complete, which must find it to stop it.
    if (paintSoundId == AudioPlayer::INVALID_AUDIO_ID) paintSoundId = playEffect(kPaintSound, true);

    PointNode* stroke = PointNode::createWithPoint(lastPoint);
    stroke->endPoint = p;
    strokes.emplace_back(stroke);
    countTargetsAlong(lastPoint, p);
    lastPoint = p;
}

void SketchLayer::countTargetsAlong(const Vec2& from, const Vec2& to) {
    // The segment is walked in pieces no longer than the brush's radius, and each piece counts every
    // target the band it wipes covers, so what counts is exactly what the child sees uncovered.
    const int pieces = int(from.distance(to) / brushRadius + 1);
    Vec2 start = from;
    // A 60 point move with radius 27 gives int(3.22) = 3 pieces of 20 points; a move of no length
    // still gives one.
    for (int k = 1; k <= pieces; ++k) {
        const Vec2 end = from + (to - from) * (float(k) / float(pieces));
        for (auto it = targets.begin(); it != targets.end();) {
            if (distanceToPiece((*it)->point, start, end) > brushRadius) {
                ++it;
                continue;
            }
            // Erasing lets a target count once however often the brush returns.
            it = targets.erase(it);
            if (++count == goalCount) complete();
        }
        start = end;
    }
}

void SketchLayer::complete() {
    stopPaintSound();
    isPlayEnable = false;
    strokes.clear();  // what they would uncover, the clear uncovers
    canvas->clear(0, 0, 0, 0);
    canvas->setOpaque(false);
    coverGone = true;
    drawn.clear();
    cover = nullptr;
    runAction(Sequence::create(DelayTime::create(kEndPause), CallFunc::create([this] { endGame1(); })));
}

void SketchLayer::onTouchEnded(Touch*, Event*) {
    if (!isPlayEnable) return;
    stopPaintSound();
    isTouching = false;
}

void SketchLayer::stopPaintSound() {
    if (paintSoundId == AudioPlayer::INVALID_AUDIO_ID) return;
    AudioPlayer::stop(paintSoundId);
    paintSoundId = AudioPlayer::INVALID_AUDIO_ID;
}

void SketchLayer::update(float) {
    if (isDrawing || strokes.empty()) return;
    isDrawing = true;
    brush->clear();
    for (const auto& stroke : strokes) {
        brush->drawSegment(stroke->point, stroke->endPoint, brushRadius, kBrushColour);
        drawn.emplace_back(stroke->point, stroke->endPoint);
    }
    canvas->begin();
    canvas->renderNode(uncover.get());
    canvas->end();
    strokes.clear();
    isDrawing = false;
}

void SketchLayer::redrawCanvas() {
    if (coverGone) return;  // the new canvas is clear, as the old one was
    canvas->begin();
    for (Node* below : uncover->getChildren()) canvas->renderNode(below);
    canvas->renderNode(cover.get());
    // In pieces, so the brush's shapes stay small however long the child has rubbed.
    constexpr size_t kPiece = 256;
    for (size_t first = 0; first < drawn.size(); first += kPiece) {
        brush->clear();
        for (size_t i = first; i < std::min(drawn.size(), first + kPiece); ++i)
            brush->drawSegment(drawn[i].first, drawn[i].second, brushRadius, kBrushColour);
        canvas->renderNode(uncover.get());
    }
    canvas->end();
    brush->clear();
}
