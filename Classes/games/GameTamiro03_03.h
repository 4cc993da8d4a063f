#pragma once
// The first game of the menu: six stickers on a picture while two friends
// cheer at every sticker put in place, then a drawing coloured by rubbing.
// The sticker scene fades away over the drawing. No opening picture.

#include "Classes/games/ActivityGame.h"

namespace engine {
class SkeletonAnimation;
}

class GameTamiro03_03 : public ActivityGame {
public:
    enum Stage { kStickers = 0, kColouring = 1 };
    /// callBack types of the friends: the end of their reaction on its track.
    static constexpr int kLeftReactionTrack = 2;
    static constexpr int kRightReactionTrack = 3;
    /// The track of the short rest pose after a reaction.
    static constexpr int kRestTrack = 1000;

    static engine::Scene* createScene();
    static GameTamiro03_03* create();
    bool init() override;
    const char* getTypeName() const override { return "GameTamiro03_03"; }

    /// The sheet and the point lists.
    void addInfo();
    void gameBegin() override;
    void makeBg() override;
    void startStage() override;
    /// A sticker placed: both friends cheer (not for the all-placed report).
    void actionFormat(engine::Node* node) override;
    /// The shared types, and kLeftReactionTrack / kRightReactionTrack: that friend back to rest.
    void callBack(engine::Node* node, int type) override;

protected:
    void makeStickers();
    void makeColouring();
    /// A friend of the sticker scene, whose finished reactions hand back to callBack.
    engine::SkeletonAnimation* makeFriend(const char* name, const engine::Vec2& position);
    void react(engine::SkeletonAnimation* character, int track);
    void rest(engine::SkeletonAnimation* character);

    engine::SkeletonAnimation* leftCharacter = nullptr;  // in the sticker scene; null once it is gone
    engine::SkeletonAnimation* rightCharacter = nullptr;
    PointList iconPoints;
    PointList markPoints;
    PointList sketchTargets;
};
