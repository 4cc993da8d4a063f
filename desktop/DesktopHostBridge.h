#pragma once
// The host bridge of the desktop program. It answers device questions from
// settings, opens links in the user's browser, and stands in for the splash
// video by reporting its end after a short pause. What a desktop cannot do
// (store pages, advertising, the update page) is logged.
//
// In automation mode it opens nothing and reports no splash end by itself:
// the script decides the network state and when the splash ends. Every call
// is written to the trace either way.

#include <string>

#include "Classes/core/HostBridge.h"

class DesktopHostBridge : public HostBridge {
public:
    explicit DesktopHostBridge(bool automation);

    void playSplashVideo() override;
    void stopMusic() override;
    void moveYoutube(const std::string& link) override;
    void moveAppStore(const std::string& packageId) override;
    bool isWifiConnected() override;
    bool isNetworkConnected() override;
    int getVersionCode() override;
    void initBanner(int useBanner) override;
    void initInterstitial(int useInterstitial) override;
    void showWebView(const std::string& address) override;
    std::string getPackageId() override;
    void forceUpdateApp() override;

    /// Network state as the host reports it (automation scripts change it).
    void setWifiConnected(bool on) { wifi_ = on; }
    void setNetworkConnected(bool on) { network_ = on; }

private:
    /// Opens an http(s) address in the user's browser (never through a shell); others are refused.
    void openInBrowser(const std::string& address);

    bool automation_;
    bool wifi_, network_;
};
