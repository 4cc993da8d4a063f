// The road from launch to the menu: splash, consent on the first run, menu.
#include <gtest/gtest.h>

#include "Classes/core/AppShell.h"
#include "Classes/startup/LogoScene.h"
#include "Classes/startup/PrivacyPopupScene.h"
#include "engine/platform/Application.h"
#include "engine/scene/Director.h"
#include "engine/store/UserDefault.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "tests/support/app_fixture.h"

using engine::UserDefault;

namespace {

// Drives the app shell through its launch and finds the screen by the type name of the running
// layer. The store outlives restart(), which is how a second launch can behave differently from
// the first.
class Startup : public AppTest {
protected:
    // The context attributes are asked for before launching, in the order the window needs them. A
    // failed ASSERT here leaves only this helper, so the calling test goes on and its own checks
    // must catch the rest.
    void launch() {
        app.initGLContextAttrs();
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        run.step(1);
    }
    // Plays the host's part by reporting the video as finished, then gives the change of scene
    // half a second and one more frame.
    void finishSplash() {
        LogoScene::onHostSplashFinished();
        run.advance(0.5);
        run.step(1);
    }
    PrivacyPopupScene* consent() {
        // Gives null when the first child of the running scene is something other than the consent
        // form, so check the screen first when that is in doubt.
        return dynamic_cast<PrivacyPopupScene*>(
            engine::Director::getInstance()->getRunningScene()->getChildren().front());
    }
    AppShell app;
};

// The window opens its GL context with what the app asks for (whatever was set before), and the drawing
// relies on three things of it: a stencil for the clipping nodes (jigsaw pieces, the sketch's masks),
// eight bits a colour channel for premultiplied blending and the screenshots read back as RGBA8, and no
// multisampling, so a frame is the same pixels on every run.
TEST_F(Startup, TheRenderContextHasTheStencilColourDepthAndSamplingTheDrawingReliesOn) {
    engine::Application::setGLContextAttrs(engine::GLContextAttrs{1, 2, 3, 4, 5, 6, 7});
    app.initGLContextAttrs();
    const engine::GLContextAttrs& a = engine::Application::getGLContextAttrs();
    for (const int bits : {a.redBits, a.greenBits, a.blueBits, a.alphaBits}) EXPECT_EQ(bits, 8);
    EXPECT_GE(a.stencilBits, 8);
    EXPECT_EQ(a.multisamplingCount, 0);
}

TEST_F(Startup, FirstRunShowsConsentThenAcceptLeadsToMenuAndTheNextRunSkipsIt) {
    launch();
    EXPECT_EQ(screen(), "LogoScene");
    run.advance(0.5);
    EXPECT_EQ(hostCalls, std::vector<std::string>{"playSplashVideoJNI"});
    finishSplash();
    ASSERT_EQ(screen(), "PrivacyPopupScene");

    // Both rows (anywhere in their 500 x 70 areas), then accept.
    PrivacyPopupScene* form = consent();
    form->clickTermBox(9);
    form->clickTermBox(10);
    ASSERT_TRUE(form->isCheckEnable());
    form->clickAcceptButton();
    EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey("isCheckPrivacy"));
    // The menu must come between 1.4 s and 1.6 s after accept. Consent is already stored by then,
    // as the check just above reads it before any time has passed.
    run.advance(1.4);
    EXPECT_EQ(screen(), "PrivacyPopupScene");
    run.advance(0.2);
    EXPECT_EQ(screen(), "MainScene");

    restart();
    launch();
    finishSplash();
    EXPECT_EQ(screen(), "MainScene");
}

TEST_F(Startup, SplashForcesKoreanAndIgnoresTheBackKey) {
    UserDefault::getInstance()->setIntegerForKey("is_korean", 0);
    // Puts the 0 in the stored file before launching, so that the 1 read afterwards must come from
    // the splash.
    UserDefault::getInstance()->flush();
    launch();
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("is_korean"), 1);
    run.backKey();
    run.step(2);
    EXPECT_EQ(screen(), "LogoScene");
    // Durable: a restart reads 1 even before the splash writes it again.
    restart();
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("is_korean"), 1);
}

TEST_F(Startup, SplashWithoutTheHostsReportStaysBlack) {
    launch();
    run.advance(30);
    EXPECT_EQ(screen(), "LogoScene");
    // A report after the splash is gone is ignored.
    finishSplash();
    ASSERT_EQ(screen(), "PrivacyPopupScene");
    // The report is a static call that can arrive with no splash on screen; it must neither fail
    // nor start another change of scene.
    LogoScene::onHostSplashFinished();
    run.advance(1);
    EXPECT_EQ(screen(), "PrivacyPopupScene");
}

TEST_F(Startup, AcceptButtonFollowsBothRows) {
    run.start(PrivacyPopupScene::createScene());
    PrivacyPopupScene* form = consent();
    engine::MenuItem* accept = nullptr;
    // The button is looked up by tag 8 inside the panel's menu, because a search by tag on the
    // panel looks at its direct children only.
    for (engine::Node* child : form->getChildByTag(1)->getChildren())
        if (dynamic_cast<engine::Menu*>(child))
            accept = static_cast<engine::MenuItem*>(child->getChildByTag(8));
    ASSERT_NE(accept, nullptr);
    // Each entry toggles one row and gives the state after it. Ticking 9 then 10 enables the
    // button, unticking 9 disables it, ticking 9 again enables it, and the last two do the same
    // with row 10.
    const struct {
        int tick;
        bool enabled;
    } steps[] = {{9, false}, {10, true}, {9, false}, {9, true}, {10, false}, {10, true}};
    EXPECT_FALSE(accept->isEnabled());
    for (const auto& s : steps) {
        form->clickTermBox(s.tick);
        EXPECT_EQ(accept->isEnabled(), s.enabled) << "after ticking " << s.tick;
        EXPECT_EQ(form->isCheckEnable(), s.enabled);
    }
}

TEST_F(Startup, TouchAnywhereInARowTogglesItAndLinksOpenPagesOnly) {
    run.start(PrivacyPopupScene::createScene());
    PrivacyPopupScene* form = consent();
    engine::Node* panel = form->getChildByTag(1);
    const engine::Node* terms = panel->getChildByTag(9);
    ASSERT_NE(terms, nullptr);
    // Corners of the terms row's 500 x 70 area (panel coordinates, left-middle anchor at (76, H - 165)).
    const float H = panel->getContentSize().height;
    // The row spans x 76 to 576 and y H - 200 to H - 130, so these points lie 2 points inside two
    // opposite corners. The two taps tick the row and untick it again.
    for (engine::Vec2 local : {engine::Vec2{78, H - 165 + 33}, engine::Vec2{574, H - 165 - 33}}) {
        const bool before = terms->isVisible();
        run.tap(panel->convertToWorldSpace(local));
        EXPECT_NE(terms->isVisible(), before);
    }
    // Drops earlier host calls so that the one counted below can only come from the link.
    hostCalls.clear();
    run.tap(panel->convertToWorldSpace({664, H - 165}));
    EXPECT_EQ(hostCalls.size(), 1u);
    EXPECT_NE(hostCalls[0].find("showWebViewJNI:"), std::string::npos);
    // No "is_korean" stored: the links fall back to English.
    EXPECT_NE(hostCalls[0].find("/policy/en/service/"), std::string::npos);
    // The link at x 664 lies beyond the row's right end at 576, so tapping it must leave the row
    // unticked.
    EXPECT_FALSE(terms->isVisible());
    // Two taps on the row and one on the link make three.
    EXPECT_EQ(soundsPlayed().size(), 3u);  // every press clicks
}

}  // namespace
