#pragma once
// Colouring by rubbing. A cover drawing lies over the picture it hides;
// wherever the finger rubs, a round brush wipes the cover away and the
// picture shows through. The screen's look lives in an off-screen canvas the
// size of the screen above the background and the picture: the three are
// drawn into it once, in their order, and every brush stroke draws the
// background and the picture into it again through the brush's shape, so the
// canvas alone shows what the child sees (and nothing below it need be drawn
// while it does). Touch
// handlers only queue strokes and count the hidden targets the brush passes
// over; the per-frame step draws the queued strokes in one canvas pass. When
// goal targets are reached the rest of the cover vanishes and, 1 s later,
// the common end sequence runs. The canvas lives on the GPU: when the GL
// context is lost the layer draws the background, the picture, the cover and
// every stroke so far again into the new one, so what was rubbed stays
// rubbed.

#include <utility>
#include <vector>

#include "Classes/layers/GameFormatLayer.h"
#include "Classes/layers/PointNode.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"

namespace engine {
class ClippingNode;
class DrawNode;
class Event;
class RenderTexture;
class Sprite;
class Touch;
}  // namespace engine

class SketchLayer : public GameFormatLayer {
public:
    /// Radius of the brush, and how near a target must come to it to count.
    static constexpr float kBrushRadius = 27.0f;
    /// Pause between completion and endGame1.
    static constexpr float kEndPause = 1.0f;

    /// A layer over bg (anchored at its lower left corner) showing picture centred at position under cover
    /// (copied once into the canvas, centred at position); points (their point fields, copied) are the
    /// targets in layer coordinates, goal of which complete the activity. Not playable until
    /// setPlayEnable. Null when it cannot be initialised.
    static SketchLayer* create(engine::Sprite* bg, engine::Sprite* picture, engine::Sprite* cover,
                               const engine::Vec2& position, const PointList& points, int goal);
    bool initWithInfo(engine::Sprite* bg, engine::Sprite* picture, engine::Sprite* cover,
                      const engine::Vec2& position, const PointList& points, int goal);
    const char* getTypeName() const override { return "SketchLayer"; }

    /// Touch begins: claims the first finger while playable; a tap already paints.
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    /// Touch moves: inside touchRect, queues a stroke from the last accepted point and counts the targets
    /// under it.
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    /// Touch ends, or is taken away by the host: the rub is over and its paint sound stops.
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    /// The per-frame step: draws every queued stroke into the canvas in one pass.
    void update(float dt) override;

    bool isTouchingNow() const { return isTouching; }
    int getGoalCount() const { return goalCount; }
    int getPaintSoundId() const { return paintSoundId; }
    const engine::Rect& getTouchRect() const { return touchRect; }
    engine::RenderTexture* getCanvas() const { return canvas; }
    const PointList& getStrokes() const { return strokes; }
    const PointList& getTargets() const { return targets; }

    SketchLayer() = default;
    ~SketchLayer() override;

private:
    /// Counts, in list order, the targets within the brush's reach of the piece from a to b.
    void countTargetsAlong(const engine::Vec2& a, const engine::Vec2& b);
    void complete();
    void stopPaintSound();
    /// The canvas drawn again from the cover and the strokes so far (a new GL context).
    void redrawCanvas();

    engine::Vec2 lastPoint;
    bool isTouching = false;
    bool isDrawing = false;
    int goalCount = 0;
    int paintSoundId = -1;
    float brushRadius = kBrushRadius;
    engine::Rect touchRect;
    engine::RenderTexture* canvas = nullptr;
    PointList strokes;                       // point = start, endPoint = end
    PointList targets;                       // not yet reached
    engine::RefPtr<engine::DrawNode> brush;  // reused every frame, so drawing allocates nothing
    engine::RefPtr<engine::Sprite> cover;    // what the canvas started with
    std::vector<std::pair<engine::Vec2, engine::Vec2>> drawn;  // every stroke drawn into the canvas
    bool coverGone = false;                  // completed: the canvas was cleared
    // What a stroke uncovers, drawn into the canvas through the brush: the background and the picture as
    // they lie under the canvas.
    engine::RefPtr<engine::ClippingNode> uncover;
};
