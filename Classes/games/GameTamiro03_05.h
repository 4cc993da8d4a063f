#pragma once
// The hide-and-seek game: the friend Tumbo peeks out of one of four hiding
// places for a moment and the child catches him by touching him, three
// times, while the hero Tamiro cheers or cries; then hidden objects, then a
// drawing coloured by rubbing. Each stage slides in from the right. No
// opening picture.

#include "Classes/games/ActivityGame.h"

namespace engine {
class FiniteTimeAction;
class SkeletonAnimation;
class Touch;
class Event;
}  // namespace engine

class GameTamiro03_05 : public ActivityGame {
public:
    enum Stage { kHideAndSeek = 0, kHiddenObjects = 1, kColouring = 2 };
    /// callBack types of the hide-and-seek, after the shared ones.
    enum HideAndSeekStep { kCatchable = 11, kEscape = 12, kNextPeek = 13, kInFront = 15 };
    /// Catches that end the hide-and-seek.
    static constexpr int kCatchesToWin = 3;
    /// The hero's tracks: his loops, and his crying after an escape (whose end is kNextPeek).
    static constexpr int kLoopTrack = 100;
    static constexpr int kCryTrack = kNextPeek;

    /// One hiding place: where the friend hides, where he peeks out, how he leans there.
    struct HidingPlace {
        engine::Vec2 hidden;
        engine::Vec2 peek;
        float rotation;
    };
    /// The four hiding places (points given from the top edge are turned into scene points).
    HidingPlace hidingPlace(int index) const;
    static constexpr int kHidingPlaces = 4;

    static engine::Scene* createScene();
    static GameTamiro03_05* create();
    bool init() override;
    const char* getTypeName() const override { return "GameTamiro03_05"; }

    /// The sheet and the two point lists.
    void addInfo();
    void gameBegin() override;
    void makeBg() override;
    void startStage() override;
    /// One peek of the friend out of a hiding place chosen at random.
    void tumboAppear();
    void setPlayEnable(bool enable) { isPlayEnable = enable; }
    /// The shared types, and the hide-and-seek steps.
    void callBack(engine::Node* node, int type) override;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);

    bool getIsPlayEnable() const { return isPlayEnable; }
    bool getIsCatchable() const { return isCatchable; }
    int getCatchCount() const { return catchCount; }
    engine::SkeletonAnimation* getHero() const { return hero; }
    engine::Sprite* getFriend() const { return friendSprite; }
    const PointList& getHiddenCircles() const { return hiddenCircles; }
    const PointList& getSketchTargets() const { return sketchTargets; }

protected:
    void makeHideAndSeek();
    void makeHiddenObjects();
    void makeColouring();
    void catchFriend();
    /// The friend's shiver when caught: four shuffled one-point steps and back, three times.
    engine::FiniteTimeAction* wobble() const;
    /// After the third catch: the cheer, the friend's flight to the hero and the slide to stage 1.
    void winHideAndSeek();
    /// Seconds the friend takes between the hidden point and the peek point of place index.
    float peekTime(int index) const;

    bool isPlayEnable = false;
    bool isCatchable = false;
    int catchCount = 0;
    engine::SkeletonAnimation* hero = nullptr;  // in stage 0; null once it is gone
    engine::Sprite* friendSprite = nullptr;     // in stage 0; null once it is gone
    PointList hiddenCircles;
    PointList sketchTargets;
};
