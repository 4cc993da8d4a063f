#include "desktop/DesktopHostBridge.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "Classes/core/Settings.h"
#include "Classes/startup/LogoScene.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/Trace.h"
#include "engine/platform/Process.h"

// POSIX leaves this variable for the program to declare. It is passed on so the browser opener
// gets this process's environment.
extern char** environ;

namespace {

void traceCall(const char* method, const std::string& arg = {}) {
    engine::TraceEvent e("host");
    e.str("method", method);
    if (!arg.empty()) e.str("arg", arg);
    e.emit();
}

bool isWebAddress(const std::string& s) {
    if (s.rfind("http://", 0) != 0 && s.rfind("https://", 0) != 0) return false;
    // Read as unsigned char so that bytes from 0x80 up, as in UTF-8 text, count as large values
    // and pass; as negative chars they would fall below 0x21.
    for (unsigned char c : s)
        if (c < 0x21 || c == 0x7f) return false;  // no spaces or control characters
    return true;
}

}  // namespace

DesktopHostBridge::DesktopHostBridge(bool automation)
    : automation_(automation),
      wifi_(Settings::desktopWifiConnected()),
      network_(Settings::desktopNetworkConnected()),
      shutdownStep_(engine::addShutdownStep([this] {
          cancelSplashStandIn();
          closeOpeners();
      })) {}

DesktopHostBridge::~DesktopHostBridge() {
    engine::removeShutdownStep(shutdownStep_);
    cancelSplashStandIn();
    closeOpeners();
}

void DesktopHostBridge::closeOpeners() {
    std::lock_guard lock(openers_->mutex);
    openers_->closed = true;
}

void DesktopHostBridge::playSplashVideo() {
    traceCall("playSplashVideoJNI");
    if (automation_) return;
    cancelSplashStandIn();  // a second request starts the pause afresh
    // Must come after the cancel, which sets the flag to true; left so, the new thread would
    // return at once. The old thread is joined by now, so nobody else reads the flag here.
    splashCancelled_ = false;
    // No video on desktop: the "video" ends after a short pause, unless the process ends first.
    splashThread_ = std::thread([this] {
        // wait_for gives back the predicate's value: true when cancelled, which ends the thread
        // without a report, and false when the 800 ms ran out. Because of the predicate, a
        // spurious wake-up does not cut the pause short.
        std::unique_lock lock(splashMutex_);
        if (splashWake_.wait_for(lock, std::chrono::milliseconds(800), [this] { return splashCancelled_; }))
            return;
        // Posted under the lock: a cancel waits for it, so the queue still exists while it is posted.
        LogoScene::onHostSplashFinished();
    });
}

void DesktopHostBridge::cancelSplashStandIn() {
    {
        // The flag changes under the lock so that the change cannot slip in between the thread's
        // check of it and its going to sleep, where the notify would be missed.
        std::lock_guard lock(splashMutex_);
        splashCancelled_ = true;
    }
    splashWake_.notify_all();
    // Joined with the lock released: the thread has to take the mutex again to leave its wait, so
    // joining while holding it would hang. When no splash was started, or a cancel already joined
    // it, there is nothing to join.
    if (splashThread_.joinable()) splashThread_.join();
}

void DesktopHostBridge::stopMusic() {
    traceCall("stopMusicJni");
}

void DesktopHostBridge::moveYoutube(const std::string& link) {
    traceCall("moveYoutubeJni", link);
    openInBrowser(link);
}

void DesktopHostBridge::moveAppStore(const std::string& packageId) {
    traceCall("moveAppStoreJNI", packageId);
    engine::log("DesktopHost: no app store on desktop; would open the page of %s", packageId.c_str());
    // A button that does nothing visible says once, where the family can see it, what it would have done.
    if (!automation_ && toldAddresses_.insert("store:" + packageId).second)
        std::fprintf(stderr, "tamiro: no app store on the desktop; on a phone this opens the store page of %s\n",
                     packageId.c_str());
}

bool DesktopHostBridge::isWifiConnected() {
    traceCall("isWifiConnectedJNI");
    return wifi_;
}

bool DesktopHostBridge::isNetworkConnected() {
    traceCall("isNetWorkConnectedJNI");
    return network_;
}

int DesktopHostBridge::getVersionCode() {
    traceCall("getVersionCodeJni");
    return Settings::desktopVersionCode();
}

void DesktopHostBridge::initBanner(int useBanner) {
    traceCall("initBannerJNI", std::to_string(useBanner));
    engine::log("DesktopHost: no advertising on desktop (banner %d)", useBanner);
}

void DesktopHostBridge::initInterstitial(int useInterstitial) {
    traceCall("initInterstitialJNI", std::to_string(useInterstitial));
    engine::log("DesktopHost: no advertising on desktop (interstitial %d)", useInterstitial);
}

void DesktopHostBridge::showWebView(const std::string& address) {
    traceCall("showWebViewJNI", address);
    openInBrowser(address);
}

std::string DesktopHostBridge::getPackageId() {
    traceCall("getPackageID");
    return Settings::desktopPackageId();
}

void DesktopHostBridge::forceUpdateApp() {
    traceCall("forceUpdateAppJNI");
    engine::log("DesktopHost: no update page on desktop");
}

void DesktopHostBridge::openInBrowser(const std::string& address) {
    if (automation_) return;
    if (!isWebAddress(address)) {
        engine::log("DesktopHost: not a web address, not opened: %s", address.c_str());
        return;
    }
    if (access("/usr/bin/xdg-open", X_OK) != 0) {
        notOpened(address, "no link opener (xdg-open, from xdg-utils)");
        return;
    }
    // The address is one argument of a program run directly: no shell ever sees it. The opener's own
    // output (a dozen lines when it finds no browser) is not the family's business: its exit status is.
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(address.c_str()), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, "/usr/bin/xdg-open", &quiet, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    if (!started) {
        notOpened(address, "the link opener xdg-open could not be started");
        return;
    }
    // The opener may take its time (a browser it starts can keep it waiting): its end is waited for off
    // the main thread, and a failure is reported on it, unless the process is ending by then.
    std::thread([pid, address, openers = openers_, this] {
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        std::lock_guard lock(openers->mutex);
        if (openers->closed) return;
        const std::string why = "no browser to open it (xdg-open ended with status " +
                                std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        engine::MainThread::post([this, address, why, openers] {
            std::lock_guard lock(openers->mutex);
            if (!openers->closed) notOpened(address, why.c_str());
        });
    }).detach();
}

void DesktopHostBridge::notOpened(const std::string& address, const std::string& why) {
    engine::log("DesktopHost: link not opened: %s; address: %s", why.c_str(), address.c_str());
    // The window's log goes to a file, so the terminal is told too, once for each address: it can be
    // opened by hand.
    if (toldAddresses_.insert(address).second)
        std::fprintf(stderr, "tamiro: cannot open a link here, %s; open it yourself: %s\n", why.c_str(),
                     address.c_str());
}
