#pragma once
// The frame of a game made of stages in a row: a stage counter, one content
// layer per stage, the change from one stage to the next and, after the last
// one, the ending. A game says what each stage builds (makeBg), how a stage
// starts once it is in view (startStage) and, where its ending is not just
// its "ed.jpg", what ends it all (endGame); the rest is here.
//
// Two ways from one stage to the next:
// - kFade: every content layer lies on screen, earlier stages above later
//   ones. The finished stage waits 2 s, fades out over 2 s while the next one
//   is already built beneath it, waits 2 s more and leaves; then the next one
//   starts.
// - kSlide: later content layers wait off-screen to the right. The next
//   stage is built there at once; 1 s later the old layer and the new one
//   slide left by one screen width in 1 s, the old one leaves and the new one
//   starts.
// After the last stage its content layer waits 1 s, starts the ending and
// leaves.
//
// An activity stage hands its layer to addActivity (tag 0, this game as its
// delegate), which reports through endFormat. A stage with touch play of its
// own puts its nodes into contentLayer(stage) and calls finishStage when it
// is done.

#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "Classes/game/GameScene.h"
#include "Classes/games/LayoutTables.h"
#include "Classes/layers/GameFormatLayerDelegate.h"
#include "Classes/layers/PointNode.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/scene/Scene.h"

namespace engine {
class Sprite;
}  // namespace engine
class SketchLayer;
class StickerLayer;

class ActivityGame : public GameScene, public GameFormatLayerDelegate {
public:
    enum Transition { kFade, kSlide };
    /// callBack types every stage game shares; a game's own types come after them.
    enum CallBackType { kChangeStage = 0, kStartStage = 1 };
    /// Tag of a stage's activity layer in its content layer.
    static constexpr int kActivityTag = 0;

    /// Builds the activity of the current stage into its content layer.
    virtual void makeBg() = 0;
    /// Called when the current stage is in view: its narration, its play enabled.
    virtual void startStage() = 0;
    /// The ending, after the last stage: by default the picture "ed.jpg" of the game's folder, with nothing
    /// of the opening kept.
    virtual void endGame();

    /// The delegate report of an activity layer: on to the next stage, or the ending after the last.
    void endFormat(GameFormatLayer* layer) override;
    /// kChangeStage: the next step of the change away from node's stage; kStartStage: startStage().
    virtual void callBack(engine::Node* node, int type);

    /// The current stage's content layer is done (finished is what the stage showed; it may be the
    /// content layer itself): the change to the next stage, or the ending after the last. Further reports
    /// before the next stage has started are ignored.
    void finishStage(engine::Node* finished);

    int getStage() const { return stage; }
    int getStageCount() const { return int(contentLayers.size()); }
    /// Content layer of stage i, or null (out of range, or already gone).
    engine::Layer* contentLayer(int i) const;
    /// The activity layer of the current stage (the child with kActivityTag of its content layer), or null.
    GameFormatLayer* activityLayer() const;

protected:
    /// Wraps a new game in a new scene; null with a log line naming the game when it could not be made.
    static engine::Scene* sceneWith(ActivityGame* game, const char* name);
    /// GameScene::init for a game whose files lie under folder ("game_Tamiro03_07/"), at stage 0, with the
    /// random numbers seeded from the calendar clock (a pinned clock repeats a play exactly).
    bool initWithFolder(const std::string& folder);

    /// Resets the stage to 0 and makes count content layers laid out for transition.
    void makeContentLayers(int count, Transition transition);
    /// Makes this game layer's delegate, tags it kActivityTag and adds it to the current content layer.
    /// Returns layer (null stays null, with a log line).
    template <class L>
    L* addActivity(L* layer) {
        addActivityLayer(layer);
        return layer;
    }
    void addActivityLayer(GameFormatLayer* layer);
    /// setPlayEnable on the current stage's activity layer, if it has one.
    void enableActivity(bool narrate);
    /// Plays the files one after another through the narration list.
    void narrate(std::initializer_list<std::string> files);
    void narrateDelayed(std::initializer_list<std::string> files, float seconds);

    // --- building stages ------------------------------------------------------------------
    /// The name fmt makes of one value ("sticker_%c_2.png" with 'b' gives "sticker_b_2.png").
    static std::string nameOf(const char* fmt, int value);
    /// Frames of the names fmt makes of each value in turn ("hidden_a_%d.png" with {1, 2} gives the frames
    /// hidden_a_1.png and hidden_a_2.png).
    static std::vector<engine::Sprite*> frames(const char* fmt, const std::vector<int>& values);
    /// What a sticker activity is made of: per sticker in bar order, its icon in the bar, the sticker and
    /// the mark of its place.
    struct StickerFrames {
        std::vector<engine::Sprite*> icons, stickers, marks;
    };
    /// The frames of each value's sticker, named by iconFmt, stickerFmt and markFmt of the value.
    static StickerFrames stickerFrames(const char* iconFmt, const char* stickerFmt, const char* markFmt,
                                       const std::vector<int>& values);

    // The stages several games make alike, from the same file names of their folders; each is added as the
    // stage's activity (null when it could not be made).
    /// The stickers of letters in bar order over "sticker_bg.jpg": icon "sticker_<letter>_3.png", sticker
    /// "_2", mark "_1".
    StickerLayer* addLetterStickers(const engine::Color4B& barColor, const std::vector<int>& letters,
                                    const PointList& iconPoints, const PointList& markPoints);
    /// The colouring over "sketch_bg.jpg": the picture "sketch_a_2.png" under the cover "sketch_a_1.png",
    /// centred where the game's layout table puts it.
    SketchLayer* addSketch(const layout::Colouring& table, const PointList& targets, int goal);
    /// The hidden objects "hidden_a_1.png" to "hidden_a_6.png" in a bar of barColor over "hidden_bg.jpg",
    /// found in hitCircles.
    void addHiddenObjects(const engine::Color4B& barColor, const PointList& hitCircles);

    /// Points given as (x, distance from the top edge).
    PointList pointsFromTop(std::initializer_list<engine::Vec2> points) const;
    /// The same for a layout table's points.
    PointList pointsFromTop(std::span<const layout::Point> points) const;
    /// A layout table's point in layer coordinates.
    engine::Vec2 fromTop(const layout::Point& p) const { return {p.x, visibleSize.height - p.fromTop}; }
    /// A layout table's RGBA colour.
    static engine::Color4B colour(const unsigned char (&rgba)[4]) { return {rgba[0], rgba[1], rgba[2], rgba[3]}; }
    /// Circles given as (x, y, radius) in layer coordinates, stored as they stand.
    static PointList circles(std::initializer_list<HitCircle> list);

    /// Removes the content layer of stage i with everything in it.
    void removeContentLayer(int i);
    /// Builds the current stage (makeBg), noted in the trace.
    void buildStage();

    int stage = 0;
    /// One per stage; null once its stage is over.
    std::vector<engine::RefPtr<engine::Layer>> contentLayers;
    Transition transition = kSlide;
    /// Set from a stage's report until the next stage starts (for good after the last one).
    bool isChangingStage = false;

private:
    void fadeToNext(engine::Node* finished);
    void slideToNext(engine::Node* finished);
    void slide(engine::Node* finished);
    void endAfterLastStage();
    void traceStage(const char* what) const;
};
