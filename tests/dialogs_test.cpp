// The modal boxes on the virtual clock: the message box's layout rules, the
// notices' and the settings panel's texts in both languages, the promotion
// popup's rotation and caption, what each button reports, and the shared
// backdrop that lets no touch through.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include <unistd.h>

#include "Classes/core/Util.h"
#include "Classes/effects/ToastBox.h"
#include "Classes/popups/AdAppPopup.h"
#include "Classes/popups/CommonPopup.h"
#include "Classes/popups/OptionPopup.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/store/UserDefault.h"
#include "engine/ui/MenuItemSprite.h"
#include "tests/support/app_fixture.h"
#include "tests/support/dialog_support.h"

using namespace engine;
using dialogtest::find;
using dialogtest::middleOnScreen;
using dialogtest::texts;

namespace {

// Runs each dialog over a layer that counts the touches reaching it, so a test can tell both what
// a dialog reports and whether it let a touch through. The writable folder is private to the
// process and the test.
class Dialogs : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        scene = Scene::create();
        // The layer writes through this pointer into the fixture's own counter, so the count stays
        // readable after dialogs come and go.
        scene->addChild(dialogtest::createTouchCounter(&touchesBelow));
        run.start(scene);
        dataDir = std::filesystem::temp_directory_path() /
                  ("dialogs_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/");
        std::filesystem::create_directories(dataDir);
        FileUtils::getInstance().setWritablePath(dataDir.string());
    }
    void TearDown() override {
        // The app is torn down first, while its writable folder still exists; then the path is
        // reset, and the folder is deleted last.
        AppTest::TearDown();
        FileUtils::getInstance().setWritablePath("");
        std::filesystem::remove_all(dataDir);
    }
    /// Shows a dialog over the counting layer (the layer holds it).
    template <class T>
    T* show(const RefPtr<T>& dialog) {
        // The scene becomes the owner, so the returned raw pointer is good only while the dialog
        // stays open. A test that lets a button close the dialog and then looks at it must hold a
        // RefPtr of its own.
        scene->addChild(dialog, 180);
        run.step();
        return dialog.get();
    }
    // A dialog that closes leaves the scene and loses it as parent. The dialog must still be alive
    // when this is asked.
    bool open(Node* dialog) const { return dialog->getParent() == scene; }
    /// A promotion popup built and never shown, released when its holder goes.
    using UnshownPromotion = RefPtr<AdAppPopup>;
    static UnshownPromotion buildPromotion() {
        return makeRef<AdAppPopup>();
    }
    // Takes a number and not a bool because values other than 0 and 1 are tested too: the notices
    // read 2 as English.
    void setKorean(int value) { UserDefault::getInstance()->setIntegerForKey("is_korean", value); }
    /// A promotion list of n entries whose pictures exist in the writable folder.
    void givePromotions(int n, int pictureWidth = 720, int pictureHeight = 480) {
        // Replaces the whole list, so calls do not add up. With n = 2 it holds com.maker.app0 with
        // promo_0.png and com.maker.app1 with promo_1.png, both pictures already written to the
        // folder.
        Util* util = Util::getInstance();
        util->popupList.clear();
        for (int i = 0; i < n; ++i) {
            PopupInfo info;
            info.package = "com.maker.app" + std::to_string(i);
            info.img = "promo_" + std::to_string(i) + ".png";
            info.imgUrl = "http://127.0.0.1/img/";
            info.imgText = "Promotion " + std::to_string(i);
            dialogtest::writePng((dataDir / info.img).string(), pictureWidth, pictureHeight);
            util->popupList.push_back(info);
        }
    }

    Scene* scene = nullptr;
    int touchesBelow = 0;
    std::filesystem::path dataDir;
};

// --- the message box ---------------------------------------------------------------

TEST_F(Dialogs, MessageBoxPanelFollowsItsMessage) {
    // One word without a space, so it can only wrap by being broken between letters.
    const std::string longMessage(90, 'W');  // far wider than 600 points at size 25
    const struct {
        const char* what;
        std::string message;
        std::string second;
        bool wraps;
        float minWidth;
    } cases[] = {
        {"short, one button", "Ok?", "", false, 450},
        {"short, two buttons", "Ok?", "No", false, 512},
        {"long, wrapped at 600", longMessage, "", true, 450},
        {"long words wrap too",
         "앱을 종료할까요? 앱을 종료할까요? 앱을 종료할까요? 앱을 종료할까요? 앱을 종료할까요?", "종료", true,
         512},
    };
    // A wrapped message fixes the panel at 600 + 60 = 660 points whatever the buttons; a short one
    // leaves it at the minimum, 450 for one button and 512 for two. The minWidth column is
    // therefore compared only in rows that do not wrap.
    for (const auto& c : cases) {
        ToastBox* box = show(makeRef<ToastBox>(nullptr, c.message, "Yes", c.second, false));
        Label* message = box->getMessageLabel();
        const Size text = message->getContentSize();
        const Size panel = box->getPanel()->getContentSize();
        if (c.wraps) {
            EXPECT_EQ(text.width, 600) << c.what;
            EXPECT_GT(message->getStringNumLines(), 1) << c.what;
            EXPECT_EQ(panel.width, 660) << c.what;
        } else {
            EXPECT_EQ(message->getStringNumLines(), 1) << c.what;
            EXPECT_EQ(panel.width, c.minWidth) << c.what;
        }
        // The height follows the text: a text 31 points high gives a panel of 162, and the
        // message's y is 162 - 15.5 - 30 = 116.5, cut to 116. The position is a whole number,
        // which is why the expectation below truncates.
        EXPECT_EQ(panel.height, text.height + 131) << c.what;
        EXPECT_EQ(message->getPosition().x, panel.width / 2) << c.what;
        EXPECT_EQ(message->getPosition().y, std::trunc(panel.height - text.height / 2 - 30)) << c.what;
        EXPECT_EQ(message->getTextColor(), (Color4B{66, 66, 66, 255})) << c.what;
        // Buttons on the line y = 50: one in the middle, or two 100 points apart around it.
        MenuItemSprite* first = box->getButton(0);
        // The second button is asked for only when the case gives it a caption.
        MenuItemSprite* second = c.second.empty() ? nullptr : box->getButton(1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->getPosition().y, 50) << c.what;
        if (!second) {
            EXPECT_EQ(first->getPosition().x, panel.width / 2) << c.what;
        } else {
            // With a panel of 512 and buttons 200 wide, the centres are at 256 - 150 = 106 and 256
            // + 150 = 406, so the facing edges at 206 and 306 leave the 100 points between them.
            const float b = first->getContentSize().width;
            EXPECT_EQ(first->getPosition().x, panel.width / 2 - (b / 2 + 50)) << c.what;
            EXPECT_EQ(second->getPosition().x, panel.width / 2 + b / 2 + 50) << c.what;
        }
        // Takes the box off before the next case puts its own on the same scene; the pointers into
        // it are not used after this.
        box->removeFromParent();
    }
}

TEST_F(Dialogs, MessageBoxCaptionsShrinkToFitTheirButton) {
    // Pure rule first: the font size fits the caption into the button less 20 points, never grows.
    const struct {
        // The sizes follow 23 * (button - 20) / caption, cut to a whole number and capped at 23:
        // 360 on 200 gives 23 * 180 / 360 = 11.5, so 11, and 250 gives 16.56, so 16. A caption of
        // width 0 must give 23 and not a division by zero.
        float caption, button, size;
    } rule[] = {{100, 200, 23}, {180, 200, 23}, {360, 200, 11}, {250, 200, 16}, {0, 200, 23}};
    for (const auto& r : rule)
        EXPECT_EQ(ToastBox::captionFontSize(r.caption, r.button), r.size) << r.caption << " on " << r.button;

    // And on real labels: a long caption is shrunk on both pictures, a short one keeps 23.
    ToastBox* box =
        show(makeRef<ToastBox>(nullptr, "Ok?", "A caption far too long for its button", "종료", false));
    // Normal and pressed pictures each carry a label of their own, so both are looked up and must
    // agree in size, or the caption would jump when pressed.
    for (int index : {0, 1}) {
        MenuItemSprite* button = box->getButton(index);
        const auto normal = dialogtest::labels(button->getNormalImage());
        const auto pressed = dialogtest::labels(button->getSelectedImage());
        ASSERT_EQ(normal.size(), 1u);
        ASSERT_EQ(pressed.size(), 1u);
        EXPECT_EQ(normal[0]->getFontSize(), pressed[0]->getFontSize());
        if (index == 0) {
            EXPECT_LT(normal[0]->getFontSize(), 23);
            // The caption has to fit into the button less 20 points; the extra point allows for
            // the width of real glyphs not shrinking in exact proportion to the font size.
            EXPECT_LE(normal[0]->getContentSize().width, button->getContentSize().width - 20 + 1);
        } else {
            EXPECT_EQ(normal[0]->getFontSize(), 23);  // the second caption starts again from 23
        }
    }
    // The pressed picture grows by 5 %: around its centre for the first button, not moved for the second.
    const Size b = box->getButton(0)->getContentSize();
    // For a button 200 wide, the pressed picture is 210 wide and moved 5 to the left, half of the
    // growth, so it spreads evenly to both sides.
    EXPECT_EQ(box->getButton(0)->getSelectedImage()->getScale(), 1.05f);
    EXPECT_EQ(box->getButton(0)->getSelectedImage()->getPosition(),
              (Vec2{-0.025f * b.width, -0.025f * b.height}));
    EXPECT_EQ(box->getButton(1)->getSelectedImage()->getPosition(), (Vec2{0, 0}));
}

// Animated, the panel opens from 0.7 of its size to its whole size over 0.3 s, easing out past it on the
// way (back-out: 9 % past its course at half time); not animated, it shows whole at once.
TEST_F(Dialogs, AnAnimatedMessageBoxOpensFromSevenTenthsOverAThirdOfASecond) {
    ToastBox* still = show(makeRef<ToastBox>(nullptr, "Ok?", "Yes", "No", false));
    EXPECT_EQ(still->getPanel()->getScale(), 1.0f);
    still->removeFromParent();
    // The start time is read before the box is made, so every moment in the table below counts
    // from the opening. The starting scale is checked before show(), because show() runs a step
    // and the animation would already have moved.
    const double opened = engine::Director::getInstance()->getClockTime();
    const RefPtr<ToastBox> made = makeRef<ToastBox>(nullptr, "Ok?", "Yes", "No", true);
    EXPECT_FLOAT_EQ(made->getPanel()->getScale(), 0.7f);
    ToastBox* box = show(made);
    RefPtr<ToastBox> keep(box);
    Node* panel = box->getPanel();
    // The factors are the back-out curve at half and at five sixths of the 0.3 s: the panel stands
    // at 0.7 + 0.3 * 1.0877 = 1.026 after 0.15 s and at 1.010 after 0.25 s. The row at 0.5 s
    // checks that it then stays at its whole size.
    const struct {
        double at, scale;
    } course[] = {{0.15, 0.7 + 0.3 * 1.0877}, {0.25, 0.7 + 0.3 * 1.0348}, {0.3, 1.0}, {0.5, 1.0}};
    // Steps run until the clock reaches the row's time, so the sample can fall a little after it;
    // the tolerance of 0.006 covers that. The 1e-6 keeps a rounding error in the clock from
    // costing an extra step.
    for (const auto& c : course) {
        while (engine::Director::getInstance()->getClockTime() - opened < c.at - 1e-6) run.step();
        EXPECT_NEAR(panel->getScale(), c.scale, 0.006) << c.at << " s";
    }
}

TEST_F(Dialogs, MessageBoxReportsThePressedButtonPlaysItsSoundAndCloses) {
    const struct {
        const char* what;
        int press;
        bool sound;
        bool withCallback;
    } cases[] = {
        {"first button", 0, true, true},
        {"second button", 1, true, true},
        {"sound switched off", 1, false, true},
        {"no callback: only sound and close", 0, true, false},
    };
    for (const auto& c : cases) {
        Util::getInstance()->isBackSound = c.sound;
        // The list of played sounds keeps growing over the cases, so each case compares with the
        // length it found.
        const size_t soundsBefore = soundsPlayed().size();
        std::vector<int> pressed;
        ToastBox::ClickedCallback callback;
        // Left empty in the last case: the box must then click and close without calling anything.
        if (c.withCallback) callback = [&](ToastBox*, int button) { pressed.push_back(button); };
        ToastBox* box = show(makeRef<ToastBox>(callback, "Ok?", "Yes", "No", true));
        // The tap takes the box out of the scene, which would release its last holder; this
        // reference keeps it alive for the checks that follow.
        RefPtr<ToastBox> keep(box);
        // The tap point is worked out from where the button is on the screen, so the 0.3 s opening
        // has to be over first.
        run.advance(0.4);  // the panel has opened
        EXPECT_EQ(box->getPanel()->getScale(), 1.0f) << c.what;
        run.tap(middleOnScreen(box->getButton(c.press)));
        EXPECT_FALSE(open(box)) << c.what;
        EXPECT_EQ(pressed, c.withCallback ? std::vector<int>{c.press} : std::vector<int>{}) << c.what;
        const std::vector<std::string> sounds = soundsPlayed();
        EXPECT_EQ(sounds.size() - soundsBefore, c.sound ? 1u : 0u) << c.what;
        if (c.sound) {
            EXPECT_EQ(sounds.back(), "sound/ui_base_2.mp3") << c.what;
        }
    }
    // The boxes were tapped on their buttons, and none of those taps may also reach the layer
    // below.
    EXPECT_EQ(touchesBelow, 0);
}

// --- the notices --------------------------------------------------------------------

TEST_F(Dialogs, NoticesShowTheirTextsInBothLanguages) {
    const char* kErrorKo = "네트워크 연결이 불안정해요.\n앱을 재실행해 주세요.";
    const char* kErrorEn = "Something went wrong.\nPlease try again.";
    const char* kClosedKo = "서비스 점검 중이에요.";
    const char* kClosedEn = "The app is current under\nmaintenance.";
    const char* kWhen = "(점검 일시 : 2021/02/03))";
    const struct {
        E_POPUP kind;
        int korean;  // -1: key missing
        std::vector<std::string> texts;
    } cases[] = {
        {NETWORK_ERROR, 1, {kErrorKo, "확인"}},
        {NETWORK_ERROR, 0, {kErrorEn, "확인"}},  // the button says 확인 in English too
        {NETWORK_ERROR, -1, {kErrorEn, "확인"}},
        {MAINTENANCE, 1, {kClosedKo, "확인", kWhen}},
        {MAINTENANCE, 0, {kClosedEn, "OK", kWhen}},
        {MAINTENANCE, -1, {kClosedEn, "OK", kWhen}},  // a missing key reads as English here
        {MAINTENANCE, 2, {kClosedEn, "OK", kWhen}},
    };
    // Only the value 1 selects Korean; 0, 2 and a missing key all give the English message.
    for (const auto& c : cases) {
        if (c.korean < 0) {
            UserDefault::getInstance()->deleteValueForKey("is_korean");
        } else {
            setKorean(c.korean);
        }
        CommonPopup* notice = show(makeRef<CommonPopup>(c.kind, nullptr));
        // Compares the order as well as the texts: message, caption, then the date line where
        // there is one.
        EXPECT_EQ(texts(notice), c.texts) << c.kind << " korean=" << c.korean;
        EXPECT_TRUE(notice->isSmallScreen());  // the design width is always 1024
        // On a small screen: the message at 26, the button's caption at 23, the date line at 22; the
        // panel's texts in dark brown, the caption in white.
        const Color4B brown{73, 42, 21, 255}, white{255, 255, 255, 255};
        for (Label* label : dialogtest::labels(notice)) {
            SCOPED_TRACE(label->getString());
            // Labels are told apart by their text, so a changed caption or date string has to be
            // changed here too, or the label would be held to the size and colour of a message.
            const bool caption = label->getString() == "확인" || label->getString() == "OK";
            const bool date = label->getString() == kWhen;
            EXPECT_EQ(label->getFontSize(), caption ? 23 : date ? 22 : 26);
            EXPECT_EQ(label->getTextColor(), caption ? white : brown);
            if (date) {
                EXPECT_EQ(label->getPosition(), (Vec2{notice->getPanel()->getContentSize().width / 2, 150}));
            }
        }
        // The icon and the message stand at their heights on the panel (a two-line maintenance message is
        // lifted clear of the date line).
        const bool network = c.kind == NETWORK_ERROR;
        Sprite* icon = nullptr;
        Label* message = nullptr;
        // Looks only at the panel's direct children: the first sprite is taken as the icon, and
        // the label that is not the date line as the message.
        for (Node* child : notice->getPanel()->getChildren()) {
            if (!icon) icon = dynamic_cast<Sprite*>(child);
            if (auto* label = dynamic_cast<Label*>(child); label && label->getString() != kWhen) message = label;
        }
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(icon->getPositionY(), network ? 285 : 291);
        EXPECT_EQ(icon->getResourceName(), network ? "common/img/popup/network/icon_wifi.png"
                                                   : "common/img/popup/maintenance/icon_maintenance.png");
        // The English maintenance message has two lines and the Korean one a single line, so only
        // the English one moves up from 187. Its exact height is left open; the test asks just
        // that it is higher.
        const bool lifted = !network && c.korean != 1;
        if (lifted) {
            EXPECT_GT(message->getPositionY(), 187);
        } else {
            EXPECT_EQ(message->getPositionY(), network ? 173 : 187);
        }
        notice->removeFromParent();
    }
}

TEST_F(Dialogs, NoticeConfirmCallsBackWithZeroAndCloses) {
    // The sound setting may change only whether a click is heard; the callback and the closing are
    // the same in both rounds.
    for (bool sound : {true, false}) {
        Util::getInstance()->isBackSound = sound;
        const size_t soundsBefore = soundsPlayed().size();
        std::vector<int> calls;
        CommonPopup* notice = show(makeRef<CommonPopup>(MAINTENANCE, [&](int i) { calls.push_back(i); }));
        RefPtr<CommonPopup> keep(notice);
        // The confirm button is found by its tag, 100, which is the same in both kinds of notice.
        Node* confirm = find(notice, "ScaleMenuItem", 100);
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->getPosition(), (Vec2{notice->getPanel()->getContentSize().width / 2, 73}));
        run.tap(middleOnScreen(confirm));
        EXPECT_EQ(calls, std::vector<int>{0});
        EXPECT_FALSE(open(notice));
        EXPECT_EQ(soundsPlayed().size() - soundsBefore, sound ? 1u : 0u);
    }
    // Without a callback it just closes.
    CommonPopup* quiet = show(makeRef<CommonPopup>(NETWORK_ERROR, nullptr));
    // Needed for the same reason as above: after the tap the scene no longer holds the notice, and
    // open() still reads it.
    RefPtr<CommonPopup> keep(quiet);
    run.tap(middleOnScreen(find(quiet, "ScaleMenuItem", 100)));
    EXPECT_FALSE(open(quiet));
    // An unknown kind builds nothing.
    CommonPopup* nothing = show(makeRef<CommonPopup>(E_POPUP(7), nullptr));
    EXPECT_EQ(nothing->getChildrenCount(), 0u);
}

// --- the settings panel --------------------------------------------------------------

TEST_F(Dialogs, OptionPanelReportsThePrivacyEntryAndStaysOpen) {
    // The panel's only text is the same Korean one in both rounds, so the language setting must
    // make no difference to it.
    for (int korean : {1, 0}) {
        setKorean(korean);
        std::vector<int> calls;
        OptionPopup* options = show(makeRef<OptionPopup>(CATEGORY_TWO, [&](int i) { calls.push_back(i); }));
        RefPtr<OptionPopup> keep(options);
        EXPECT_EQ(texts(options), std::vector<std::string>{"개인정보방침"});
        Node* privacy = find(options, "ScaleMenuItem", OptionPopup::kPrivacyTag);
        Node* close = find(options, "ScaleMenuItem", OptionPopup::kCloseTag);
        ASSERT_NE(privacy, nullptr);
        ASSERT_NE(close, nullptr);
        const Size panel = options->getPanel()->getContentSize();
        EXPECT_EQ(privacy->getPosition(), (Vec2{351, 99}));
        EXPECT_EQ(close->getPosition(), (Vec2{panel.width - 14, panel.height - 14}));
        run.advance(0.4);
        // Tapped twice to show that the entry still works after its first report: each tap adds
        // another 1 to the calls.
        run.tap(middleOnScreen(privacy));
        run.tap(middleOnScreen(privacy));
        EXPECT_EQ(calls, (std::vector<int>{1, 1}));
        EXPECT_TRUE(open(options));
        run.tap(middleOnScreen(close));
        EXPECT_EQ(calls.size(), 2u) << "the close button calls nothing";
        EXPECT_FALSE(open(options));
    }
    // Two taps on the entry and one on the close button in each of the two languages make six
    // clicks.
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>(6, "sound/ui_base_2.mp3"));
    // With an empty callback the entry only clicks.
    OptionPopup* quiet = show(makeRef<OptionPopup>(CATEGORY_TWO, nullptr));
    // This click is the seventh; the empty callback must neither be called nor make the panel
    // close.
    run.tap(middleOnScreen(find(quiet, "ScaleMenuItem", OptionPopup::kPrivacyTag)));
    EXPECT_TRUE(open(quiet));
    EXPECT_EQ(soundsPlayed().size(), 7u);
}

// --- the promotion popup -------------------------------------------------------------

TEST_F(Dialogs, PromotionRotatesThroughTheList) {
    const struct {
        const char* what;
        int stored;  // -1: key missing
        int entries;
        std::vector<int> shown;  // entries shown by consecutive popups
        int storedAfter;
    } cases[] = {
        {"first showing starts at entry 0, then 1, then wraps", -1, 2, {0, 1, 0}, 1},
        {"an index past the end counts as 0", 5, 3, {0}, 1},
        {"a stored index is taken as it is", 2, 3, {2, 0}, 1},
    };
    // The stored index names the entry to show next. In the first case the missing key gives entry
    // 0 and stores 1, the second popup shows entry 1, and the third is back at 0 and leaves 1
    // behind. In the second case 5 is past a list of 3, so entry 0 is shown and 1 is stored.
    for (const auto& c : cases) {
        UserDefault* store = UserDefault::getInstance();
        if (c.stored < 0) {
            store->deleteValueForKey("popup_index");
        } else {
            store->setIntegerForKey("popup_index", c.stored);
        }
        givePromotions(c.entries);
        // A distinct server time, so that finding 5000 under interval_popup_time proves the
        // showing was noted with the server's time and not the device's.
        Util::getInstance()->serverTimeMs = 5000;
        for (int expected : c.shown) {
            AdAppPopup* popup = show(makeRef<AdAppPopup>());
            // Without content there would be no caption to read, so the test stops here instead of
            // following a null pointer.
            ASSERT_TRUE(popup->hasContent()) << c.what;
            EXPECT_EQ(popup->getTargetPackage(), "com.maker.app" + std::to_string(expected)) << c.what;
            EXPECT_EQ(popup->getCaption()->getString(), "Promotion " + std::to_string(expected)) << c.what;
            popup->removeFromParent();
        }
        EXPECT_EQ(store->getIntegerForKey("popup_index", -1), c.storedAfter) << c.what;
        EXPECT_EQ(store->getFloatForKey("interval_popup_time"), 5000) << c.what;
    }
}

TEST_F(Dialogs, PromotionCaptionIsScaledDownToFit) {
    // The scale is 664 divided by the caption's width, but never more than 1: 1328 gives 0.5,
    // while 600 and 664 stay at 1.
    const struct { float width, scale; } rule[] = {{1328, 0.5f}, {600, 1}, {664, 1}, {996, 664.f / 996}};
    for (const auto& r : rule) EXPECT_FLOAT_EQ(AdAppPopup::captionScale(r.width), r.scale) << r.width;

    givePromotions(1);
    Util::getInstance()->popupList[0].imgText = std::string(80, 'W');
    AdAppPopup* popup = show(makeRef<AdAppPopup>());
    Label* caption = popup->getCaption();
    // Makes sure the caption is really too wide before scaling; otherwise the next check would say
    // nothing about shrinking. The content size does not include the node's own scale, so the
    // product is the width as drawn.
    ASSERT_GT(caption->getContentSize().width, 664);
    EXPECT_FLOAT_EQ(caption->getContentSize().width * caption->getScale(), 664);
    EXPECT_EQ(caption->getPosition(), (Vec2{popup->getPicture()->getContentSize().width / 2, 396}));
}

TEST_F(Dialogs, PromotionButtonsOpenTheStoreOrClose) {
    for (int korean : {1, 0}) {
        setKorean(korean);
        givePromotions(2);
        AdAppPopup* popup = show(makeRef<AdAppPopup>());
        // The close button takes the popup out of the scene, and open(popup) is asked after that.
        RefPtr<AdAppPopup> keep(popup);
        const Size picture = popup->getPicture()->getContentSize();
        Node* store = find(popup, "ScaleMenuItem", AdAppPopup::kStoreTag);
        Node* close = find(popup, "ScaleMenuItem", AdAppPopup::kCloseTag);
        ASSERT_NE(store, nullptr);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(store->getPosition(), (Vec2{picture.width / 2, -5}));
        EXPECT_EQ(close->getPosition(), (Vec2{picture.width - 20, picture.height - 20}));
        EXPECT_EQ(texts(store), std::vector<std::string>{korean == 1 ? "앱스토어 가기" : "Go to Store"});
        run.tap(middleOnScreen(store));
        EXPECT_TRUE(open(popup)) << "the store button leaves the popup open";
        run.tap(middleOnScreen(close));
        EXPECT_FALSE(open(popup));
    }
    // The recording host is no real activity: the frame loop keeps running.
    EXPECT_TRUE(Director::getInstance()->isAnimating());
    // One tap on the store button and one on the close button in each language make four clicks.
    EXPECT_EQ(soundsPlayed().size(), 4u);
}

TEST_F(Dialogs, PromotionWithNothingToShowBuildsNothing) {
    // Starts from 1 and not 0, so that a rotation wrongly reset or moved on would show in the
    // stored value.
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("popup_index", 1);
    Util::getInstance()->popupList.clear();
    const UnshownPromotion empty = buildPromotion();
    EXPECT_FALSE(empty->hasContent());
    EXPECT_EQ(empty->getChildrenCount(), 0u);
    EXPECT_EQ(store->getIntegerForKey("popup_index", -1), 1) << "the rotation does not move";

    // A listed promotion whose picture is missing from the writable folder: nothing either.
    givePromotions(1);
    // The list entry stays while its file goes, so this case differs from the empty list above
    // only in the missing picture.
    std::filesystem::remove(dataDir / "promo_0.png");
    const UnshownPromotion missing = buildPromotion();
    EXPECT_FALSE(missing->hasContent());
    EXPECT_EQ(missing->getChildrenCount(), 0u);
}

TEST_F(Dialogs, PromotionPictureComesOnlyFromTheWritableFolder) {
    // The picture's name comes from the server: one that climbs out of the folder shows nothing,
    // even when a picture lies where it points.
    const std::filesystem::path outside =
        dataDir.parent_path().parent_path() / ("dialogs_outside_" + std::to_string(::getpid()));
    // The data folder's path ends in a slash, so the first parent_path() only drops that slash and
    // the second one reaches the temp folder. The outside folder is thus a sibling of the data
    // folder, one "../" away.
    std::filesystem::create_directories(outside);
    dialogtest::writePng((outside / "promo.png").string(), 720, 480);
    // The folder has to exist for the name "sub/../" plus the climb to lead to the real picture;
    // otherwise that name would fail merely because its path is broken.
    std::filesystem::create_directories(dataDir / "sub");
    const std::string climb = "../" + outside.filename().string() + "/promo.png";
    // The first two names lead to the picture outside by different routes; the last two name
    // folders and no picture.
    for (const std::string& name : std::vector<std::string>{climb, "sub/../" + climb, "..", "."}) {
        givePromotions(1);
        Util::getInstance()->popupList[0].img = name;
        const UnshownPromotion popup = buildPromotion();
        EXPECT_FALSE(popup->hasContent()) << name;
    }
    std::filesystem::remove_all(outside);
}

// --- what they share -----------------------------------------------------------------

TEST_F(Dialogs, EveryDialogSwallowsEveryTouchOutsideItsButtons) {
    // With an empty list the promotion would build nothing, and there would be no backdrop to
    // test.
    givePromotions(1);
    const struct {
        const char* what;
        std::function<RefPtr<Layer>()> make;
    } dialogs[] = {
        {"message box", [] { return makeRef<ToastBox>(nullptr, "Ok?", "Yes", "No", false); }},
        {"network notice", [] { return makeRef<CommonPopup>(NETWORK_ERROR, nullptr); }},
        {"maintenance notice", [] { return makeRef<CommonPopup>(MAINTENANCE, nullptr); }},
        {"settings", [] { return makeRef<OptionPopup>(CATEGORY_TWO, nullptr); }},
        {"promotion", [] { return makeRef<AdAppPopup>(); }},
    };
    // Corners, edges and the panel's own middle (no button there in any of them).
    const Vec2 points[] = {{2, 2}, {1022, 612}, {512, 307}, {30, 580}, {1000, 20}, {512, 600}};
    for (const auto& d : dialogs) {
        Layer* dialog = show(d.make());
        RefPtr<Layer> keep(dialog);
        for (const Vec2& p : points) {
            run.tap(p);
            // A drag 40 points to the right in four moves follows each tap, so moving touches are
            // tested as well as ones that go straight up again.
            run.drag(p, p + Vec2{40, 0}, 4);
        }
        EXPECT_EQ(touchesBelow, 0) << d.what;
        EXPECT_TRUE(open(dialog)) << d.what;
        // The dialog's first child carries the backdrop; the check asks for at least 8 children
        // under it and does not fix the exact number.
        const int shields = int(dialog->getChildren().front()->getChildrenCount());
        EXPECT_GE(shields, 8) << d.what;
        dialog->removeFromParent();
    }
    // Without a dialog the same taps arrive.
    run.tap({512, 307});
    // Shows that the counter works and the tap point hits it, so the zeros above mean swallowed
    // touches. Exactly 1 also confirms that nothing got through earlier.
    EXPECT_EQ(touchesBelow, 1);
}

}  // namespace
