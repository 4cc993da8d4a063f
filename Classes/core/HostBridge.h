#pragma once
// The calls the app makes into its host activity (splash video, store and
// link openers, web view, advertising, device queries), and the one entry
// the host calls back. Android implements it over JNI, the desktop program
// with local stand-ins; with no host installed every call is skipped and
// returns its default.

#include <memory>
#include <string>

class HostBridge {
public:
    virtual ~HostBridge() = default;

    /// The installed bridge (a no-host bridge with the defaults until one is installed).
    static HostBridge& get();
    /// Makes bridge the installed one (null goes back to the no-host bridge).
    static void install(std::unique_ptr<HostBridge> bridge);

    /// True when the calls reach a host activity that can cover the app (a store page, for instance).
    virtual bool reachesHost() { return false; }
    /// "playSplashVideoJNI": the host plays the splash video and reports its end.
    virtual void playSplashVideo() {}
    /// "stopMusicJni": every sound the host itself plays stops.
    virtual void stopMusic() {}
    /// "moveYoutubeJni": opens the video link outside the app.
    virtual void moveYoutube(const std::string& link) {}
    /// "moveAppStoreJNI": opens the store page of a package.
    virtual void moveAppStore(const std::string& packageId) {}
    /// "isWifiConnectedJNI" (default false).
    virtual bool isWifiConnected() { return false; }
    /// "isNetWorkConnectedJNI" (default true).
    virtual bool isNetworkConnected() { return true; }
    /// "getVersionCodeJni" (default 0 when the host cannot answer).
    virtual int getVersionCode() { return 0; }
    /// "initBannerJNI".
    virtual void initBanner(int useBanner) {}
    /// "initInterstitialJNI".
    virtual void initInterstitial(int useInterstitial) {}
    /// "showWebViewJNI": shows a page above the app.
    virtual void showWebView(const std::string& address) {}
    /// "getPackageID" (default "").
    virtual std::string getPackageId() { return ""; }
    /// "forceUpdateAppJNI": opens the update page (the caller ends the process right after).
    virtual void forceUpdateApp() {}
};
