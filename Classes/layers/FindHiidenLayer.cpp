/*
 * Lets the child find objects in a picture by touching them, with the wanted objects shown in a
 * bar along the bottom. Object i and circle i belong together by index, and an object's tag
 * records whether it has been found. A touch above the bar goes through findAt, then either find,
 * which marks both the place and the object in the bar, or the miss mark. The last find calls
 * complete, which stops play, fades the bar and ends the game after a pause.
 */
#include "Classes/layers/FindHiidenLayer.h"

#include <algorithm>

#include "Classes/layers/FindMarks.h"
#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/Touch.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {
constexpr int kUnfound = 0;
constexpr int kFound = -1;
constexpr int kZMissMark = 1;
constexpr float kBarFadeDelay = 1.0f;
constexpr float kBarFade = 1.0f;
}  // namespace

FindHiidenLayer* FindHiidenLayer::create(Sprite* bg, const Color4B& barColor,
                                         const std::vector<Sprite*>& objects, const PointList& circles) {
    return createWithInfo<FindHiidenLayer>(bg, barColor, objects, circles);
}

bool FindHiidenLayer::initWithInfo(Sprite* bg, const Color4B& barColor,
                                   const std::vector<Sprite*>& objectList, const PointList& circleList) {
    if (!GameFormatLayer::init()) return false;
    if (!bg) {
        log("FindHiidenLayer: no picture to search");
        return false;
    }
    addTouchListener()->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };

    formatType = kHidden;
    setScreenBling();

    circles = copyCircles(circleList);
    for (Sprite* object : objectList) {
        // A picture that could not be made keeps its place, so every circle stays paired with its object.
        if (!object) log("FindHiidenLayer: object %d has no picture", int(objects.size()));
        objects.emplace_back(Sprite::orEmpty(object));
    }
    // Counts the objects, not the pairs, so finishing needs a circle for each object.
    objectCount = int(objects.size());
    if (circles.size() != objects.size())
        log("FindHiidenLayer: %d objects but %d circles; only pairs can be found", objectCount,
            int(circles.size()));

    bg->setAnchorPoint(Vec2{0, 0});
    addChild(bg);
    bar = LayerColor::create(barColor, visibleSize.width, kBarHeight);
    bg->addChild(bar, 0);
    layOutBar();

    findmarks::loadSheet();
    missMark = findmarks::addMissMark(this, kZMissMark);
    return true;
}

void FindHiidenLayer::layOutBar() {
    float widths = 0;
    for (const auto& object : objects) {
        object->setAnchorPoint(Vec2{0, 0.5f});
        object->setTag(kUnfound);
        bar->addChild(object.get());
        widths += object->getContentSize().width;
    }
    // One more gap than objects leaves equal space at both ends: four objects 100 wide in 1024
    // give (1024 - 400) / 5 = 124.8. With no objects the divisor is still 1.
    const float gap = (visibleSize.width - widths) / float(objectCount + 1);
    float left = gap;
    for (const auto& object : objects) {
        object->setPosition(left, kBarHeight / 2);
        left += object->getContentSize().width + gap;
    }
}

bool FindHiidenLayer::onTouchBegan(Touch* touch, Event*) {
    if (touch->getId() != 0 || !isPlayEnable) return false;
    const Vec2 p = convertToNodeSpace(touch->getLocation());
    // A touch on the bar is claimed but counts neither as a find nor as a miss.
    if (p.y <= kBarHeight) return true;
    const int index = findAt(p);
    if (index >= 0)
        find(index);
    else
        findmarks::showMiss(missMark, p);
    return true;
}

int FindHiidenLayer::findAt(const Vec2& p) const {
    const size_t pairs = std::min(objects.size(), circles.size());
    // Found objects are skipped, so touching the same place again is a miss; where open circles
    // overlap, the lower index wins.
    for (size_t i = 0; i < pairs; ++i)
        if (objects[i]->getTag() == kUnfound && circles[i]->circle.contains(p)) return int(i);
    return -1;
}

void FindHiidenLayer::find(int index) {
    const HitCircle& circle = circles[size_t(index)]->circle;
    const Vec2 centre{circle.x, circle.y};
    Sprite* object = objects[size_t(index)].get();
    findmarks::addFindBurst(this, centre);
    object->setTag(kFound);
    findmarks::hideMiss(missMark);
    findmarks::addFoundRing(this, centre);
    // The ring on the object's picture: the picture's middle, from the bar into this layer.
    const Vec2 inBar{object->getPositionX() + object->getContentSize().width / 2, object->getPositionY()};
    // The rings are children of this layer, so the point goes from the bar through world space.
    // Only the ring over the bar is kept, to fade with it; the one in the picture stays.
    if (Sprite* ring = findmarks::addFoundRing(this, convertToNodeSpace(bar->convertToWorldSpace(inBar))))
        foundMarks.emplace_back(ring);

    if (++count == objectCount) complete();
}

void FindHiidenLayer::complete() {
    isPlayEnable = false;
    // Builds a new sequence for each call, since an action can run on only one node at a time.
    const auto fadeAway = [] {
        return Sequence::create(DelayTime::create(kBarFadeDelay), FadeOut::create(kBarFade));
    };
    bar->runAction(fadeAway());
    for (const auto& mark : foundMarks) mark->runAction(fadeAway());
    for (const auto& object : objects) object->runAction(fadeAway());
    // Runs on the layer itself, so the end does not depend on the fading nodes.
    runAction(Sequence::create(DelayTime::create(kEndPause), CallFunc::create([this] { endGame1(); })));
}
