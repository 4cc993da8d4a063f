#pragma once
// The hidden-object activity: a picture over the whole screen and, along its
// bottom, a coloured bar 120 points high showing the objects to find. A touch
// inside the hit circle of an object not yet found finds it (a burst, a ring
// on the object and another on its picture in the bar); a touch anywhere else
// above the bar flashes the miss cross with a sound. The last find turns play
// off, fades the bar away and, 2 s after it, runs the common end sequence.

#include <vector>

#include "Classes/layers/GameFormatLayer.h"
#include "Classes/layers/PointNode.h"
#include "engine/base/RefPtr.h"

namespace engine {
class Event;
class LayerColor;
class Sprite;
class Touch;
}  // namespace engine

class FindHiidenLayer : public GameFormatLayer {
public:
    /// Height of the bar; touches at or below it are ignored.
    static constexpr float kBarHeight = 120;
    /// Pause between the last find and endGame1.
    static constexpr float kEndPause = 2.0f;

    /// A layer over bg (anchored at its lower left corner) with a bar of barColor showing objects side by
    /// side; circles[i] (its circle field, copied) is the hit area of objects[i] in layer coordinates. Not
    /// playable until setPlayEnable. Null when it cannot be initialised.
    static FindHiidenLayer* create(engine::Sprite* bg, const engine::Color4B& barColor,
                                   const std::vector<engine::Sprite*>& objects, const PointList& circles);
    bool initWithInfo(engine::Sprite* bg, const engine::Color4B& barColor,
                      const std::vector<engine::Sprite*>& objects, const PointList& circles);
    const char* getTypeName() const override { return "FindHiidenLayer"; }

    /// Touch begins: claims touches of the first finger while playable; a find, a miss, or (on the bar)
    /// nothing.
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);

    int getObjectCount() const { return objectCount; }
    engine::LayerColor* getBar() const { return bar; }
    const std::vector<engine::RefPtr<engine::Sprite>>& getObjects() const { return objects; }
    const PointList& getCircles() const { return circles; }
    const std::vector<engine::RefPtr<engine::Sprite>>& getFoundMarks() const { return foundMarks; }
    engine::Sprite* getMissMark() const { return missMark; }

    FindHiidenLayer() = default;

private:
    /// Spreads the pictures evenly along the bar, their left edges g apart, all on its middle line.
    void layOutBar();
    /// The first unfound object whose circle holds p, or -1.
    int findAt(const engine::Vec2& p) const;
    void find(int index);
    void complete();

    int objectCount = 0;
    engine::LayerColor* bar = nullptr;
    std::vector<engine::RefPtr<engine::Sprite>> objects;  // tag 0 unfound, -1 found
    PointList circles;
    std::vector<engine::RefPtr<engine::Sprite>> foundMarks;
    engine::Sprite* missMark = nullptr;
};
