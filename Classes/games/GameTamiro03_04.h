#pragma once
// The second game of the menu, the birthday party: after an opening picture
// with a two-part narration, six stickers on the party room (a friend says
// thanks for one of them and dances once all are placed), then a nine-piece
// jigsaw. The stages slide in from the right.

#include "Classes/games/ActivityGame.h"

namespace engine {
class Sprite;
}

class GameTamiro03_04 : public ActivityGame {
public:
    enum Stage { kStickers = 0, kJigsaw = 1 };
    /// Tag of the sticker the friend says thanks for.
    static constexpr int kThanksTag = 100;

    static engine::Scene* createScene();
    static GameTamiro03_04* create();
    bool init() override;
    const char* getTypeName() const override { return "GameTamiro03_04"; }

    /// The sheet, the point lists and the friend's dance.
    void addInfo();
    void gameBegin() override;
    void makeBg() override;
    void startStage() override;
    void endGame() override;
    /// The thanks sticker placed: the friend's thanks; all placed: the friend dances.
    void actionFormat(engine::Node* node) override;

protected:
    void makeStickers();
    void makeJigsaw();

    engine::Sprite* friendSprite = nullptr;  // in the sticker scene; null once it is gone
    PointList iconPoints;
    PointList markPoints;
};
