#pragma once
// The process-wide state: the sound switch, the server configuration and the
// promotion schedule, plus the device, locale and host services built on the
// host bridge. One instance, created on first use, never destroyed.

#include <string>
#include <vector>

#include "Classes/net/PopupInfo.h"

class Util {
public:
    /// The one instance; created (and initialised) on first use.
    static Util* getInstance();
    static Util* s_player;

    /// Sets the defaults and reads the sound switch from the store (a switch that is off mutes the music).
    void init();
    /// While the sound switch is off, sets the music player's music and effects volumes to 0, so that a
    /// player made afresh (at start, after a game's stopEffect) is as quiet as the switch says.
    void applySoundSwitchToMusic() const;

    // --- device, locale, host -------------------------------------------------
    std::string getOS() const { return "android"; }
    /// "korean" when "is_korean" (default 1) is 1, else "english".
    std::string getLanguage() const;
    std::string getPackageID() const;
    int getVersionCode() const;
    bool isWifiConnected() const;
    bool isNetWorkConnected() const;
    /// Opens the store page of a package through the host.
    void move_app(const std::string& packageId) const;
    /// Shows a web page above the app through the host.
    void openNativeWebView(const std::string& address) const;
    /// Opens the host's update page and ends the process.
    void updateApp() const;
    /// Hands useBanner to the host's banner set-up.
    void initBanner() const;
    /// Hands useInterstitial to the host's interstitial set-up.
    void initInterstitial() const;

    /// Local file name of a downloaded image: the text after the last '/' before the first ".png".
    /// Empty when the address has no ".png" or the name would be empty or a path.
    static std::string getImageName(const std::string& address);
    /// A name that can only mean a file directly in its folder: not empty, no separator, not "." or "..".
    static bool isPlainFileName(const std::string& name);

    // --- promotion schedule -----------------------------------------------------
    /// Reconciles the stored schedule with the list just received (after each init reply).
    void savePopupInfo();
    bool isTimeToShowPopup() const;
    int getPopupIndex() const;
    /// Records that the popup at index was shown (out-of-range indexes store 0).
    void setPopupIndex(int index);

    // --- fields -------------------------------------------------------------------
    bool isBackSound = true;
    std::vector<PopupInfo> popupList;
    int useBanner = 0;
    int useInterstitial = 0;
    int latestVersionCode = 0;
    int serviceActive = 0;
    std::string tvLink;
    std::string tvImage;
    std::string moreAppPackage;
    std::string moreAppIcon;
    int popupPeriodHours = 0;
    float serverTimeMs = 0;
    float popupFixDate = 0;

private:
    Util() = default;
};
