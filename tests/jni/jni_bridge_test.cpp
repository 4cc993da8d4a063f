// The JNI host bridge against a real JVM and a Java host class.
#include <gtest/gtest.h>
#include <jni.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Classes/startup/LogoScene.h"
#include "android/JniHostBridge.h"
#include "engine/audio/AudioBackend.h"
#include "engine/base/MainThread.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/HeadlessRunner.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/UserDefault.h"

namespace {

JavaVM* g_vm = nullptr;
JNIEnv* g_env = nullptr;

class JniBridge : public ::testing::Test {
protected:
    /// Type name of the running scene's layer ("" while none).
    static std::string screen() {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        return scene && !scene->getChildren().empty() ? scene->getChildren().front()->getTypeName() : "";
    }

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
        jstring s = takeCallsString();
        const char* chars = g_env->GetStringUTFChars(s, nullptr);
        std::string out = chars;
        g_env->ReleaseStringUTFChars(s, chars);
        return out;
    }

    /// The same, as the exact UTF-16 units Java holds.
    std::u16string takeCallsUtf16() {
        jstring s = takeCallsString();
        const jchar* chars = g_env->GetStringChars(s, nullptr);
        std::u16string out(reinterpret_cast<const char16_t*>(chars), size_t(g_env->GetStringLength(s)));
        g_env->ReleaseStringChars(s, chars);
        return out;
    }

    /// Makes the Java host answer getPackageID with exactly these UTF-16 units.
    void setPackageIdReply(const std::u16string& units) {
        jclass cls = g_env->FindClass("TestHostActivity");
        jfieldID f = g_env->GetStaticFieldID(cls, "packageId", "Ljava/lang/String;");
        jstring s = g_env->NewString(reinterpret_cast<const jchar*>(units.data()), jsize(units.size()));
        g_env->SetStaticObjectField(cls, f, s);
        g_env->DeleteLocalRef(s);
    }

private:
    jstring takeCallsString() {
        jclass cls = g_env->FindClass("TestHostActivity");
        jmethodID m = g_env->GetStaticMethodID(cls, "takeCalls", "()Ljava/lang/String;");
        return static_cast<jstring>(g_env->CallStaticObjectMethod(cls, m));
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
    EXPECT_EQ(takeCallsUtf16(), u"showWebViewJNI:\uC548\uB155 \U0001F600");
}

// Text that is not well formed on either side crosses as U+FFFD, one per broken piece, so
// neither Java nor our UTF-8 consumers ever see an ill-formed string.
TEST_F(JniBridge, IllFormedUtf8ArgumentsArriveAsReplacementCharacters) {
    const struct {
        std::string utf8;
        std::u16string java;
    } cases[] = {
        {"\xC0\x80", u"\uFFFD\uFFFD"},                          // overlong NUL
        {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},                // overlong, three bytes
        {"\xF7\xBF\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},      // past U+10FFFF (lead F7)
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},      // past U+10FFFF (lead F4)
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},                // an encoded surrogate
        {"a\x80z", u"a\uFFFDz"},                                // stray continuation byte
        {"\xE2\x82", u"\uFFFD"},                                // cut short at the end
        {"\xE2\x82Z\xF0\x9F\x98", u"\uFFFDZ\uFFFD"},            // cut short, then going on
        {"\xF0\x9F\x98\x80\xEF\xBF\xBF", u"\U0001F600\uFFFF"},  // edges that are fine
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},   // NUL is a character
    };
    JniHostBridge bridge(g_vm, "TestHostActivity");
    takeCalls();
    for (const auto& c : cases) {
        bridge.showWebView(c.utf8);
        EXPECT_EQ(takeCallsUtf16(), u"showWebViewJNI:" + c.java) << ::testing::PrintToString(c.utf8);
    }
}

TEST_F(JniBridge, UnpairedSurrogatesFromJavaArriveAsReplacementCharacters) {
    const struct {
        std::u16string java;
        std::string utf8;
    } cases[] = {
        {u"id\xD83D", "id\xEF\xBF\xBD"},                          // high surrogate at the end
        {u"a\xDE00z", "a\xEF\xBF\xBDz"},                          // low surrogate alone
        {u"\xD83Dx", "\xEF\xBF\xBDx"},                            // high surrogate, then no low one
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // the pair the wrong way round
        {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // a lone one, then a real pair
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},     // NUL is a character
    };
    JniHostBridge bridge(g_vm, "TestHostActivity");
    for (const auto& c : cases) {
        setPackageIdReply(c.java);
        EXPECT_EQ(bridge.getPackageId(), c.utf8) << ::testing::PrintToString(c.java);
    }
    setPackageIdReply(u"com.example.\uD55C\uAE00.\U0001F600");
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

// The host's end-of-video call comes on a Java thread: it runs nothing there, and on the main thread the
// splash that is showing moves on (to the consent form on a first run).
TEST_F(JniBridge, SplashFinishFromAJavaThreadMovesTheSplashOnFromTheMainThread) {
    const std::string store = ::testing::TempDir() + "jni_splash_" + std::to_string(::getpid()) + ".sqlite";
    engine::UserDefault::destroyInstance();
    engine::UserDefault::setFilePath(store);
    engine::FileUtils::getInstance().addSearchRoot(TAMIRO_ASSET_DIR);
    engine::audio::useVirtualBackend();
    engine::MainThread::markMainThread();
    engine::MainThread::runPending();
    {
        engine::HeadlessRunner run;
        run.start(LogoScene::createScene());
        ASSERT_EQ(screen(), "LogoScene");
        jclass cls = g_env->FindClass("TestHostActivity");
        jmethodID m = g_env->GetStaticMethodID(cls, "finishSplashFromThread", "()V");
        g_env->CallStaticVoidMethod(cls, m);
        ASSERT_FALSE(g_env->ExceptionCheck());
        // Nothing ran on the Java thread: the work waits in the main-thread queue.
        EXPECT_EQ(engine::MainThread::pendingCount(), 1u);
        EXPECT_EQ(screen(), "LogoScene");
        run.advance(0.6);  // the splash leaves half a second after the report
        run.step(1);
        EXPECT_EQ(screen(), "PrivacyPopupScene");
    }
    engine::Director::getInstance()->reset();
    engine::audio::shutdown();
    engine::UserDefault::destroyInstance();
    engine::UserDefault::setFilePath("");
    std::remove(store.c_str());
}

}  // namespace
