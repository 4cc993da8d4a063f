/*
 * Keeps the app-wide state in one lazily created object and forwards host requests to the bridge
 * installed at the time of the call. The sound switch and the popup schedule come from the user
 * store, while the server's values live in fields that init resets. savePopupInfo and
 * setPopupIndex use popupFixDate, so that field must be filled before either is called.
 */
#include "Classes/core/Util.h"

#include "Classes/core/HostBridge.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/base/Log.h"
#include "engine/platform/Process.h"
#include "engine/store/UserDefault.h"

namespace {
engine::UserDefault& store() {
    return *engine::UserDefault::getInstance();
}
}  // namespace

Util* Util::s_player = nullptr;

Util* Util::getInstance() {
    if (!s_player) {
        // The pointer is set before init runs, so a nested getInstance call would return this
        // object instead of making a second one.
        s_player = new Util();
        s_player->init();
    }
    return s_player;
}

void Util::init() {
    popupList.clear();
    useBanner = useInterstitial = latestVersionCode = serviceActive = 0;
    tvLink.clear();
    tvImage.clear();
    moreAppPackage.clear();
    moreAppIcon.clear();
    popupPeriodHours = 0;
    serverTimeMs = 0;
    popupFixDate = 0;
    isBackSound = store().getBoolForKey("isBackSound", true);
    applySoundSwitchToMusic();
}

void Util::applySoundSwitchToMusic() const {
    if (isBackSound) return;
    engine::MusicPlayer* music = engine::MusicPlayer::getInstance();
    music->setBackgroundMusicVolume(0);
    music->setEffectsVolume(0);
}

std::string Util::getLanguage() const {
    return store().getIntegerForKey("is_korean", 1) == 1 ? "korean" : "english";
}

std::string Util::getPackageID() const {
    return HostBridge::get().getPackageId();
}
int Util::getVersionCode() const {
    return HostBridge::get().getVersionCode();
}
bool Util::isWifiConnected() const {
    return HostBridge::get().isWifiConnected();
}
bool Util::isNetWorkConnected() const {
    return HostBridge::get().isNetworkConnected();
}
void Util::move_app(const std::string& packageId) const {
    HostBridge::get().moveAppStore(packageId);
}
void Util::openNativeWebView(const std::string& address) const {
    HostBridge::get().showWebView(address);
}

void Util::updateApp() const {
    engine::log(">>>> Send JNI Update");
    HostBridge::get().forceUpdateApp();
    engine::exitProcess(0);
}

void Util::initBanner() const {
    HostBridge::get().initBanner(useBanner);
}
void Util::initInterstitial() const {
    HostBridge::get().initInterstitial(useInterstitial);
}

std::string Util::getImageName(const std::string& address) {
    const size_t png = address.find(".png");
    if (png == std::string::npos) return "";
    const size_t slash = address.rfind('/', png);
    if (slash == std::string::npos) return "";
    // Text behind the extension is kept: "a/icon.png?v=2" gives "icon.png?v=2", while
    // "a/icon.png?p=x/y" fails the name check and gives "".
    std::string name = address.substr(slash + 1);
    // The name becomes a file in the writable folder: never a path or a dot entry.
    return isPlainFileName(name) ? name : "";
}

bool Util::isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

void Util::savePopupInfo() {
    const float stored = store().getFloatForKey("popup_setting_time", -1);
    bool keep;
    // Without a stored stamp, an existing popup_index keeps the schedule. With one, only a stamp
    // equal to popupFixDate does; otherwise the schedule restarts at popup 0 with its show time
    // cleared.
    if (stored < 0)
        keep = store().getIntegerForKey("popup_index", -1) >= 0;
    else
        keep = stored == popupFixDate;
    if (keep) return;
    store().setIntegerForKey("popup_index", 0);
    store().setFloatForKey("interval_popup_time", 0);
    store().setFloatForKey("popup_setting_time", popupFixDate);
    store().flush();
}

bool Util::isTimeToShowPopup() const {
    const float last = store().getFloatForKey("interval_popup_time", 0);
    // Hours become milliseconds: 24 gives 86400000. While serverTimeMs and the stored time are
    // both 0, the strict comparison below answers false.
    const float period = float(popupPeriodHours) * 3600000.0f;
    return last + period < serverTimeMs;
}

int Util::getPopupIndex() const {
    return store().getIntegerForKey("popup_index", -1);
}

void Util::setPopupIndex(int index) {
    // Checked against the current popupList, so the list must be filled first: with three popups,
    // 3 or -1 is stored as 0.
    const int stored = index >= 0 && size_t(index) < popupList.size() ? index : 0;
    store().setIntegerForKey("popup_index", stored);
    store().setFloatForKey("interval_popup_time", serverTimeMs);
    store().setFloatForKey("popup_setting_time", popupFixDate);
    store().flush();
}
