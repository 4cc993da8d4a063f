#pragma once
// The host bridge over JNI. Every call first asks the host activity class for
// the running activity (static "cppCall_logsth", "()Ljava/lang/Object;"),
// then calls the named instance method with its exact signature. A class or
// method that cannot be found skips the call and yields the default, with
// the pending Java exception cleared.

#include <jni.h>

#include <string>

#include "Classes/core/HostBridge.h"

class JniHostBridge : public HostBridge {
public:
    /// activityClass: JNI class name ("org/example/AppActivity"); the class is looked up once, here.
    JniHostBridge(JavaVM* vm, const std::string& activityClass);
    ~JniHostBridge() override;

    /// True when the host activity class hands over a running activity.
    bool reachesHost() override;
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

private:
    struct Call;
    JNIEnv* env();
    /// The running activity (a local reference) from "cppCall_logsth", or null with a log line naming
    /// forCall.
    jobject runningActivity(JNIEnv* env, const char* forCall);
    void callVoid(const char* method, const char* signature);
    void callVoidString(const char* method, const std::string& arg);
    void callVoidInt(const char* method, int arg);
    bool callBool(const char* method, bool fallback);
    int callInt(const char* method, int fallback);
    std::string callString(const char* method, const std::string& fallback);

    JavaVM* vm_;
    jclass activityClass_ = nullptr;  // global reference
};

/// Registers the native entry nativeSplashFinishCallback on the host activity class. Returns success.
bool registerHostNatives(JNIEnv* env, const std::string& activityClass);
