// Shared state: defaults, the promotion schedule and image names.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/core/HostBridge.h"
#include "Classes/core/Util.h"
#include "engine/base/Trace.h"
#include "engine/platform/Process.h"
#include "engine/store/UserDefault.h"

namespace {

using engine::UserDefault;

// Gives each test its own store file and a Util that has just run init() on it. Util is one shared
// instance, so tests set its public fields directly and then look at what it writes to the store
// or reads back from it.
class UtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test processes that run side by side from
        // sharing a file.
        path_ = std::filesystem::temp_directory_path() /
                ("util_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sqlite");
        std::filesystem::remove(path_);
        // The old store instance goes before the path changes, so that the next getInstance()
        // opens the new file. init() comes last because it reads the store.
        UserDefault::destroyInstance();
        UserDefault::setFilePath(path_.string());
        util_ = Util::getInstance();
        util_->init();
    }
    void TearDown() override {
        // The store is let go before its file is removed.
        UserDefault::destroyInstance();
        UserDefault::setFilePath("");
        std::filesystem::remove(path_);
    }
    // Fetched anew on each call, because SetUp and TearDown destroy the instance and a kept
    // pointer would dangle.
    UserDefault& store() { return *UserDefault::getInstance(); }

    std::filesystem::path path_;
    Util* util_ = nullptr;
};

// Only the values that something outside Util relies on before any reply has come: an empty store
// means sound on; the host is told advertising is off (the reply's values replace these, and a reply
// without them keeps them); the menu reads a closed service and shows no header buttons and no
// promotion; the server is told the language from the stored "is_korean" and the OS its replies are for.
TEST_F(UtilTest, FirstStartValuesTheStoreTheHostTheMenuAndTheServerRelyOn) {
    EXPECT_EQ(Util::getInstance(), Util::s_player);  // one instance, whoever asks first
    EXPECT_TRUE(util_->isBackSound);
    EXPECT_EQ(util_->useBanner, 0);
    EXPECT_EQ(util_->useInterstitial, 0);
    EXPECT_EQ(util_->serviceActive, 0);
    EXPECT_TRUE(util_->tvLink.empty() && util_->tvImage.empty());
    EXPECT_TRUE(util_->moreAppPackage.empty() && util_->moreAppIcon.empty());
    EXPECT_TRUE(util_->popupList.empty());
    EXPECT_EQ(util_->getLanguage(), "korean");  // "is_korean" absent
    // There is no init() after this write, so the change to "english" shows that getLanguage()
    // looks at the store when it is called.
    store().setIntegerForKey("is_korean", 0);
    EXPECT_EQ(util_->getLanguage(), "english");
    EXPECT_EQ(util_->getOS(), "android");
}

TEST_F(UtilTest, SoundSwitchComesFromTheStore) {
    store().setBoolForKey("isBackSound", false);
    // SetUp has already run init() on an empty store, which gave true; only a second init() picks
    // up the stored false.
    util_->init();
    EXPECT_FALSE(util_->isBackSound);
}

TEST_F(UtilTest, FirstListResetsTheScheduleAndMakesThePopupDue) {
    util_->popupFixDate = 1000;
    util_->popupPeriodHours = 2;
    util_->savePopupInfo();
    // The fallback of -1 tells a 0 that was written from a key that is absent.
    EXPECT_EQ(store().getIntegerForKey("popup_index", -1), 0);
    EXPECT_EQ(store().getFloatForKey("interval_popup_time", -1), 0);
    EXPECT_EQ(store().getFloatForKey("popup_setting_time", -1), 1000);
    // Two hours are 7,200,000 ms and the last popup time is 0, so 7,201,000 is due while exactly
    // 7,200,000 is not.
    util_->serverTimeMs = 2 * 3600000.f + 1000;
    EXPECT_TRUE(util_->isTimeToShowPopup());
    util_->serverTimeMs = 2 * 3600000.f;  // not strictly later
    EXPECT_FALSE(util_->isTimeToShowPopup());
}

TEST_F(UtilTest, SameListKeepsTheScheduleAnotherListResetsIt) {
    // Index 2 needs a list of at least three, or setPopupIndex would turn it into 0.
    util_->popupList.resize(3);
    util_->popupFixDate = 1000;
    util_->savePopupInfo();
    util_->serverTimeMs = 5000;
    // Also stores the current server time, 5000, as the time of the last popup.
    util_->setPopupIndex(2);
    util_->savePopupInfo();  // same list again
    EXPECT_EQ(util_->getPopupIndex(), 2);
    EXPECT_EQ(store().getFloatForKey("interval_popup_time"), 5000);
    // A list is recognised by its popupFixDate: 1000 matched the stored popup_setting_time and
    // changed nothing, while 2000 differs and clears both the index and the popup time.
    util_->popupFixDate = 2000;
    util_->savePopupInfo();
    EXPECT_EQ(util_->getPopupIndex(), 0);
    EXPECT_EQ(store().getFloatForKey("interval_popup_time"), 0);
    EXPECT_EQ(store().getFloatForKey("popup_setting_time"), 2000);
}

TEST_F(UtilTest, StoredIndexWithoutSettingTimeIsKept) {
    // With an index present but no popup_setting_time, savePopupInfo() neither resets the index
    // nor writes the time; the -1 read back below shows that the key is still absent.
    store().setIntegerForKey("popup_index", 1);
    util_->popupFixDate = 1000;
    util_->savePopupInfo();
    EXPECT_EQ(util_->getPopupIndex(), 1);
    EXPECT_EQ(store().getFloatForKey("popup_setting_time", -1), -1);
}

TEST_F(UtilTest, SetPopupIndexWrapsOutOfRangeToZero) {
    util_->popupList.resize(3);
    util_->popupFixDate = 7;
    util_->serverTimeMs = 1234;
    // One past the end of the three entries, one below the start, and far outside.
    for (int index : {3, -1, 99}) {
        // Put back to 2 on each pass, so that the 0 read afterwards must come from this call and
        // not from the one before.
        store().setIntegerForKey("popup_index", 2);
        util_->setPopupIndex(index);
        EXPECT_EQ(util_->getPopupIndex(), 0) << index;
    }
    // An index in range is kept, and the call stores serverTimeMs and popupFixDate beside it.
    util_->setPopupIndex(1);
    EXPECT_EQ(util_->getPopupIndex(), 1);
    EXPECT_EQ(store().getFloatForKey("interval_popup_time"), 1234);
    EXPECT_EQ(store().getFloatForKey("popup_setting_time"), 7);
}

TEST(UtilImageName, Cases) {
    // The expected names are what follows the last slash, provided it contains ".png"; a query
    // stays part of the name.
    const struct {
        const char* address;
        const char* name;
    } cases[] = {
        {"http://h/banner/icon.png", "icon.png"},
        {"http://h/a/b/x.png", "x.png"},
        {"http://h/x.png?v=2", "x.png?v=2"},
        {"no-png-here", ""},  // no ".png": nothing to save
        {"x.png", ""},        // no '/' before it
        {"http://h/a/.png", ".png"},
        {"http://h/x.png/../../evil", ""},  // would become a path
        {"http://h/..png", "..png"},
    };
    for (const auto& c : cases) EXPECT_EQ(Util::getImageName(c.address), c.name) << c.address;
}

}  // namespace

namespace {

/// Records host calls in order.
class CallLog : public HostBridge {
public:
    // The log belongs to the test and must outlive this bridge. Being outside it, the log can
    // still be read after install(nullptr) has taken the bridge away.
    explicit CallLog(std::vector<std::string>& calls) : calls_(calls) {}
    void forceUpdateApp() override { calls_.push_back("forceUpdateAppJNI"); }
    void showWebView(const std::string& a) override { calls_.push_back("showWebViewJNI:" + a); }
    void moveAppStore(const std::string& p) override { calls_.push_back("moveAppStoreJNI:" + p); }

private:
    std::vector<std::string>& calls_;
};

TEST_F(UtilTest, UpdateAppOpensTheUpdatePageThenEndsTheProcessThroughTheTracedExit) {
    std::vector<std::string> calls;
    HostBridge::install(std::make_unique<CallLog>(calls));
    std::vector<std::string> trace;
    engine::trace::setListener([&](const std::string& line) { trace.push_back(line); });
    int exitStatus = -1;
    // Takes the place of the real exit, so the test goes on running. It writes to the same list as
    // the bridge, which lets one comparison check that the update page came before the exit.
    engine::setExitHandler([&](int status) {
        calls.push_back("exit");
        exitStatus = status;
    });
    util_->updateApp();
    // The handler and the listener capture locals by reference, so both are taken out before the
    // test returns, and before any check on the results.
    engine::setExitHandler(nullptr);
    engine::trace::setListener(nullptr);
    HostBridge::install(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"forceUpdateAppJNI", "exit"}));
    EXPECT_EQ(exitStatus, 0);
    bool logged = false, exited = false;
    // The trace may hold other lines too, so the two expected ones are searched for by a part of
    // their text.
    for (const std::string& line : trace) {
        logged |= line.find(">>>> Send JNI Update") != std::string::npos;
        exited |= line.find("\"type\":\"exit\",\"status\":0") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    EXPECT_TRUE(exited);
}

TEST_F(UtilTest, HostServicesGoThroughTheBridge) {
    std::vector<std::string> calls;
    HostBridge::install(std::make_unique<CallLog>(calls));
    util_->openNativeWebView("http://p/policy/kr/service/");
    util_->move_app("com.example");
    HostBridge::install(nullptr);
    // Both arguments must reach the host unchanged and in call order.
    EXPECT_EQ(calls, (std::vector<std::string>{"showWebViewJNI:http://p/policy/kr/service/",
                                               "moveAppStoreJNI:com.example"}));
    // With no host the defaults hold.
    EXPECT_FALSE(util_->isWifiConnected());
    EXPECT_TRUE(util_->isNetWorkConnected());
    EXPECT_EQ(util_->getPackageID(), "");
}

}  // namespace
