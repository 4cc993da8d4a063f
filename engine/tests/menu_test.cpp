// Menus: which touches a menu claims, how a press follows the finger, when
// an item activates, and what picture items show in each state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "support/input_fixture.h"

using namespace engine;
using engine::testing::InputFixture;

namespace {

// Two 50 × 50 items centred at (100, 100) and (300, 100); a listener behind the menu claims everything.
class MenuTest : public InputFixture {
public:
    // The table-driven tests call this again for each case, so it must build everything anew. The
    // base fixture goes first because addNode() and scene depend on it.
    void SetUp() override {
        InputFixture::SetUp();
        // Its entries in the log show which touches the menu let through; an empty log means that
        // the menu claimed the touch and activated nothing.
        listen(addNode(nullptr, -1), "behind");
        menu = Menu::create();
        a = makeItem("A", {100, 100});
        b = makeItem("B", {300, 100});
        menu->addChild(a);
        menu->addChild(b);
        scene->addChild(menu);
        step();
    }
    // The item has no parent yet, so the caller must add it to a menu. Centred on its position, it
    // covers 25 to each side: A reaches from 75 to 125 in x and y.
    MenuItem* makeItem(const std::string& name, Vec2 at) {
        MenuItem* item = MenuItem::create([this, name](Ref*) { record("activate" + name); });
        item->setContentSize({50, 50});
        item->setPosition(at);
        return item;
    }
    void record(const std::string& s) {
        if (!log.empty()) log += ' ';
        log += s;
    }
    /// Runs a gesture: 'b' began, 'm' moved, 'e' ended, 'c' cancelled, each with a point.
    void gesture(const std::vector<std::pair<char, Vec2>>& steps, int id = 0) {
        // A gesture need not be complete. Without an 'e' or 'c' the finger stays down, and a later
        // call with the same id continues the press. Letters other than these four are skipped
        // silently.
        for (const auto& [phase, p] : steps) {
            switch (phase) {
                case 'b':
                    dispatcher().dispatchTouchBegan(id, p);
                    break;
                case 'm':
                    dispatcher().dispatchTouchMoved(id, p);
                    break;
                case 'e':
                    dispatcher().dispatchTouchEnded(id, p);
                    break;
                case 'c':
                    dispatcher().dispatchTouchCancelled(id, p);
                    break;
            }
        }
    }

    // Borrowed pointers: the scene tree holds the nodes, so these may dangle once a test has
    // removed the menu or an item.
    Menu* menu = nullptr;
    MenuItem* a = nullptr;
    MenuItem* b = nullptr;
};

// Items on their own, outside any scene.
class MenuItemSpriteTest : public InputFixture {};

// kEdgeOfA is the lower right corner of A, (100 + 25, 100 - 25), and shows that the border belongs
// to the item. kOff lies on the screen but on neither item.
const Vec2 kOnA{100, 100}, kEdgeOfA{125, 75}, kOnB{300, 100}, kOff{500, 500};

}  // namespace

TEST_F(MenuTest, PressesActivateOnlyWhenTheFingerLiftsOnThePressedItem) {
    struct Case {
        const char* name;
        std::vector<std::pair<char, Vec2>> steps;
        const char* expected;
    } cases[] = {
        {"tap", {{'b', kOnA}, {'e', kOnA}}, "activateA"},
        {"tap on the edge", {{'b', kEdgeOfA}, {'e', kEdgeOfA}}, "activateA"},
        {"lifted elsewhere", {{'b', kOnA}, {'m', kOff}, {'e', kOff}}, ""},
        {"lifted elsewhere without moves", {{'b', kOnA}, {'e', kOff}}, ""},
        {"off and back on", {{'b', kOnA}, {'m', kOff}, {'m', kOnA}, {'e', kOnA}}, "activateA"},
        {"slid onto the other item", {{'b', kOnA}, {'m', kOnB}, {'e', kOnB}}, "activateB"},
        {"cancelled", {{'b', kOnA}, {'c', kOnA}}, ""},
        {"began beside every item passes through",
         {{'b', kOff}, {'m', kOnA}, {'e', kOnA}},
         "behind.b0 behind.m0 behind.e0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a fresh menu so that no selection or open press carries over from the previous
        // case.
        SetUp();
        gesture(c.steps);
        EXPECT_EQ(take(), c.expected);
        // However the press ended, neither item may stay highlighted.
        EXPECT_FALSE(a->isSelected());
        EXPECT_FALSE(b->isSelected());
    }
}

TEST_F(MenuTest, SelectionFollowsTheFinger) {
    // The gesture is split into single steps so that the state can be checked while finger 0 is
    // still down.
    gesture({{'b', kOnA}});
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(menu->getSelectedItem(), a);
    // Leaving the item clears the selection but not the press: the menu goes on following this
    // finger and selects again when it returns.
    gesture({{'m', kOff}});
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    gesture({{'m', kOnB}});
    EXPECT_TRUE(b->isSelected());
    gesture({{'m', kOnA}});
    EXPECT_TRUE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
    // Closes the press, so the test does not end with a finger down.
    gesture({{'c', kOnA}});
}

TEST_F(MenuTest, TouchesTheMenuCannotTakePassBehindIt) {
    struct Case {
        const char* name;
        std::function<void(MenuTest&)> setup;
    } cases[] = {
        {"disabled item", [](MenuTest& f) { f.a->setEnabled(false); }},
        {"hidden item", [](MenuTest& f) { f.a->setVisible(false); }},
        {"disabled menu", [](MenuTest& f) { f.menu->setEnabled(false); }},
        {"hidden menu", [](MenuTest& f) { f.menu->setVisible(false); }},
        {"hidden parent",
         [](MenuTest& f) {
             // Removal drops the scene's reference, so this one keeps the menu alive until its new
             // parent holds it.
             RefPtr<Menu> keep(f.menu);
             f.menu->removeFromParentAndCleanup(false);
             Node* parent = f.addNode();
             parent->addChild(f.menu);
             // The menu itself stays visible here; the hidden ancestor alone must stop it from
             // claiming touches.
             parent->setVisible(false);
         }},
        {"paused menu", [](MenuTest& f) { f.menu->pause(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.setup(*this);
        gesture({{'b', kOnA}, {'e', kOnA}});
        EXPECT_EQ(take(), "behind.b0 behind.e0");
    }
}

TEST_F(MenuTest, AnItemWithoutPicturesOrCallbackStillSwallows) {
    // The popups' full-screen blockers: invisible areas that take every touch.
    auto* blocker = MenuItemImage::create();
    blocker->setAnchorPoint({0, 0});
    blocker->setContentSize({1024, 614});
    Menu* shield = Menu::create(blocker, nullptr);
    // At z-order 5 the shield is asked before the fixture's menu, so even a tap on A ends here.
    scene->addChild(shield, 5);
    gesture({{'b', kOff}, {'e', kOff}});
    gesture({{'b', kOnA}, {'e', kOnA}});
    EXPECT_EQ(take(), "");
}

TEST_F(MenuTest, FrontMostItemWinsWhereItemsOverlap) {
    // Over covers 85 to 135, A covers 75 to 125 and Under 65 to 115 in both directions, so the tap
    // at (100, 100) lies in all three.
    MenuItem* over = makeItem("Over", {110, 110});
    menu->addChild(over, 1);
    // Added last but with z-order -1, so being the latest arrival must not let it win.
    MenuItem* under = makeItem("Under", {90, 90});
    menu->addChild(under, -1);
    gesture({{'b', kOnA}, {'e', kOnA}});
    EXPECT_EQ(take(), "activateOver");
}

TEST_F(MenuTest, OnePressAtATime) {
    gesture({{'b', kOnA}}, 0);
    // While finger 0 holds the press, the menu does not claim finger 1, even though it lands on
    // item B. The whole second touch goes to the listener behind.
    gesture({{'b', kOnB}, {'e', kOnB}}, 1);
    EXPECT_EQ(take(), "behind.b1 behind.e1");
    EXPECT_TRUE(a->isSelected());
    gesture({{'e', kOnA}}, 0);
    EXPECT_EQ(take(), "activateA");
}

TEST_F(MenuTest, APressWhoseEndWasMissedDoesNotBlockTheMenu) {
    gesture({{'b', kOnA}});
    // The paused menu does not hear the lift, so it still has A as its pressed item on resuming.
    // The next touch must replace that leftover press and unselect A.
    menu->pause();
    gesture({{'e', kOnA}});
    menu->resume();
    gesture({{'b', kOnB}, {'e', kOnB}});
    EXPECT_EQ(take(), "activateB");
    EXPECT_FALSE(a->isSelected());
}

TEST_F(MenuTest, ChangesDuringAPressAreRespected) {
    struct Case {
        const char* name;
        // Runs between the began and the end of one press. The expected text is empty because the
        // touch was already claimed, so its end does not go to the listener behind either.
        std::function<void(MenuTest&)> midway;
        const char* expected;
    } cases[] = {
        {"item disabled", [](MenuTest& f) { f.a->setEnabled(false); }, ""},
        {"menu disabled", [](MenuTest& f) { f.menu->setEnabled(false); }, ""},
        {"item removed", [](MenuTest& f) { f.a->removeFromParent(); }, ""},
        {"menu removed", [](MenuTest& f) { f.menu->removeFromParent(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        gesture({{'b', kOnA}});
        c.midway(*this);
        gesture({{'e', kOnA}});
        // Only the log is checked in this loop, since after a removal a or menu may no longer
        // exist.
        EXPECT_EQ(take(), c.expected);
    }
}

TEST_F(MenuTest, ACallbackMayRemoveTheWholeMenu) {
    step();  // only the scene holds the menu now
    // The callback runs while the menu is still handling the end of the touch. Removing the menu
    // here can drop the last reference from the tree, so menu and item have to outlast the call
    // that is running.
    a->setCallback([this](Ref* sender) {
        record("close");
        static_cast<Node*>(sender)->getParent()->removeFromParent();
    });
    gesture({{'b', kOnA}, {'e', kOnA}});
    EXPECT_EQ(take(), "close");
    step();
    gesture({{'b', kOnA}, {'e', kOnA}});
    EXPECT_EQ(take(), "behind.b0 behind.e0");
}

TEST_F(MenuTest, MenuCoversTheScreenFromTheOriginAndCascadesOpacity) {
    EXPECT_EQ(menu->getPosition(), Vec2(0, 0));
    EXPECT_EQ(menu->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(menu->getContentSize(), Size(1024, 614));
    Node* picture = Node::create();
    auto* item = MenuItemSprite::create(picture, nullptr);
    menu->addChild(item);
    menu->setOpacity(100);
    item->setOpacity(128);
    // Both the menu and the item pass their opacity on: 100 * 128 / 255 gives 50 in whole numbers.
    EXPECT_EQ(picture->getDisplayedOpacity(), 100 * 128 / 255);
}

TEST_F(MenuItemSpriteTest, ShowsThePictureOfItsState) {
    struct Case {
        // The rows fix the precedence: a disabled item shows its disabled picture even when
        // pressed, and where the picture for a state is missing the normal one is shown.
        bool withSelected, withDisabled, enabled, pressed;
        const char* shown;  // "normal", "selected", "disabled"
    } cases[] = {
        {true, true, true, false, "normal"},    {true, true, true, true, "selected"},
        {true, true, false, false, "disabled"}, {true, true, false, true, "disabled"},
        {false, false, true, true, "normal"},   {false, false, false, false, "normal"},
        {true, false, false, false, "normal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.withSelected << c.withDisabled << c.enabled << c.pressed);
        Node* normal = Node::create();
        Node* selected = c.withSelected ? Node::create() : nullptr;
        Node* disabled = c.withDisabled ? Node::create() : nullptr;
        // The item has no parent, so this reference is what owns it.
        RefPtr<MenuItemSprite> item(MenuItemSprite::create(normal, selected, disabled));
        item->setEnabled(c.enabled);
        if (c.pressed) item->selected();
        Node* expected = std::string(c.shown) == "normal"     ? normal
                         : std::string(c.shown) == "selected" ? selected
                                                              : disabled;
        EXPECT_EQ(item->getShownImage(), expected);
        for (Node* n : {normal, selected, disabled}) {
            if (n) {
                // Exactly the expected picture may be visible; otherwise two states would be drawn
                // on top of each other.
                EXPECT_EQ(n->isVisible(), n == expected);
            }
        }
    }
}

TEST_F(MenuItemSpriteTest, SizeFollowsTheNormalPictureUnlessSetByHand) {
    Node* small = Node::create();
    small->setContentSize({40, 30});
    Node* big = Node::create();
    big->setContentSize({80, 60});
    RefPtr<MenuItemSprite> item(MenuItemSprite::create(small, nullptr));
    EXPECT_EQ(item->getContentSize(), Size(40, 30));
    EXPECT_EQ(small->getParent(), item.get());
    EXPECT_EQ(small->getAnchorPoint(), Vec2(0, 0));
    // Replacing the picture detaches the old one and takes over the size of the new one, 80 × 60.
    item->setNormalImage(big);
    EXPECT_EQ(item->getContentSize(), Size(80, 60));
    EXPECT_EQ(small->getParent(), nullptr);

    RefPtr<MenuItemImage> none(MenuItemImage::create(nullptr, nullptr));
    EXPECT_STREQ(none->getTypeName(), "MenuItemImage");
    // A size set by hand sticks: the 10 × 10 picture added afterwards must not shrink the item.
    none->setContentSize({512, 307});
    Node* later = Node::create();
    later->setContentSize({10, 10});
    none->setNormalImage(later);
    EXPECT_EQ(none->getContentSize(), Size(512, 307));
}
