#pragma once
// Spot the difference against the clock. Two versions of a picture lie side
// by side, each half a screen wide; a touch on a difference in either half
// marks both places. An attempt lasts 120 s: a timer bar along the bottom
// shrinks while the hero runs towards a bomb, which pulses faster with a
// warning 10 s before the end. If time runs out the bomb explodes, the
// screen goes black and a new attempt starts with nothing found; attempts
// are not limited. Finding every difference in time stops the clock and
// runs the common end sequence 1 s later. Play is started by
// startFindWrong(), not by setPlayEnable.

#include <vector>

#include "Classes/layers/GameFormatLayer.h"
#include "Classes/layers/PointNode.h"
#include "engine/base/RefPtr.h"

namespace engine {
class Event;
class Label;
class ProgressTimer;
class Sprite;
class Touch;
}  // namespace engine

class FindWrongLayer : public GameFormatLayer {
public:
    /// Touches below this height (the timer strip) are ignored.
    static constexpr float kStripHeight = 120;
    /// Length of an attempt, and when its warning comes.
    static constexpr float kAttemptTime = 120;
    static constexpr float kWarningTime = 110;
    /// Pause between the last find and endGame1.
    static constexpr float kEndPause = 1.0f;

    /// Timed events of an attempt, for callBack.
    enum TimedEvent { kWarning = 0, kTimeUp = 1, kBombVoice = 2, kReplay = 3 };

    /// A layer showing leftPicture at (0, 0) and rightPicture at (visible width / 2, 0), both anchored at
    /// their lower left corners; circles (their circle fields, copied) are the differences on the left
    /// picture. Not playable until startFindWrong. Null when it cannot be initialised.
    static FindWrongLayer* create(engine::Sprite* leftPicture, engine::Sprite* rightPicture,
                                  const PointList& circles);
    bool initWithInfo(engine::Sprite* leftPicture, engine::Sprite* rightPicture, const PointList& circles);
    const char* getTypeName() const override { return "FindWrongLayer"; }

    /// Starts an attempt from nothing found with the clock full, and turns play on.
    void startFindWrong();
    /// The black screen after a lost attempt: 3 s, then it shows and fades out over 1 s into a new attempt.
    void restartWrong();
    /// One timed event of an attempt (see TimedEvent).
    void callBack(int type);

    /// Touch begins: claims touches of the first finger while playable; a find, a miss, or (on the strip)
    /// nothing.
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);

    /// Differences of this activity.
    int getDifferenceCount() const { return int(circles.size()); }
    const PointList& getCircles() const { return circles; }
    const std::vector<engine::RefPtr<engine::Sprite>>& getFoundMarks() const { return foundMarks; }
    engine::Label* getCountLabel() const { return countLabel; }
    engine::Sprite* getMissMark() const { return missMark; }
    engine::Sprite* getRunner() const { return runner; }
    engine::Sprite* getBomb() const { return bomb; }
    engine::ProgressTimer* getTimerBar() const { return timerBar; }

    FindWrongLayer() = default;

private:
    /// The overlay frame with the timer, runner, bomb and counter below it.
    void buildOverlay();
    /// The first unfound difference whose circle, on either picture, holds p, or -1.
    int findAt(const engine::Vec2& p) const;
    void find(int index);
    /// Stops the clock, the runner and the bomb, and cancels the countdown's pending events.
    void stopClock();
    void showCount();

    PointList circles;  // node tag 0 unfound, -1 found
    std::vector<engine::RefPtr<engine::Sprite>> foundMarks;
    engine::Label* countLabel = nullptr;
    engine::Sprite* missMark = nullptr;
    engine::Sprite* runner = nullptr;
    engine::Sprite* bomb = nullptr;
    engine::ProgressTimer* timerBar = nullptr;
    int warningSoundId = -1;  // the ticking of the last 10 s while it may still play
};
