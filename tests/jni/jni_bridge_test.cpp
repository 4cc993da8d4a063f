// The JNI host bridge against a real JVM and a Java host class.
#include <gtest/gtest.h>
#include <jni.h>

#include <string>

#include "android/JniHostBridge.h"
#include "engine/base/MainThread.h"

namespace {

JavaVM* g_vm = nullptr;
JNIEnv* g_env = nullptr;

class JniBridge : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string classpath = std::string("-Djava.class.path=") + JNI_TEST_CLASSPATH;
        JavaVMOption options[2];
        options[0].optionString = classpath.data();
        options[1].optionString = const_cast<char*>("-Xss4m");
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        ASSERT_EQ(JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&g_env), &args), JNI_OK);
        ASSERT_TRUE(registerHostNatives(g_env, "TestHostActivity"));
    }

    /// The calls the Java host recorded since the last look, joined with '|'.
    std::string takeCalls() {
        jclass cls = g_env->FindClass("TestHostActivity");
        jmethodID m = g_env->GetStaticMethodID(cls, "takeCalls", "()Ljava/lang/String;");
        auto s = static_cast<jstring>(g_env->CallStaticObjectMethod(cls, m));
        const char* chars = g_env->GetStringUTFChars(s, nullptr);
        std::string out = chars;
        g_env->ReleaseStringUTFChars(s, chars);
        return out;
    }
};

TEST_F(JniBridge, PresentMethodsGetTheirArgumentsAndResults) {
    JniHostBridge bridge(g_vm, "TestHostActivity");
    takeCalls();
    bridge.playSplashVideo();
    bridge.moveYoutube("https://example.com/watch?v=1");
    bridge.moveAppStore("com.example.other");
    bridge.initBanner(3);
    bridge.showWebView("http://127.0.0.1/policy/kr/privacy/");
    EXPECT_EQ(
        takeCalls(),
        "playSplashVideoJNI|moveYoutubeJni:https://example.com/watch?v=1|moveAppStoreJNI:com.example.other|"
        "initBannerJNI:3|showWebViewJNI:http://127.0.0.1/policy/kr/privacy/");
    EXPECT_TRUE(bridge.isWifiConnected());
    EXPECT_EQ(bridge.getVersionCode(), 42);
    // Korean and an emoji outside the BMP survive the trip in UTF-8.
    EXPECT_EQ(bridge.getPackageId(), "com.example.\xED\x95\x9C\xEA\xB8\x80.\xF0\x9F\x98\x80");
}

TEST_F(JniBridge, UnicodeArgumentsArriveIntact) {
    JniHostBridge bridge(g_vm, "TestHostActivity");
    takeCalls();
    bridge.showWebView("\xEC\x95\x88\xEB\x85\x95 \xF0\x9F\x98\x80");
    jclass cls = g_env->FindClass("TestHostActivity");
    jmethodID m = g_env->GetStaticMethodID(cls, "takeCalls", "()Ljava/lang/String;");
    auto s = static_cast<jstring>(g_env->CallStaticObjectMethod(cls, m));
    const jchar* chars = g_env->GetStringChars(s, nullptr);
    const std::u16string got(reinterpret_cast<const char16_t*>(chars), g_env->GetStringLength(s));
    g_env->ReleaseStringChars(s, chars);
    EXPECT_EQ(got, u"showWebViewJNI:\uC548\uB155 \U0001F600");
}

TEST_F(JniBridge, MissingMethodsAndExceptionsGiveDefaults) {
    JniHostBridge bridge(g_vm, "TestHostActivity");
    takeCalls();
    bridge.stopMusic();                        // not declared
    EXPECT_TRUE(bridge.isNetworkConnected());  // not declared: default true
    bridge.initInterstitial(1);                // declared with another signature
    bridge.forceUpdateApp();                   // throws inside Java
    EXPECT_FALSE(g_env->ExceptionCheck());
    EXPECT_EQ(takeCalls(), "forceUpdateAppJNI");
    // The bridge still works after the exception.
    EXPECT_EQ(bridge.getVersionCode(), 42);
}

TEST_F(JniBridge, UnknownHostClassSkipsEverything) {
    JniHostBridge bridge(g_vm, "no/such/Activity");
    EXPECT_FALSE(bridge.isWifiConnected());
    EXPECT_TRUE(bridge.isNetworkConnected());
    EXPECT_EQ(bridge.getVersionCode(), 0);
    EXPECT_EQ(bridge.getPackageId(), "");
    EXPECT_FALSE(g_env->ExceptionCheck());
}

TEST_F(JniBridge, SplashFinishFromAJavaThreadIsPostedToTheMainThread) {
    engine::MainThread::markMainThread();
    engine::MainThread::runPending();
    jclass cls = g_env->FindClass("TestHostActivity");
    jmethodID m = g_env->GetStaticMethodID(cls, "finishSplashFromThread", "()V");
    g_env->CallStaticVoidMethod(cls, m);
    ASSERT_FALSE(g_env->ExceptionCheck());
    // Nothing ran on the Java thread: the work waits in the main-thread queue.
    EXPECT_EQ(engine::MainThread::pendingCount(), 1u);
    engine::MainThread::runPending();
    EXPECT_EQ(engine::MainThread::pendingCount(), 0u);
}

}  // namespace
