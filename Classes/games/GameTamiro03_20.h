#pragma once
// The squeeze game: four stickers on a candy land, then the child squeezes
// the jelly friend Wubo, who swells under the finger and shrinks more than he
// swelled when let go, until he turns into a second and then a third form
// and leaves; then a drawing of him coloured by rubbing. Each stage fades
// away over the next one. No opening picture; two ending narrations.

#include "Classes/games/ActivityGame.h"

namespace engine {
class SkeletonAnimation;
class Touch;
class Event;
}  // namespace engine

class GameTamiro03_20 : public ActivityGame {
public:
    enum Stage { kStickers = 0, kSqueeze = 1, kColouring = 2 };
    /// callBack types of the squeeze, after the shared ones.
    enum SqueezeStep { kSqueezeEnded = 10, kSecondForm = 11, kThirdForm = 12 };
    /// How far from the friend's position a press still reaches him (and anywhere on his body).
    static constexpr float kReach = 200;
    /// Tag of the stage-1 background picture in its content layer, and of the first form.
    static constexpr int kSqueezeBgTag = 0;
    static constexpr int kFirstFormTag = 0;
    static constexpr int kLaterFormTag = 1;

    static engine::Scene* createScene();
    static GameTamiro03_20* create();
    bool init() override;
    const char* getTypeName() const override { return "GameTamiro03_20"; }

    /// The sheet and the three point lists.
    void addInfo();
    void gameBegin() override;
    void makeBg() override;
    void startStage() override;
    /// The shared types, and the squeeze steps.
    void callBack(engine::Node* node, int type) override;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    /// Whether a press at this location (world space) reaches the friend: near its position or on its body.
    bool onFriend(const engine::Vec2& location) const;
    /// A lifted finger and a cancelled touch end a press alike.
    void onTouchEnded(engine::Touch* touch, engine::Event* event);

    bool getIsPlayEnable() const { return isPlayEnable; }
    bool getIsPressing() const { return isPressing; }
    int getStretchSoundId() const { return stretchSoundId; }
    /// The friend of the squeeze in his current form; null outside stage 1.
    engine::SkeletonAnimation* getFriend() const { return friendSkeleton; }

protected:
    void makeStickers();
    void makeSqueeze();
    void makeColouring();
    /// A form of the friend (skeleton files name.json / name.atlas) in its place, bobbing; it becomes
    /// friendSkeleton. The old form, if any, leaves.
    engine::SkeletonAnimation* changeForm(const char* name, int tag, engine::Node* parent);
    /// The friend let go: sparkle, sounds, the shrink and the bubble.
    void release();
    void showBubble(float scale);
    void secondForm();
    void thirdForm();
    /// The stage-1 background picture, or null once stage 1 is gone.
    engine::Node* squeezeBackground() const;

    bool isPlayEnable = false;
    bool isPressing = false;
    int stretchSoundId = -1;
    engine::SkeletonAnimation* friendSkeleton = nullptr;
    PointList iconPoints;
    PointList markPoints;
    PointList sketchTargets;
};
