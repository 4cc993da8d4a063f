// The menu's start-up check against the real dev server on loopback: the
// loading indicator, what each server answer leads to, the header buttons and
// their reports, the promotion half a second after the header, and a result
// that arrives after the menu has gone.
#include <gtest/gtest.h>

#include <algorithm>

#include "Classes/core/Util.h"
#include "Classes/effects/ToastBox.h"
#include "Classes/menu/MainScene.h"
#include "Classes/net/CommonRPC.h"
#include "Classes/popups/AdAppPopup.h"
#include "Classes/popups/CommonPopup.h"
#include "Classes/popups/OptionPopup.h"
#include "engine/platform/Process.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/scene/Sprite.h"
#include "engine/store/UserDefault.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "tests/support/dialog_support.h"
#include "tests/support/rpc_fixture.h"

using devserver::Scenario;
using dialogtest::find;
using dialogtest::middleOnScreen;
using engine::Node;
using engine::Sprite;
using engine::Vec2;

namespace {

class MenuStartup : public RpcTest {
protected:
    void SetUp() override {
        RpcTest::SetUp();
        engine::UserDefault::getInstance()->setIntegerForKey("is_korean",
                                                             1);  // as the splash screen leaves it
        engine::setExitHandler([this](int status) { exits.push_back(status); });
    }
    void TearDown() override {
        engine::setExitHandler(nullptr);
        RpcTest::TearDown();
    }
    RecordingHostBridge& host() { return static_cast<RecordingHostBridge&>(HostBridge::get()); }

    /// A new menu as the running scene (its check starts at creation, before the first frame).
    MainScene* openMenu() {
        engine::Scene* scene = MainScene::createScene();
        auto* menu = dynamic_cast<MainScene*>(scene->getChildren().front());
        // Read now: a refused connection can answer within the first frame and take the indicator away.
        Node* loading = menu->getChildByTag(MainScene::kLoadingTag);
        loadingAtCreation = loading != nullptr;
        loadingZAtCreation = loading ? loading->getLocalZOrder() : -1;
        headerAtCreation = menu->getHeaderMenu()->getChildrenCount();
        run.start(scene);
        return menu;
    }
    MainScene* currentMenu() const {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        return scene ? dynamic_cast<MainScene*>(scene->getChildren().front()) : nullptr;
    }
    /// Steps until the menu has taken its result (the loading indicator is gone) and the network is idle.
    void waitForResult(MainScene* menu) {
        ASSERT_TRUE(stepUntil([&] { return !menu->getChildByTag(MainScene::kLoadingTag); }));
        settle();
    }
    std::vector<devserver::Received> posts(const std::string& path) const {
        std::vector<devserver::Received> out;
        for (const auto& r : server->received())
            if (r.method == "POST" && r.path == path) out.push_back(r);
        return out;
    }
    /// The header's reports ("home" 1): while a test waits for the network the virtual clock runs
    /// on, so the promotion, with reports of its own on the same paths, may already be showing.
    std::vector<devserver::Received> headerPosts(const std::string& path) const {
        std::vector<devserver::Received> out = posts(path);
        std::erase_if(out, [](const devserver::Received& r) { return r.body.find("home=1") == std::string::npos; });
        return out;
    }
    size_t hostCallCount(const std::string& call) const {
        return size_t(std::count(hostCalls.begin(), hostCalls.end(), call));
    }
    /// The child of the menu of a type (the maintenance notice has no tag).
    static Node* childOfType(MainScene* menu, const std::string& type) {
        for (Node* child : menu->getChildren())
            if (type == child->getTypeName()) return child;
        return nullptr;
    }

    std::vector<int> exits;
    bool loadingAtCreation = false;
    int loadingZAtCreation = -1;
    size_t headerAtCreation = 0;
};

/// One server answer and what the menu shows for it.
struct Outcome {
    Scenario scenario;
    const char* dialog;  // type of the dialog the menu shows, "" for none
    int tag, z;
    size_t headerButtons;
    bool updates;  // the dialog's button opens the update page
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << devserver::scenarioName(o.scenario);
}

/// The board the header's downloaded buttons stand on, or null.
Sprite* headerBoard(MainScene* menu) {
    for (Node* child : menu->getChildren())
        if (auto* s = dynamic_cast<Sprite*>(child); s && s->getResourceName() == "image/main/button_ad.png") return s;
    return nullptr;
}

class MenuOutcome : public MenuStartup, public ::testing::WithParamInterface<Outcome> {};

const char* kShow = "/rpc/mobile/advertise/show";
const char* kClick = "/rpc/mobile/advertise/click";
const char* kInit = "/rpc/mobile/other/main/init/v2";

TEST_P(MenuOutcome, TheServerAnswerLeadsToItsScreen) {
    const Outcome& c = GetParam();
    startServer(c.scenario);
    MainScene* menu = openMenu();
    ASSERT_TRUE(loadingAtCreation);
    EXPECT_EQ(loadingZAtCreation, 185);
    EXPECT_EQ(headerAtCreation, 0u) << "the header waits for the reply";
    waitForResult(menu);
    EXPECT_EQ(posts(kInit).size(), c.scenario == Scenario::kDown ? 0u : 1u);
    EXPECT_EQ(menu->getHeaderMenu()->getChildrenCount(), c.headerButtons);
    EXPECT_EQ(headerPosts(kShow).size(), c.headerButtons == 3 ? 1u : 0u) << "only a button shown is reported";
    EXPECT_EQ(headerBoard(menu) != nullptr, c.headerButtons > 1) << "no empty board without a downloaded button";
    if (!*c.dialog) {
        EXPECT_TRUE(exits.empty());
        return;
    }
    Node* dialog = childOfType(menu, c.dialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getTag(), c.tag);
    EXPECT_EQ(dialog->getLocalZOrder(), c.z);
    // Its only way on ends the process; the update first opens the host's update page.
    run.advance(0.4);
    Node* button = c.updates ? static_cast<Node*>(static_cast<ToastBox*>(dialog)->getButton(0))
                             : find(dialog, "ScaleMenuItem", 100);
    run.tap(middleOnScreen(button));
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(hostCallCount("forceUpdateAppJNI"), c.updates ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, MenuOutcome,
    ::testing::Values(Outcome{Scenario::kNormal, "", 0, 0, 3, false},
                      Outcome{Scenario::kSlow, "", 0, 0, 3, false},
                      Outcome{Scenario::kMaintenance, "CommonPopup", Node::kInvalidTag, 180, 0, false},
                      Outcome{Scenario::kUpdate, "ToastBox", MainScene::kUpdateTag, 180, 0, true},
                      Outcome{Scenario::kDown, "CommonPopup", MainScene::kNetworkErrorTag, 190, 0, false},
                      // Nothing usable came back on the first start: the service counts as closed.
                      Outcome{Scenario::kEmpty, "CommonPopup", Node::kInvalidTag, 180, 0, false},
                      Outcome{Scenario::kBroken, "CommonPopup", Node::kInvalidTag, 180, 0, false},
                      // Pictures that are not pictures: the menu goes on, without the buttons they are for.
                      Outcome{Scenario::kBadPictures, "", 0, 0, 1, false}),
    [](const auto& info) {
        std::string name = devserver::scenarioName(info.param.scenario);
        std::replace(name.begin(), name.end(), '-', '_');  // test names are identifiers
        return name;
    });

TEST_F(MenuStartup, WithoutNetworkTheErrorShowsAtOnceAndItsButtonEndsTheProcess) {
    startServer();
    host().network = false;
    host().wifi = false;
    MainScene* menu = openMenu();
    EXPECT_FALSE(loadingAtCreation);
    Node* notice = menu->getChildByTag(MainScene::kNetworkErrorTag);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->getLocalZOrder(), 190);
    settle();
    EXPECT_TRUE(server->received().empty()) << "nothing is asked of the server";
    run.tap(middleOnScreen(find(notice, "ScaleMenuItem", 100)));
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(MenuStartup, BackKeyClosesTheUpdateMessageAndTheMenuGoesOnWithoutHeader) {
    startServer(Scenario::kUpdate);
    MainScene* menu = openMenu();
    waitForResult(menu);
    ASSERT_NE(menu->getChildByTag(MainScene::kUpdateTag), nullptr);
    EXPECT_EQ(dialogtest::texts(menu->getChildByTag(MainScene::kUpdateTag))[0],
              "새로운 버전으로 업데이트해 주세요.");
    run.backKey();
    EXPECT_EQ(menu->getChildByTag(MainScene::kUpdateTag), nullptr);
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(hostCallCount("forceUpdateAppJNI"), 0u);
    EXPECT_EQ(menu->getHeaderMenu()->getChildrenCount(), 0u);
    const engine::Rect box = menu->getGameIcons()[0]->getBoundingBox();
    run.tap(menu->getBackground()->convertToWorldSpace({box.getMidX(), box.getMidY()}));
    EXPECT_FALSE(menu->getIsTouchEnabled()) << "the game starts";
}

TEST_F(MenuStartup, UpdateMessageAndPrivacyPageFollowTheLanguage) {
    startServer(Scenario::kUpdate);
    const struct {
        int korean;
        std::vector<std::string> texts;  // message, then the caption on both pictures
        const char* page;
    } cases[] = {
        {1, {"새로운 버전으로 업데이트해 주세요.", "확인", "확인"}, "/policy/kr/privacy/"},
        {0, {"Please Update new version.", "Ok", "Ok"}, "/policy/en/privacy/"},
    };
    for (const auto& c : cases) {
        engine::UserDefault::getInstance()->setIntegerForKey("is_korean", c.korean);
        MainScene* menu = openMenu();
        waitForResult(menu);
        auto* update = dynamic_cast<ToastBox*>(menu->getChildByTag(MainScene::kUpdateTag));
        ASSERT_NE(update, nullptr) << c.korean;
        EXPECT_EQ(dialogtest::texts(update), c.texts);
        EXPECT_EQ(update->getButton(1), nullptr) << "one button only";
        menu->showWebView();
        EXPECT_EQ(hostCallCount("showWebViewJNI:" + server->url() + c.page), 1u) << c.korean;
    }
}

// While the server thinks, the loading dots turn through load_1, 2, 3, 2 every 0.2 s, for as long as it takes.
TEST_F(MenuStartup, TheLoadingDotsTurnUntilTheAnswerComes) {
    slowSeconds = 60;  // held until the dots have been watched
    startServer(Scenario::kSlow);
    MainScene* menu = openMenu();
    Node* loading = menu->getChildByTag(MainScene::kLoadingTag);
    ASSERT_NE(loading, nullptr);
    ASSERT_EQ(loading->getChildrenCount(), 1u);
    auto* dots = dynamic_cast<Sprite*>(loading->getChildren()[0]);
    ASSERT_NE(dots, nullptr);
    run.step();
    std::vector<std::string> shown;
    for (int i = 0; i < 20; ++i) {  // four seconds, five turns
        shown.push_back(dots->getSpriteFrame() ? dots->getSpriteFrame()->getName() : "");
        run.advance(0.2);
    }
    const std::vector<std::string> turn = {"load_1.png", "load_2.png", "load_3.png", "load_2.png"};
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], turn[i % 4]) << i * 0.2 << " s";
    server->releaseHeld();
    waitForResult(menu);
    EXPECT_EQ(menu->getChildByTag(MainScene::kLoadingTag), nullptr);
}

TEST_F(MenuStartup, HeaderButtonsAndTheirReports) {
    startServer();
    MainScene* menu = openMenu();
    waitForResult(menu);
    const float h = 614;
    Sprite* board = headerBoard(menu);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->getPosition(), (Vec2{145, h - 69}));
    EXPECT_EQ(board->getLocalZOrder(), 2);
    engine::Menu* header = menu->getHeaderMenu();
    const struct {
        int tag;
        Vec2 position;
    } buttons[] = {{0, {102, h - 19}}, {1, {216, h - 19}}, {3, {967, h - 9}}};
    for (const auto& b : buttons) {
        auto* item = dynamic_cast<engine::MenuItemSprite*>(header->getChildByTag(b.tag));
        ASSERT_NE(item, nullptr) << b.tag;
        EXPECT_EQ(item->getPosition(), b.position) << b.tag;
        EXPECT_EQ(item->getAnchorPoint(), (Vec2{0.5f, 1.0f})) << b.tag;
        ASSERT_NE(item->getNormalImage(), nullptr) << b.tag << ": its picture is there";
        const float w = item->getContentSize().width;
        const float shown = w * item->getScale();
        if (b.tag == 3) {
            EXPECT_EQ(item->getScale(), 1.0f);
        } else {
            EXPECT_FLOAT_EQ(shown, w <= 112 ? 112 : 105) << b.tag;
        }
    }
    // The header's "show" report, then the promoted app: the store page and one "click" report.
    ASSERT_EQ(headerPosts(kShow).size(), 1u);
    const std::string show = headerPosts(kShow)[0].body;
    EXPECT_NE(show.find("home=1&list=0&package=com.tamiro.test&popup=0&popup_package=com.tamiro.friends"),
              std::string::npos)
        << show;
    run.advance(0.6);
    menu->removeChildByTag(MainScene::kPromotionTag);  // the promotion is due on a first start
    run.tap(middleOnScreen(header->getChildByTag(0)));
    settle();
    EXPECT_EQ(hostCallCount("moveAppStoreJNI:com.tamiro.friends"), 1u);
    ASSERT_EQ(posts(kClick).size(), 1u);
    EXPECT_NE(posts(kClick)[0].body.find("click_package=com.tamiro.friends"), std::string::npos);
    EXPECT_NE(posts(kClick)[0].body.find("home=1"), std::string::npos);
    // The video link opens outside the app.
    run.tap(middleOnScreen(header->getChildByTag(1)));
    EXPECT_EQ(hostCallCount("moveYoutubeJni:" + std::string(devserver::reply::kTvLink)), 1u);
    // Settings: the option panel; its privacy entry opens the page in the language of the app.
    run.tap(middleOnScreen(header->getChildByTag(3)));
    Node* options = menu->getChildByTag(MainScene::kOptionTag);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->getLocalZOrder(), 180);
    run.advance(0.4);
    run.tap(middleOnScreen(find(options, "ScaleMenuItem", OptionPopup::kPrivacyTag)));
    const std::string page = "showWebViewJNI:" + server->url() + "/policy/kr/privacy/";
    EXPECT_EQ(hostCallCount(page), 1u);
    bool logged = false;
    for (const std::string& line : traced("log"))
        logged |= line.find("MainScene.cpp [") != std::string::npos &&
                  line.find("operator() , Button Index : 1") != std::string::npos;
    EXPECT_TRUE(logged);
    run.backKey();
    EXPECT_EQ(menu->getChildByTag(MainScene::kOptionTag), nullptr);
    const std::vector<std::string> sounds = soundsPlayed();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "sound/ui_base_2.mp3"), 4);
}

// The service is open only when the reply's "active" is exactly 1: any other number is maintenance.
TEST_F(MenuStartup, OnlyAnActiveOfExactlyOneOpensTheService) {
    for (const int active : {1, 0, 2, -1}) {
        SCOPED_TRACE(active);
        startServer();
        std::string body = devserver::initReply(Scenario::kNormal, server->url(), true, 0);
        const size_t at = body.find("\"active\":1");
        ASSERT_NE(at, std::string::npos) << body;
        body.replace(at, 10, "\"active\":" + std::to_string(active));
        server->setInitReply(body);
        MainScene* menu = openMenu();
        waitForResult(menu);
        EXPECT_EQ(Util::getInstance()->serviceActive, active);
        EXPECT_EQ(menu->checkActive(), active == 1);
        EXPECT_EQ(childOfType(menu, "CommonPopup") != nullptr, active != 1);
        EXPECT_EQ(menu->getHeaderMenu()->getChildrenCount(), active == 1 ? 3u : 0u);
    }
}

// A promotion whose picture could not be kept is left out of the rotation: the next one shows.
TEST_F(MenuStartup, APromotionWithoutAUsablePictureIsSkipped) {
    startServer(Scenario::kBadPictures);
    MainScene* menu = openMenu();
    waitForResult(menu);
    run.advance(0.5);
    auto* promotion = dynamic_cast<AdAppPopup*>(menu->getChildByTag(MainScene::kPromotionTag));
    ASSERT_NE(promotion, nullptr);
    EXPECT_EQ(promotion->getTargetPackage(), devserver::reply::kPromotions[1].package);
    EXPECT_TRUE(exits.empty());
}

TEST_F(MenuStartup, PromotionFollowsTheHeaderByHalfASecond) {
    startServer();
    MainScene* menu = openMenu();
    ASSERT_TRUE(stepUntil([&] { return menu->getHeaderMenu()->getChildrenCount() == 3u; }));
    // The header was built in the last frame: the promotion comes half a second after it. The delay starts
    // from the reply's task, which runs before the frame's actions step, so it takes its first step in the
    // frame it starts in: 29 frames, not 30.
    int frames = 0;
    while (!menu->getChildByTag(MainScene::kPromotionTag) && frames < 120) {
        run.step();
        ++frames;
    }
    EXPECT_EQ(frames, 29);
    auto* promotion = dynamic_cast<AdAppPopup*>(menu->getChildByTag(MainScene::kPromotionTag));
    ASSERT_NE(promotion, nullptr);
    EXPECT_EQ(promotion->getLocalZOrder(), 180);
    EXPECT_EQ(promotion->getTargetPackage(), devserver::reply::kPromotions[0].package);
    settle();
    ASSERT_EQ(posts(kShow).size(), 2u);
    EXPECT_NE(posts(kShow)[1].body.find("popup=1&popup_package=" +
                                        std::string(devserver::reply::kPromotions[0].package)),
              std::string::npos)
        << posts(kShow)[1].body;
    // Each store press: one click report; the popup stays. The back key closes it first of all.
    Node* store = find(promotion, "ScaleMenuItem", AdAppPopup::kStoreTag);
    run.tap(middleOnScreen(store));
    run.tap(middleOnScreen(store));
    settle();
    EXPECT_EQ(posts(kClick).size(), 2u);
    EXPECT_NE(menu->getChildByTag(MainScene::kPromotionTag), nullptr);
    menu->addChild(engine::Node::create(), 180, MainScene::kOptionTag);
    run.backKey();
    EXPECT_EQ(menu->getChildByTag(MainScene::kPromotionTag), nullptr);
    EXPECT_NE(menu->getChildByTag(MainScene::kOptionTag), nullptr);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("popup_index", -1), 1);
}

TEST_F(MenuStartup, AResultAfterTheMenuHasGoneDoesNothing) {
    slowSeconds = 60;  // held until the menu has gone
    startServer(Scenario::kSlow);
    MainScene* menu = openMenu();
    ASSERT_TRUE(loadingAtCreation);
    // The icons work before the header: the child leaves for a game while the server is still thinking.
    const engine::Rect box = menu->getGameIcons()[3]->getBoundingBox();
    run.tap(menu->getBackground()->convertToWorldSpace({box.getMidX(), box.getMidY()}));
    ASSERT_FALSE(menu->getIsTouchEnabled());
    run.advance(3.2);  // the fade is over: the menu is gone
    EXPECT_EQ(currentMenu(), nullptr);
    server->releaseHeld();
    settle();
    ASSERT_TRUE(stepUntil([&] { return !traced("http.reply").empty(); }));
    settle();
    run.advance(1);
    EXPECT_EQ(posts(kShow).size(), 0u) << "no header was built for a menu that is gone";
    EXPECT_TRUE(exits.empty());
}

TEST_F(MenuStartup, TwoRunsEndingOnOneMenuAreActedOnOnce) {
    // The first menu is replaced while its run is still out: both runs then report to the second.
    slowSeconds = 60;  // held until both menus are open
    startServer(Scenario::kSlow);
    openMenu();
    MainScene* menu = openMenu();
    server->releaseHeld();
    ASSERT_TRUE(stepUntil([&] { return posts(kInit).size() == 2 && traced("http.reply").size() >= 4; }));
    settle();
    run.advance(1);  // the promotion's half second
    settle();
    EXPECT_EQ(traced("menu.configured").size(), 1u);
    EXPECT_EQ(traced("menu.header").size(), 1u);
    size_t promotions = 0;
    for (Node* child : menu->getChildren()) promotions += std::string(child->getTypeName()) == "AdAppPopup";
    EXPECT_EQ(promotions, 1u);
    EXPECT_EQ(posts(kShow).size(), 2u) << "one report for the header, one for the promotion";
}

TEST_F(MenuStartup, EveryNewMenuChecksAgain) {
    startServer();
    MainScene* first = openMenu();
    waitForResult(first);
    run.advance(0.6);
    MainScene* second = openMenu();
    ASSERT_NE(second, first);
    waitForResult(second);
    EXPECT_EQ(posts(kInit).size(), 2u);
    EXPECT_EQ(second->getHeaderMenu()->getChildrenCount(), 3u);
    // The promotion is not due again within the hour.
    run.advance(0.6);
    EXPECT_EQ(second->getChildByTag(MainScene::kPromotionTag), nullptr);
}

}  // namespace
