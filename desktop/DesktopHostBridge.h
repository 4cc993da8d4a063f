#pragma once
// The host bridge of the desktop program. It answers device questions from
// settings, opens links in the user's browser, and stands in for the splash
// video by reporting its end after a short pause. What a desktop cannot do
// (store pages, advertising, the update page) is logged.
//
// The stand-in's pause runs on a thread of the bridge, which is cancelled and
// joined when the process ends (or the bridge goes), so it never posts into a
// main-thread queue that is being taken down. A link opener's end is awaited
// on a thread of its own, which reports a failure on the main thread unless
// the process is ending by then.
//
// In automation mode it opens nothing and reports no splash end by itself:
// the script decides the network state and when the splash ends. Every call
// is written to the trace either way.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "Classes/core/HostBridge.h"

class DesktopHostBridge : public HostBridge {
public:
    explicit DesktopHostBridge(bool automation);
    ~DesktopHostBridge() override;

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

    /// Cancels a splash end still waiting and joins its thread (also done at shutdown and by the destructor).
    void cancelSplashStandIn();

private:
    /// Opens an http(s) address in the user's browser (never through a shell); others are refused. When
    /// it cannot be opened, notOpened says so.
    void openInBrowser(const std::string& address);
    /// One log line, and the address on the terminal the first time it could not be opened.
    void notOpened(const std::string& address, const std::string& why);
    /// From now on no opener's end is reported (the process is ending).
    void closeOpeners();

    /// What the threads waiting for link openers share with the bridge; they may outlive it.
    struct Openers {
        std::mutex mutex;
        bool closed = false;
    };
    std::shared_ptr<Openers> openers_ = std::make_shared<Openers>();
    std::set<std::string> toldAddresses_;  // what the terminal was told once (links, store pages)

    bool automation_;
    bool wifi_, network_;
    std::thread splashThread_;
    std::mutex splashMutex_;
    std::condition_variable splashWake_;
    bool splashCancelled_ = false;
    int shutdownStep_ = 0;
};
