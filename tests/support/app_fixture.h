#pragma once
// A fixture for tests of the app's screens: a fresh director on the virtual
// clock, the generated assets, a private store file, a recording host bridge
// and the trace collected in memory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/core/HostBridge.h"
#include "engine/platform/HeadlessRunner.h"

/// Records every host call as "method" or "method:argument".
class RecordingHostBridge : public HostBridge {
public:
    std::vector<std::string>* calls = nullptr;
    bool network = true, wifi = false;
    void playSplashVideo() override { record("playSplashVideoJNI"); }
    void stopMusic() override { record("stopMusicJni"); }
    void moveYoutube(const std::string& link) override { record("moveYoutubeJni:" + link); }
    void moveAppStore(const std::string& p) override { record("moveAppStoreJNI:" + p); }
    bool isWifiConnected() override { return record("isWifiConnectedJNI"), wifi; }
    bool isNetworkConnected() override { return record("isNetWorkConnectedJNI"), network; }
    int getVersionCode() override { return record("getVersionCodeJni"), 100; }
    void initBanner(int v) override { record("initBannerJNI:" + std::to_string(v)); }
    void initInterstitial(int v) override { record("initInterstitialJNI:" + std::to_string(v)); }
    void showWebView(const std::string& a) override { record("showWebViewJNI:" + a); }
    std::string getPackageId() override { return record("getPackageID"), "com.tamiro.test"; }
    void forceUpdateApp() override { record("forceUpdateAppJNI"); }

private:
    void record(const std::string& s) {
        if (calls) calls->push_back(s);
    }
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Ends the process's app state as a restart would (store closed unflushed, Util re-read), keeping files.
    void restart();
    /// Type name of the running screen's layer ("" while none; "TransitionFade" during a fade).
    std::string screen() const;
    /// Trace lines of a type seen so far (whole JSON lines).
    std::vector<std::string> traced(const std::string& type) const;
    /// Sound files started through the audio player so far.
    std::vector<std::string> soundsPlayed() const;

    engine::HeadlessRunner run;
    std::vector<std::string> hostCalls;
    std::vector<std::string> traceLines;
    std::string storePath;
};
