#pragma once
// The sixth game of the menu and the longest, the forest adventure: a
// jigsaw, a drawing to colour, four stickers, spotting differences against
// the clock and six hidden objects, sliding in from the right one after
// another. Before each activity the game's own narration plays, then the
// shared instruction for that kind of activity.

#include "Classes/games/ActivityGame.h"

class GameTamiro03_11 : public ActivityGame {
public:
    enum Stage { kJigsaw = 0, kColouring = 1, kStickers = 2, kDifferences = 3, kHidden = 4, kStages = 5 };

    static engine::Scene* createScene();
    static GameTamiro03_11* create();
    bool init() override;
    const char* getTypeName() const override { return "GameTamiro03_11"; }

    /// The sheet and the point lists.
    void addInfo();
    void gameBegin() override;
    void makeBg() override;
    void startStage() override;

    /// The instruction file under "sound/narr/" of a stage's activity ("" for no such stage).
    static const char* activityName(int stage);

protected:
    PointList differenceCircles;
    PointList sketchTargets;
    PointList iconPoints;
    PointList markPoints;
    PointList hiddenCircles;
};
