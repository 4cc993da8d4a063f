// The main menu: scrolling, icon taps, characters, the back key and the exit question.
#include <gtest/gtest.h>

#include "Classes/core/Util.h"
#include "Classes/effects/ToastBox.h"
#include "Classes/menu/GameLauncher.h"
#include "Classes/menu/MainScene.h"
#include "engine/platform/Process.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/spine/SkeletonAnimation.h"
#include "engine/spine/TrackEntry.h"
#include "engine/ui/MenuItemSprite.h"
#include "tests/support/dialog_support.h"
#include "tests/support/rpc_fixture.h"

using engine::Vec2;

namespace {

/// The menu after its start-up check against the dev server, with the first start's promotion closed.
class Menu : public RpcTest {
protected:
    void SetUp() override {
        RpcTest::SetUp();
        startServer();
        openMenu();
    }
    /// A new menu in place of whatever runs, its start-up check done and the promotion closed.
    void openMenu() {
        run.start(MainScene::createScene());
        menu = dynamic_cast<MainScene*>(
            engine::Director::getInstance()->getRunningScene()->getChildren().front());
        ASSERT_NE(menu, nullptr);
        ASSERT_GT(menu->getBackground()->getContentSize().width, 1024) << "the menu picture must scroll";
        ASSERT_TRUE(stepUntil([this] { return !menu->getChildByTag(MainScene::kLoadingTag); }));
        settle();
        run.advance(0.6);
        menu->removeChildByTag(MainScene::kPromotionTag);
    }
    /// Screen point of an icon's centre.
    Vec2 icon(int i) const {
        const engine::Rect box = menu->getGameIcons()[i]->getBoundingBox();
        return menu->getBackground()->convertToWorldSpace({box.getMidX(), box.getMidY()});
    }
    bool gameStarted() const { return !menu->getIsTouchEnabled(); }
    float backgroundX() const { return menu->getBackground()->getPositionX(); }

    MainScene* menu = nullptr;
};

// Each slot's factory makes the game the slot names, so the icon a child taps starts that game.
TEST_F(Menu, EverySlotStartsTheGameItNames) {
    for (size_t i = 0; i < gameSlots().size(); ++i) {
        SCOPED_TRACE(gameSlots()[i].name);
        EXPECT_EQ(gameSlotIndex(gameSlots()[i].name), int(i));
        engine::RefPtr<engine::Scene> scene = createGameScene(int(i));
        ASSERT_NE(scene.get(), nullptr);
        ASSERT_FALSE(scene->getChildren().empty());
        EXPECT_STREQ(scene->getChildren().front()->getTypeName(), gameSlots()[i].name);
    }
    EXPECT_EQ(createGameScene(int(gameSlots().size())), nullptr);
    EXPECT_EQ(createGameScene(-1), nullptr);
    EXPECT_EQ(gameSlotIndex("GameTamiro03_99"), -1);
}

TEST_F(Menu, LayoutAndMusic) {
    // One icon a game, in the registry's order, where it says (the picture's top is the screen's).
    ASSERT_EQ(menu->getGameIcons().size(), gameSlots().size());
    ASSERT_EQ(gameSlots().size(), 7u);
    const Vec2 expected[7] = {{472, 366}, {748, 366}, {1020, 366}, {1297, 366},
                              {591, 189}, {863, 189}, {1139, 189}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(menu->getGameIcons()[i]->getPosition(), expected[i]) << i;
        EXPECT_EQ(menu->getGameIcons()[i]->getTag(), i);
        EXPECT_EQ(menu->getGameIcons()[i]->getResourceName(), gameSlots()[i].icon) << i;
    }
    ASSERT_EQ(menu->getCharacters().size(), 2u);
    EXPECT_EQ(menu->getCharacters()[1]->getPosition(), (Vec2{1645, 215}));
    EXPECT_EQ(traced("music.play").size(), 1u);
    EXPECT_NE(traced("music.play")[0].find("sound/back.mp3"), std::string::npos);
}

TEST_F(Menu, TapOnAnIconStartsItsGameThroughAThreeSecondFade) {
    run.tap(icon(3));
    EXPECT_TRUE(gameStarted());
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"sound/ui_base_4.mp3"});
    run.step(1);
    EXPECT_EQ(screen(), "TransitionFade");
    run.advance(2.9);
    EXPECT_EQ(screen(), "TransitionFade");
    run.advance(0.2);
    EXPECT_NE(screen(), "MainScene");
    EXPECT_NE(screen(), "TransitionFade");
}

TEST_F(Menu, MovesDecideBetweenTapAndDrag) {
    const struct {
        const char* what;
        Vec2 offset;
        bool starts;
    } cases[] = {
        {"ten points sideways keeps the icon", {10, 0}, true},
        {"a vertical swipe of any length keeps it", {0, 200}, true},
        {"eleven points sideways becomes a drag", {-11, 0}, false},
    };
    for (const auto& c : cases) {
        openMenu();  // each case on a menu of its own
        const Vec2 p = icon(1);
        run.touchDown(0, p);
        run.touchMove(0, p + c.offset);
        run.touchUp(0, p + c.offset);
        EXPECT_EQ(gameStarted(), c.starts) << c.what;
    }
}

TEST_F(Menu, DragScrollsButNeverPastAnEdge) {
    const float minX = 1024 - menu->getBackground()->getContentSize().width;
    // To the right from the left edge: every step would show space beyond it.
    run.drag({500, 300}, {900, 300}, 20);
    EXPECT_EQ(backgroundX(), 0);
    EXPECT_FALSE(gameStarted());
    // Far to the left: it stops short of the right edge, on the last accepted step.
    run.drag({900, 300}, {-3000, 300}, 40);
    EXPECT_LT(backgroundX(), 0);
    EXPECT_GT(backgroundX(), minX);
    const float stopped = backgroundX();
    run.drag({900, 300}, {100, 300}, 8);
    EXPECT_EQ(backgroundX(), stopped);
    // A drag that started on an icon never starts it.
    run.drag(icon(2), icon(2) + Vec2{60, 0}, 6);
    EXPECT_FALSE(gameStarted());
}

TEST_F(Menu, CharactersCatchTapsAndRestartTheirSmile) {
    const Vec2 hero = menu->getBackground()->convertToWorldSpace(menu->getCharacters()[0]->getPosition());
    run.tap(hero + Vec2{100, 100});  // within 150 points
    EXPECT_FALSE(gameStarted());
    EXPECT_EQ(menu->getSelectedIcon(), -1);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"sound/character/tamiro_smile.mp3"});
    const int first = menu->getCharacterSoundId();
    run.tap(hero);
    EXPECT_EQ(soundsPlayed().size(), 2u);
    const auto stops = traced("sound.stop");
    ASSERT_FALSE(stops.empty());
    EXPECT_NE(stops.back().find("\"id\":" + std::to_string(first)), std::string::npos);
    engine::SkeletonAnimation* character = menu->getCharacters()[0].get();
    ASSERT_NE(character->getCurrent(1), nullptr);
    EXPECT_EQ(character->getCurrent(0), nullptr);
    // The reaction ends by itself and the idle loop comes back on track 0.
    run.advance(10);
    EXPECT_EQ(character->getCurrent(1), nullptr);
    ASSERT_NE(character->getCurrent(0), nullptr);
    EXPECT_TRUE(character->getCurrent(0)->getLoop());
}

TEST_F(Menu, WithSoundOffCharactersStillReactSilently) {
    Util::getInstance()->isBackSound = false;
    const Vec2 tumbo = menu->getBackground()->convertToWorldSpace(menu->getCharacters()[1]->getPosition());
    run.drag({900, 300}, {-3000, 300}, 40);  // bring the second character on screen
    const Vec2 now = menu->getBackground()->convertToWorldSpace(menu->getCharacters()[1]->getPosition());
    ASSERT_NE(now, tumbo);
    run.tap(now);
    EXPECT_TRUE(soundsPlayed().empty());
    EXPECT_EQ(menu->getCharacterSoundId(), -1);
    EXPECT_FALSE(gameStarted());
}

TEST_F(Menu, ASecondFingerDoesNothing) {
    run.touchDown(0, {10, 10});  // the first finger rests on empty space
    const Vec2 p = icon(0);
    run.touchDown(1, p);
    run.touchMove(1, p + Vec2{-300, 0});
    run.touchUp(1, p + Vec2{-300, 0});
    EXPECT_FALSE(gameStarted());
    EXPECT_EQ(backgroundX(), 0);
    run.touchUp(0, {10, 10});
}

TEST_F(Menu, BackKeyClosesPopupsInOrder) {
    for (int tag : {105, 100, 103, 102}) {
        engine::Node* popup = engine::Node::create();
        menu->addChild(popup, 180, tag);
    }
    for (int expected : {103, 100, 102, 105}) {
        ASSERT_NE(menu->getChildByTag(expected), nullptr);
        run.backKey();
        EXPECT_EQ(menu->getChildByTag(expected), nullptr) << expected;
    }
    // Nothing of those open: the back key asks whether to leave, and asks only once.
    run.backKey();
    auto* question = dynamic_cast<ToastBox*>(menu->getChildByTag(105));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getLocalZOrder(), 100);
    EXPECT_EQ(dialogtest::texts(question),
              (std::vector<std::string>{"앱을 종료할까요?", "아니요", "아니요", "종료", "종료"}));
    run.backKey();
    EXPECT_EQ(menu->getChildByTag(105), nullptr);
    EXPECT_EQ(screen(), "MainScene");
}

TEST_F(Menu, ExitQuestionAnswers) {
    std::vector<int> exits;
    engine::setExitHandler([&](int status) { exits.push_back(status); });
    const struct {
        int button;
        std::vector<int> exits;
    } answers[] = {{0, {}}, {1, {0}}};  // "아니요" only closes; "종료" ends the process with status 0
    for (const auto& a : answers) {
        run.backKey();
        auto* question = dynamic_cast<ToastBox*>(menu->getChildByTag(105));
        ASSERT_NE(question, nullptr);
        run.advance(0.4);  // the box has opened
        run.tap(dialogtest::middleOnScreen(question->getButton(a.button)));
        EXPECT_EQ(menu->getChildByTag(105), nullptr) << a.button;
        EXPECT_EQ(exits, a.exits) << a.button;
        EXPECT_FALSE(gameStarted()) << "the tap reached nothing below the box";
    }
    EXPECT_EQ(traced("exit").size(), 1u);
    engine::setExitHandler(nullptr);
}

}  // namespace
