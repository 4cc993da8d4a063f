/*
 * Moves a game through its stages, each in a content layer of its own. A stage's report enters at
 * finishStage, which raises isChangingStage so that later reports fall away until callBack with
 * kStartStage lowers it again. In between, stage is advanced, the next activity is built into its
 * layer through makeBg, and action sequences time the rest. Since startStage is reached from that
 * callBack alone, a first stage built straight from gameBegin has to narrate and enable its play
 * in makeBg.
 */
#include "Classes/games/ActivityGame.h"

#include <cstdio>
#include <cstdlib>

#include "Classes/layers/FindHiidenLayer.h"
#include "Classes/layers/GameFormatLayer.h"
#include "Classes/layers/SketchLayer.h"
#include "Classes/layers/StickerLayer.h"
#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/platform/WallClock.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

constexpr float kFadeWait = 2.0f;  // before the finished stage fades, and again after its fade starts
constexpr float kFadeTime = 2.0f;
constexpr float kSlideWait = 1.0f;  // between the report and the slide
constexpr float kSlideTime = 1.0f;
constexpr float kEndingWait = 1.0f;  // between the last report and the ending

}  // namespace

Scene* ActivityGame::sceneWith(ActivityGame* game, const char* name) {
    if (!game) {
        log("%s: the game could not be created", name);
        return nullptr;
    }
    Scene* scene = Scene::create();
    scene->addChild(game);
    return scene;
}

bool ActivityGame::initWithFolder(const std::string& folder) {
    stage = 0;
    gamePath = folder;
    if (!GameScene::init()) return false;
    std::srand(unsigned(wallClockSeconds()));
    return true;
}

void ActivityGame::endGame() {
    initEndingScene(picture("ed.jpg"), nullptr, "");
}

// --- stages ------------------------------------------------------------------------------------

void ActivityGame::makeContentLayers(int count, Transition how) {
    stage = 0;
    isChangingStage = false;
    transition = how;
    for (auto& layer : contentLayers)
        if (layer) layer->removeFromParent();
    contentLayers.clear();
    for (int i = 0; i < count; ++i) {
        Layer* layer = Layer::create();
        contentLayers.emplace_back(layer);
        if (how == kFade) {
            // With two stages the z-orders are 2 and 1, so stage 0 covers stage 1.
            addChild(layer, count - i);  // the stage in play lies over the ones to come
        } else {
            layer->setPositionX(visibleSize.width);  // waiting off-screen to the right
            addChild(layer);
        }
    }
    if (how == kSlide && count > 0) contentLayers[0]->setPositionX(0);
}

// The parent test makes a layer that has been taken off the game count as gone even while the
// reference here still holds it.
Layer* ActivityGame::contentLayer(int i) const {
    if (i < 0 || size_t(i) >= contentLayers.size()) return nullptr;
    Layer* layer = contentLayers[size_t(i)].get();
    return layer && layer->getParent() ? layer : nullptr;
}

void ActivityGame::removeContentLayer(int i) {
    Layer* layer = contentLayer(i);
    if (!layer) return;
    // Kept to the end of the frame: this may run inside one of the layer's own actions.
    layer->retain();
    layer->autorelease();
    // Emptied, not erased: the indices of the other stages must hold, and finishStage finds the
    // last stage by the vector's size. From here on contentLayer(i) gives null, so a second
    // removal does nothing.
    contentLayers[size_t(i)] = nullptr;
    layer->removeFromParent();
}

GameFormatLayer* ActivityGame::activityLayer() const {
    Layer* content = contentLayer(stage);
    return content ? dynamic_cast<GameFormatLayer*>(content->getChildByTag(kActivityTag)) : nullptr;
}

void ActivityGame::addActivityLayer(GameFormatLayer* layer) {
    Layer* content = contentLayer(stage);
    if (!layer || !content) {
        log("%s: stage %d has no activity", getTypeName(), stage);
        return;
    }
    layer->delegate = this;
    layer->setTag(kActivityTag);
    content->addChild(layer);
}

void ActivityGame::enableActivity(bool narrate) {
    if (GameFormatLayer* layer = activityLayer()) layer->setPlayEnable(true, narrate);
}

void ActivityGame::buildStage() {
    traceStage("game.stage");
    makeBg();
}

void ActivityGame::traceStage(const char* what) const {
    traceGame(what, stage);
}

// --- from one stage to the next ---------------------------------------------------------------

void ActivityGame::endFormat(GameFormatLayer* layer) {
    traceStage("game.endFormat");
    finishStage(layer);
}

void ActivityGame::finishStage(Node* finished) {
    // One change at a time, and one ending: a second report before the next stage starts is not a new one.
    if (isChangingStage) return;
    isChangingStage = true;
    // With two content layers, stage 0 tests 1 >= 2 and moves on, while stage 1 tests 2 >= 2 and
    // ends the game. The flag stays up in that case, as no kStartStage follows.
    if (stage + 1 >= getStageCount()) {
        endAfterLastStage();
    } else if (transition == kFade) {
        callBack(finished, kChangeStage);
    } else {
        slideToNext(finished);
    }
}

// A type that is neither of the two is ignored, so a game can pass on what it does not handle
// itself. For a fade kChangeStage arrives at once from finishStage, for a slide only after
// slideToNext has built the next stage and waited.
void ActivityGame::callBack(Node* node, int type) {
    if (type == kChangeStage) {
        if (transition == kFade)
            fadeToNext(node);
        else
            slide(node);
    } else if (type == kStartStage) {
        // Lowered before startStage, so that a stage reporting done from within it is heard.
        isChangingStage = false;
        traceStage("game.stage.start");
        startStage();
    }
}

void ActivityGame::fadeToNext(Node*) {
    Layer* old = contentLayer(stage);
    if (old) {
        // fadeAll is called at 2 s and the second wait runs alongside its 2 s fade, so kStartStage
        // comes 4 s after the report. The old layer is removed last, right after the new stage has
        // started. Its index is captured by value because stage has already moved on when these
        // actions run.
        old->runAction(Sequence::create(
            DelayTime::create(kFadeWait), CallFunc::create([this, old] { fadeAll(old, true, kFadeTime); }),
            DelayTime::create(kFadeWait), CallFunc::create([this, old] { callBack(old, kStartStage); }),
            CallFunc::create([this, i = stage] { removeContentLayer(i); })));
    }
    ++stage;
    buildStage();  // beneath the fading stage
}

void ActivityGame::slideToNext(Node* finished) {
    // Advanced before buildStage, since makeBg picks what to build by stage; the old layer is
    // stage - 1 from here on.
    ++stage;
    buildStage();  // off-screen, still untouchable
    Node* holder = finished ? finished : contentLayer(stage - 1);
    if (!holder) return;
    holder->runAction(Sequence::create(DelayTime::create(kSlideWait),
                                       CallFunc::create([this, holder] { callBack(holder, kChangeStage); })));
}

void ActivityGame::slide(Node* finished) {
    if (auto* layer = dynamic_cast<GameFormatLayer*>(finished)) {
        layer->pauseBling();
        layer->runAction(Sequence::create(DelayTime::create(kSlideTime), RemoveSelf::create()));
    }
    // MoveBy is relative, so one vector serves both layers: at a width of 1024 the old one goes
    // from 0 to -1024 and the next from 1024 to 0. Each layer runs its own sequence, so the start
    // of the new stage does not depend on the old layer still being there.
    const Vec2 away{-visibleSize.width, 0};
    if (Layer* old = contentLayer(stage - 1))
        old->runAction(Sequence::create(MoveBy::create(kSlideTime, away),
                                        CallFunc::create([this, i = stage - 1] { removeContentLayer(i); })));
    if (Layer* next = contentLayer(stage)) {
        next->runAction(Sequence::create(MoveBy::create(kSlideTime, away),
                                         CallFunc::create([this, next] { callBack(next, kStartStage); })));
    }
}

void ActivityGame::endAfterLastStage() {
    Layer* last = contentLayer(stage);
    if (!last) {
        endGame();
        return;
    }
    // endGame runs while the last content layer is still in place, and the action after it removes
    // the layer. With no such layer there is nothing to carry the wait, so the ending above starts
    // at once.
    last->runAction(Sequence::create(DelayTime::create(kEndingWait), CallFunc::create([this] { endGame(); }),
                                     CallFunc::create([this, i = stage] { removeContentLayer(i); })));
}

// --- sounds and pictures ------------------------------------------------------------------------

void ActivityGame::narrate(std::initializer_list<std::string> files) {
    playEffects(files.begin(), int(files.size()));
}

void ActivityGame::narrateDelayed(std::initializer_list<std::string> files, float seconds) {
    playEffectsDelayed(files.begin(), int(files.size()), seconds);
}

// fmt needs exactly one conversion that takes an int, such as %d or %c. Names longer than 63
// characters are cut to fit the buffer.
std::string ActivityGame::nameOf(const char* fmt, int value) {
    char name[64];
    std::snprintf(name, sizeof name, fmt, value);
    return name;
}

std::vector<Sprite*> ActivityGame::frames(const char* fmt, const std::vector<int>& values) {
    std::vector<Sprite*> out;
    out.reserve(values.size());
    for (int value : values) out.push_back(frame(nameOf(fmt, value)));
    return out;
}

// The three vectors run in parallel: entry i of each belongs to values[i], so a caller can pick
// out a sticker by its place in values.
ActivityGame::StickerFrames ActivityGame::stickerFrames(const char* iconFmt, const char* stickerFmt,
                                                        const char* markFmt, const std::vector<int>& values) {
    StickerFrames out;
    for (int value : values) {
        out.icons.push_back(frame(nameOf(iconFmt, value)));
        out.stickers.push_back(frame(nameOf(stickerFmt, value)));
        out.marks.push_back(frame(nameOf(markFmt, value)));
    }
    return out;
}

StickerLayer* ActivityGame::addLetterStickers(const Color4B& barColor, const std::vector<int>& letters,
                                              const PointList& iconPoints, const PointList& markPoints) {
    const StickerFrames f =
        stickerFrames("sticker_%c_3.png", "sticker_%c_2.png", "sticker_%c_1.png", letters);
    return addActivity(StickerLayer::create(picture("sticker_bg.jpg"), barColor, f.icons, f.stickers, f.marks,
                                            iconPoints, markPoints));
}

SketchLayer* ActivityGame::addSketch(const layout::Colouring& table, const PointList& targets, int goal) {
    return addActivity(SketchLayer::create(picture("sketch_bg.jpg"), frame("sketch_a_2.png"),
                                           frame("sketch_a_1.png"), fromTop(table.centre), targets, goal));
}

void ActivityGame::addHiddenObjects(const Color4B& barColor, const PointList& hitCircles) {
    const std::vector<Sprite*> objects = frames("hidden_a_%d.png", {1, 2, 3, 4, 5, 6});
    addActivity(FindHiidenLayer::create(picture("hidden_bg.jpg"), barColor, objects, hitCircles));
}

PointList ActivityGame::pointsFromTop(std::initializer_list<Vec2> points) const {
    PointList list;
    list.reserve(points.size());
    // Layer y grows upwards: in a layer 768 high, a point 100 from the top is stored at y 668.
    for (const Vec2& p : points)
        list.emplace_back(PointNode::createWithPoint({p.x, visibleSize.height - p.y}));
    return list;
}

PointList ActivityGame::pointsFromTop(std::span<const layout::Point> points) const {
    PointList list;
    list.reserve(points.size());
    for (const layout::Point& p : points) list.emplace_back(PointNode::createWithPoint(fromTop(p)));
    return list;
}

PointList ActivityGame::circles(std::initializer_list<HitCircle> list) {
    PointList out;
    out.reserve(list.size());
    for (const HitCircle& c : list) out.emplace_back(PointNode::createWithCircle(c.x, c.y, c.z));
    return out;
}
