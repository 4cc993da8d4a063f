/*
 * Runs a drag game over parallel lists, in which index i ties together an icon in the bar, its
 * sticker, its mark and their points. touchBegan swaps an icon for its sticker and stores the
 * index in selectIndex, touchMoved drags it, and touchEnded hands it to place or sendBack. Both
 * clear selectIndex and run an animation that reports to callBack, which restarts the pulses and
 * checks for completion. The icon's tag records whether it is placed, and count how many are.
 */
#include "Classes/layers/StickerLayer.h"

#include "Classes/effects/BlingBling.h"
#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/input/EventListenerTouchOneByOne.h"

using namespace engine;

namespace {

constexpr const char* kClickSound = "sound/snd_click.mp3";

// Action tags: the icons' attention pulses, which a pick stops, and an icon's flight home, which it does not.
constexpr int kPulseTag = 1;
constexpr int kFlightTag = 2;

constexpr int kZIcon = 0, kZFlyingIcon = 3;
constexpr int kZMark = 0;
constexpr int kZSticker = 1, kZPlacedSticker = 0;
constexpr int kZSparkle = 10;

constexpr float kHintScale = 1.1f, kHintStep = 0.2f;
constexpr float kDropScale = 0.9f, kDropTime = 0.5f;
constexpr float kFlightTime = 0.1f;
constexpr float kBarWait = 1, kBarFade = 1;

/// The pulse an icon starts with: after 3 s (0.1 s later per place in the list), up to 1.2 and back in
/// 0.2 s each; 5.4 s a cycle.
FiniteTimeAction* firstPulse(int place) {
    // The closing delay gives back what the opening one added: icon 3 waits 3.3 s before and 1.7 s
    // after its pulse, so the icons keep their 0.1 s spacing from cycle to cycle.
    return Sequence::create(DelayTime::create(3 + 0.1f * place), ScaleTo::create(0.2f, 1.2f),
                            ScaleTo::create(0.2f, 1.0f), DelayTime::create(2 - 0.1f * place));
}

/// The quicker pulse after every drop: a 0.05 s blink up to 1.2 and back, same cycle length.
FiniteTimeAction* laterPulse(int place) {
    return Sequence::create(DelayTime::create(3 + 0.1f * place), ScaleTo::create(0.05f, 1.2f),
                            DelayTime::create(0.05f), ScaleTo::create(0.05f, 1.0f),
                            DelayTime::create(2 - 0.1f * place));
}

void runPulse(Node* icon, FiniteTimeAction* cycle) {
    Action* pulse = RepeatForever::create(cycle);
    // The tag sits on the endless outer action because that is the one the icon runs, and so the
    // one a search by tag finds.
    pulse->setTag(kPulseTag);
    icon->runAction(pulse);
}

}  // namespace

StickerLayer* StickerLayer::create(Sprite* bg, const Color4B& barColor, const Sprites& icons,
                                   const Sprites& stickers, const Sprites& marks, const PointList& iconPoints,
                                   const PointList& markPoints) {
    return createWithInfo<StickerLayer>(bg, barColor, icons, stickers, marks, iconPoints, markPoints);
}

bool StickerLayer::initWithInfo(Sprite* bg, const Color4B& barColor, const Sprites& iconList,
                                const Sprites& stickerList, const Sprites& markList,
                                const PointList& iconHomes, const PointList& markPlaces) {
    if (!GameFormatLayer::init()) return false;
    const size_t n = iconList.size();
    if (!bg || stickerList.size() != n || markList.size() != n || iconHomes.size() != n ||
        markPlaces.size() != n) {
        log("StickerLayer: the background or the lists do not match (%zu icons, %zu stickers, %zu marks, %zu "
            "homes, %zu places)",
            n, stickerList.size(), markList.size(), iconHomes.size(), markPlaces.size());
        return false;
    }
    // Every entry is checked before any is stored or added, so the rest of the class can use index
    // i in each list without null tests.
    for (size_t i = 0; i < n; ++i)
        if (!iconList[i] || !stickerList[i] || !markList[i] || !iconHomes[i] || !markPlaces[i]) {
            log("StickerLayer: sticker %zu lacks its icon, sticker, mark or points", i);
            return false;
        }

    EventListenerTouchOneByOne* touches = addTouchListener();
    touches->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    touches->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    touches->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t, false); };
    touches->onTouchCancelled = [this](Touch* t, Event*) { touchEnded(t, true); };

    formatType = kSticker;
    setScreenBling();
    isHint = false;
    selectIndex = -1;

    iconPoints = copyPoints(iconHomes);
    markPoints = copyPoints(markPlaces);
    icons.assign(iconList.begin(), iconList.end());
    stickers.assign(stickerList.begin(), stickerList.end());
    marks.assign(markList.begin(), markList.end());

    // With bg's corner on the layer's origin and no scale on bg, both share one coordinate system.
    // Touch points from toLayer can then be compared directly with the icons and marks, which are
    // children of bg.
    bg->setAnchorPoint(Vec2{0, 0});
    bg->setPosition(0, 0);
    addChild(bg);
    bar = LayerColor::create(barColor, visibleSize.width, kBarHeight);
    bar->setPosition(0, 0);
    bg->addChild(bar.get());

    for (size_t i = 0; i < n; ++i) {
        Sprite* icon = icons[i].get();
        icon->setPosition(iconPoints[i]->point);
        icon->setTag(kUnplaced);
        bg->addChild(icon, kZIcon);
        runPulse(icon, firstPulse(int(i)));
    }
    for (size_t i = 0; i < n; ++i) {
        marks[i]->setPosition(markPoints[i]->point);
        bg->addChild(marks[i].get(), kZMark);
    }
    for (const auto& sticker : stickers) {
        // Stickers wait hidden and without a position; touchBegan sets one before showing them.
        sticker->setVisible(false);
        bg->addChild(sticker.get(), kZSticker);
    }
    return true;
}

Vec2 StickerLayer::toLayer(Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

bool StickerLayer::isPulsing(size_t i) const {
    return icons[i]->getActionByTag(kPulseTag) != nullptr;
}

bool StickerLayer::touchBegan(Touch* touch) {
    if (touch->getId() != 0 || !isPlayEnable) return false;
    const Vec2 p = toLayer(touch);
    // A drag whose end never came (the finger's end or cancel was lost) goes back before anything else.
    if (selectIndex != -1) sendBack(selectIndex, stickers[size_t(selectIndex)]->getPosition());
    // The touch is still claimed, but selectIndex stays -1, so its moves and its end do nothing.
    if (p.y > kBarHeight) return true;

    // The lowest index wins where icons overlap. The tag test is needed because a placed icon is
    // merely hidden and still has a bounding box.
    int picked = -1;
    for (size_t i = 0; i < icons.size() && picked < 0; ++i)
        if (icons[i]->getTag() != kPlaced && icons[i]->getBoundingBox().containsPoint(p)) picked = int(i);
    if (picked < 0) return true;

    playEffect(kClickSound);
    // Only the pulses stop: an icon still flying home from the last drop must land, or it would be left
    // above the bar where no pick reaches it.
    for (const auto& icon : icons) {
        icon->stopAllActionsByTag(kPulseTag);
        // A pulse stopped halfway would otherwise leave its icon enlarged.
        icon->setScale(1.0f);
    }
    Sprite* icon = icons[size_t(picked)].get();
    icon->stopAllActions();  // its own flight, if any: the drag takes over from it
    icon->setVisible(false);
    Sprite* sticker = stickers[size_t(picked)].get();
    sticker->setPosition(p);
    sticker->setVisible(true);
    selectIndex = picked;
    TraceEvent("sticker.pick").integer("index", picked).emit();
    return true;
}

void StickerLayer::touchMoved(Touch* touch) {
    if (touch->getId() != 0 || !isPlayEnable || selectIndex == -1) return;
    const Vec2 p = toLayer(touch);
    Sprite* sticker = stickers[size_t(selectIndex)].get();
    sticker->setPosition(p);
    const bool near = marks[size_t(selectIndex)]->getPosition().distance(p) <= kPlaceDistance;
    // isHint remembers that the sticker is already pulsing, so the endless action starts once on
    // entering the mark's range, not again with each move inside it.
    if (near && !isHint) {
        sticker->runAction(RepeatForever::create(
            Sequence::create(ScaleTo::create(kHintStep, kHintScale), ScaleTo::create(kHintStep, 1.0f))));
        isHint = true;
    } else if (!near && isHint) {
        isHint = false;
        sticker->stopAllActions();
    }
}

void StickerLayer::touchEnded(Touch* touch, bool cancelled) {
    // There is no test of isPlayEnable here: a drag under way when play is switched off still
    // ends, and its icon does not stay hidden.
    if (selectIndex == -1) return;
    const int i = selectIndex;
    const Vec2 p = toLayer(touch);
    Sprite* sticker = stickers[size_t(i)].get();
    // The hint has to stop before place starts the drop, since both animate the sticker's scale.
    sticker->stopAllActions();
    sticker->setScale(1.0f);
    isHint = false;
    // A cancelled touch is no drop: the sticker goes home even when the finger was on its mark.
    if (!cancelled && marks[size_t(i)]->getPosition().distance(p) <= kPlaceDistance)
        place(i);
    else
        sendBack(i, p);
}

void StickerLayer::place(int i) {
    Sprite* icon = icons[size_t(i)].get();
    Sprite* sticker = stickers[size_t(i)].get();
    Sprite* mark = marks[size_t(i)].get();
    // From here on touchBegan cannot pick this icon and restartPulses passes it over; it has been
    // invisible since the pick.
    icon->setTag(kPlaced);
    sticker->setOpacity(0);
    sticker->setScale(kDropScale);
    // A placed sticker sinks below those still to be placed, so a later drag passes over it.
    sticker->setLocalZOrder(kZPlacedSticker);
    sticker->setPosition(mark->getPosition());
    // The bounce shapes the fade and the growth from 0.9 to 1 together; only after those 0.5 s
    // does the landing report to callBack.
    sticker->runAction(Sequence::create(
        EaseBounceOut::create(Spawn::create(FadeIn::create(kDropTime), ScaleTo::create(kDropTime, 1.0f))),
        CallFuncN::create([this](Node* n) { callBack(n, 2); })));
    mark->runAction(FadeOut::create(0));

    BlingBling::addBurst(this, mark->getPosition(), kZSparkle);
    selectIndex = -1;
    TraceEvent("sticker.place").integer("index", i).emit();
    // The delegate is called before count rises, so count does not yet include this sticker at
    // that moment.
    if (isActionCallBack && delegate) delegate->actionFormat(sticker);
    // Counted at the drop, not at the landing. With six stickers, the fifth dropped at 0 s and the
    // sixth at 0.3 s, the fifth's landing at 0.5 s already finds six and completes the game.
    ++count;
}

void StickerLayer::sendBack(int i, const Vec2& p) {
    Sprite* icon = icons[size_t(i)].get();
    stickers[size_t(i)]->setVisible(false);
    // Lifts the icon above the other icons and the stickers for the flight; callBack with 1 puts
    // it back on arrival.
    icon->setLocalZOrder(kZFlyingIcon);
    icon->setVisible(true);
    icon->setPosition(p);
    // The pulses restart as the flight sets out, yet do not disturb it: their first scaling comes
    // at least 3 s later, while the flight takes 0.1 s. The completion check in the same call
    // finds nothing to do, because this icon is still unplaced.
    Action* flight =
        Sequence::create(CallFuncN::create([this](Node* n) { callBack(n, 2); }),
                         Spawn::create(ScaleTo::create(kFlightTime, 1.0f),
                                       MoveTo::create(kFlightTime, iconPoints[size_t(i)]->point)),
                         CallFuncN::create([this](Node* n) { callBack(n, 1); }));
    // A tag of its own keeps the flight alive when its first step calls restartPulses, which stops
    // actions by the pulse tag.
    flight->setTag(kFlightTag);
    icon->runAction(flight);
    selectIndex = -1;
    TraceEvent("sticker.return").integer("index", i).emit();
}

// Type 1 comes from an icon that has reached home, type 2 from a sticker that has landed or an
// icon setting out.
void StickerLayer::callBack(Node* node, int type) {
    if (type == 1) {
        if (node) node->setLocalZOrder(kZIcon);
    } else if (type == 2) {
        restartPulses();
        checkCompletion();
    }
}

void StickerLayer::restartPulses() {
    // Places are handed out among the unplaced icons only, so the stagger closes up: with icons 0
    // and 2 of four placed, icons 1 and 3 wait 3.0 s and 3.1 s.
    int place = 0;
    for (const auto& icon : icons) {
        if (icon->getTag() == kPlaced) continue;
        // A restart replaces the running pulse, so drops that end close together do not stack pulses.
        icon->stopAllActionsByTag(kPulseTag);
        runPulse(icon.get(), laterPulse(place++));
    }
}

void StickerLayer::checkCompletion() {
    if (isComplete || count != int(icons.size())) return;
    // Two last stickers landing close together both end their drop here; the first one completes.
    isComplete = true;
    // No new drag can begin while the bar waits 1 s and fades for 1 s, after which endGame1 runs.
    isPlayEnable = false;
    bar->runAction(Sequence::create(DelayTime::create(kBarWait), FadeOut::create(kBarFade),
                                    CallFunc::create([this] { endGame1(); })));
    if (isActionCallBack && delegate) {
        // A bare node whose tag is the whole message, sent through the same delegate call that
        // place uses for each sticker.
        Node* allPlaced = Node::create();
        allPlaced->setTag(kAllPlacedTag);
        delegate->actionFormat(allPlaced);
    }
}
