/*
 * Draws the feedback for a search touch as child sprites of the parent it is given. The miss cross
 * is a single sprite, made by addMissMark and then replayed by showMiss or put away by hideMiss,
 * while each find adds a new ring and burst. The frames are looked up by name, so loadSheet has to
 * run before the functions that create sprites.
 */
#include "Classes/layers/FindMarks.h"

#include "Classes/effects/BlingBling.h"
#include "Classes/layers/GameFormatLayer.h"
#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace findmarks {

namespace {
constexpr const char* kSheet = "item_etc.plist";
constexpr const char* kFoundFrame = "o.png";
constexpr const char* kMissFrame = "x.png";
constexpr const char* kMissSound = "sound/game_base_6.mp3";
constexpr float kFade = 0.5f;
constexpr int kZBurst = 10;
constexpr int kZRing = 2;
}  // namespace

void loadSheet() {
    SpriteFrameCache::getInstance().addSpriteFramesWithFile(kSheet);
}

Sprite* addMissMark(Node* parent, int z) {
    Sprite* mark = Sprite::createWithSpriteFrameName(kMissFrame);
    if (!mark) return nullptr;
    mark->setVisible(false);
    parent->addChild(mark, z);
    return mark;
}

void showMiss(Sprite* missMark, const Vec2& p) {
    GameFormatLayer::playEffect(kMissSound);
    if (!missMark) return;
    // A flash still running would go on to its Hide: after a second miss 1 s into the first, the
    // cross would vanish 0.5 s into its new flash.
    missMark->stopAllActions();
    missMark->setVisible(true);
    missMark->setPosition(p);
    missMark->setOpacity(0);
    missMark->runAction(Sequence::create(FadeIn::create(kFade), DelayTime::create(kFade),
                                         FadeOut::create(kFade), Hide::create()));
}

void hideMiss(Sprite* missMark) {
    if (!missMark) return;
    missMark->stopAllActions();
    missMark->setVisible(false);
}

void addFindBurst(Node* parent, const Vec2& p) {
    BlingBling::addBurst(parent, p, kZBurst);
}

Sprite* addFoundRing(Node* parent, const Vec2& p) {
    Sprite* ring = Sprite::createWithSpriteFrameName(kFoundFrame);
    if (!ring) return nullptr;
    ring->setPosition(p);
    ring->setOpacity(0);
    parent->addChild(ring, kZRing);
    ring->runAction(FadeIn::create(kFade));
    return ring;
}

}  // namespace findmarks
