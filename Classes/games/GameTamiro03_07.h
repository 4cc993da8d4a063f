#pragma once
// The fifth game of the menu, the zoo outing: a jigsaw, a drawing to colour,
// six hidden animals and four stickers, one after another, sliding in from
// the right. No narration of its own: each activity speaks its instruction
// as it starts.

#include "Classes/games/ActivityGame.h"

class GameTamiro03_07 : public ActivityGame {
public:
    enum Stage { kJigsaw = 0, kColouring = 1, kHidden = 2, kStickers = 3, kStages = 4 };
    /// callBack type that starts the first activity, 2 s after it is built.
    static constexpr int kStartFirst = 2;

    static engine::Scene* createScene();
    static GameTamiro03_07* create();
    bool init() override;
    const char* getTypeName() const override { return "GameTamiro03_07"; }

    /// The sheet and the point lists.
    void addInfo();
    void gameBegin() override;
    void makeBg() override;
    void startStage() override;
    /// The shared types, and kStartFirst.
    void callBack(engine::Node* node, int type) override;

protected:
    PointList sketchTargets;
    PointList hiddenCircles;
    PointList iconPoints;
    PointList markPoints;
};
