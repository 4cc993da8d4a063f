/*
 * Carries calls between the C++ code and the Android activity. An outgoing call builds a Call
 * object, which finds the running activity and the method anew, and a helper for the signature
 * then invokes it; when a lookup fails or Java throws, the call is skipped or its fallback is
 * returned. The one incoming call, the end of the splash video, is registered as a native method
 * and handed to LogoScene. Java exceptions are cleared after a lookup or call, because most JNI
 * functions must not be used while one is pending.
 */
#include "android/JniHostBridge.h"

#include "Classes/startup/LogoScene.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/base/Utf8.h"

namespace {

/// Clears a pending Java exception; true when there was one. Call it before testing a lookup's
/// result, so a failed lookup never leaves its exception pending.
bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

bool isHighSurrogate(char32_t u) {
    return u >= 0xd800 && u < 0xdc00;
}
bool isLowSurrogate(char32_t u) {
    return u >= 0xdc00 && u < 0xe000;
}

/// Java strings are modified UTF-8 through GetStringUTFChars; going through UTF-16 keeps
/// characters outside the BMP (and NULs) exact. Ill-formed UTF-8 arrives as U+FFFD, so the host
/// never receives text that Java would misread.
jstring toJava(JNIEnv* env, const std::string& utf8) {
    std::u16string u16;
    // UTF-16 needs no more units than UTF-8 has bytes, so the byte count is enough room.
    u16.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        // decode moves i past the character it read; the loop has no increment of its own.
        char32_t cp = engine::utf8::decode(utf8, i);
        if (cp >= 0x10000) {
            // Splits the character into a surrogate pair. U+1F600 becomes 0xF600 after the
            // subtraction; its upper bits give 0x3D, so 0xD83D, and its lower ten bits give 0x200,
            // so 0xDE00.
            cp -= 0x10000;
            u16 += char16_t(0xd800 + (cp >> 10));
            u16 += char16_t(0xdc00 + (cp & 0x3ff));
        } else {
            u16 += char16_t(cp);
        }
    }
    return env->NewString(reinterpret_cast<const jchar*>(u16.data()), jsize(u16.size()));
}

/// UTF-8 of a Java string; a surrogate without its partner (Java strings may hold one) becomes U+FFFD.
std::string fromJava(JNIEnv* env, jstring s) {
    if (!s) return "";
    const jsize n = env->GetStringLength(s);
    const jchar* chars = env->GetStringChars(s, nullptr);
    if (!chars) {  // out of memory in the VM: an exception is pending
        clearException(env);
        return "";
    }
    std::string out;
    out.reserve(size_t(n));
    for (jsize i = 0; i < n; ++i) {
        char32_t cp = chars[i];
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // falls through to the replacement.
        if (isHighSurrogate(cp) && i + 1 < n && isLowSurrogate(chars[i + 1])) {
            // Reverses the split in toJava: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200, which
            // is 0x1F600. The extra increment skips the low half.
            cp = 0x10000 + ((cp - 0xd800) << 10) + (chars[i + 1] - 0xdc00);
            ++i;
        } else if (isHighSurrogate(cp) || isLowSurrogate(cp)) {
            cp = engine::utf8::kReplacement;
        }
        engine::utf8::append(out, cp);
    }
    env->ReleaseStringChars(s, chars);
    return out;
}

// Registered for a static or an instance declaration alike: the second argument is unused.
void JNICALL nativeSplashFinishCallback(JNIEnv*, jobject) {
    // Runs on whatever thread Java calls from; the move to the main thread happens inside
    // LogoScene.
    LogoScene::onHostSplashFinished();
}

}  // namespace

/// The activity object and the method, found for one call; null members mean "skip".
struct JniHostBridge::Call {
    JNIEnv* env = nullptr;
    jobject activity = nullptr;
    jmethodID method = nullptr;

    Call(JniHostBridge& bridge, const char* name, const char* signature) {
        // Emitted before the lookups, so skipped calls are traced too.
        engine::TraceEvent("host").str("method", name).str("signature", signature).emit();
        env = bridge.env();
        activity = bridge.runningActivity(env, name);
        if (!activity) return;
        jclass cls = env->GetObjectClass(activity);
        // Looked up on the object's actual class, so a method declared by a subclass of the
        // configured activity is found as well.
        method = env->GetMethodID(cls, name, signature);
        env->DeleteLocalRef(cls);
        if (clearException(env) || !method) {
            engine::log("HostBridge: method %s%s not found; skipped", name, signature);
            method = nullptr;
        }
    }
    ~Call() {
        // Local references are freed automatically only on return to Java. A thread that stays in
        // native code would collect one per call without this.
        if (env && activity) env->DeleteLocalRef(activity);
    }
    bool ok() const { return method != nullptr; }
};

// Asks a static method of the activity class for the running object. The result is a local
// reference that the caller must delete, as ~Call and reachesHost do; null means the call named by
// forCall is to be skipped.
jobject JniHostBridge::runningActivity(JNIEnv* e, const char* forCall) {
    if (!e || !activityClass_) return nullptr;
    jmethodID getter = e->GetStaticMethodID(activityClass_, "cppCall_logsth", "()Ljava/lang/Object;");
    if (clearException(e) || !getter) {
        engine::log("HostBridge: cppCall_logsth not found; %s skipped", forCall);
        return nullptr;
    }
    jobject activity = e->CallStaticObjectMethod(activityClass_, getter);
    if (clearException(e) || !activity) {
        engine::log("HostBridge: no running activity; %s skipped", forCall);
        return nullptr;
    }
    return activity;
}

// True means only that the activity was obtained; it does not check for the individual host
// methods.
bool JniHostBridge::reachesHost() {
    JNIEnv* e = env();
    jobject activity = runningActivity(e, "reachesHost");
    if (!activity) return false;
    e->DeleteLocalRef(activity);
    return true;
}

// A failure here leaves activityClass_ null, after which runningActivity returns null and the
// calls do nothing or return their fallbacks.
JniHostBridge::JniHostBridge(JavaVM* vm, const std::string& activityClass) : vm_(vm) {
    JNIEnv* e = env();
    if (!e) return;
    jclass local = e->FindClass(activityClass.c_str());
    if (clearException(e) || !local) {
        engine::log("HostBridge: host activity class %s not found", activityClass.c_str());
        return;
    }
    // A local reference ends with the current native call, so the class is kept as a global one.
    // Keeping it also avoids a later FindClass on a natively attached thread, where the
    // application's classes are normally not visible.
    activityClass_ = static_cast<jclass>(e->NewGlobalRef(local));
    e->DeleteLocalRef(local);
}

JniHostBridge::~JniHostBridge() {
    if (JNIEnv* e = env(); e && activityClass_) e->DeleteGlobalRef(activityClass_);
}

// A JNIEnv belongs to one thread, so it is fetched for each call and not stored. A thread the VM
// does not know yet is attached first; null means there is no usable environment.
JNIEnv* JniHostBridge::env() {
    if (!vm_) return nullptr;
    JNIEnv* e = nullptr;
    if (vm_->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6) == JNI_OK) return e;
    if (vm_->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) != JNI_OK) return nullptr;
    return e;
}

void JniHostBridge::callVoid(const char* method, const char* signature) {
    Call c(*this, method, signature);
    if (!c.ok()) return;
    c.env->CallVoidMethod(c.activity, c.method);
    clearException(c.env);
}

void JniHostBridge::callVoidString(const char* method, const std::string& arg) {
    Call c(*this, method, "(Ljava/lang/String;)V");
    if (!c.ok()) return;
    jstring s = toJava(c.env, arg);
    c.env->CallVoidMethod(c.activity, c.method, s);
    clearException(c.env);
    c.env->DeleteLocalRef(s);
}

void JniHostBridge::callVoidInt(const char* method, int arg) {
    Call c(*this, method, "(I)V");
    if (!c.ok()) return;
    c.env->CallVoidMethod(c.activity, c.method, jint(arg));
    clearException(c.env);
}

bool JniHostBridge::callBool(const char* method, bool fallback) {
    Call c(*this, method, "()Z");
    if (!c.ok()) return fallback;
    const jboolean r = c.env->CallBooleanMethod(c.activity, c.method);
    // The exception is tested before the value, since the result of a call that threw has no
    // meaning.
    return clearException(c.env) ? fallback : r == JNI_TRUE;
}

int JniHostBridge::callInt(const char* method, int fallback) {
    Call c(*this, method, "()I");
    if (!c.ok()) return fallback;
    const jint r = c.env->CallIntMethod(c.activity, c.method);
    return clearException(c.env) ? fallback : int(r);
}

std::string JniHostBridge::callString(const char* method, const std::string& fallback) {
    Call c(*this, method, "()Ljava/lang/String;");
    if (!c.ok()) return fallback;
    auto s = static_cast<jstring>(c.env->CallObjectMethod(c.activity, c.method));
    if (clearException(c.env)) return fallback;
    // A null Java string yields the fallback, whereas an empty one stays empty.
    std::string out = s ? fromJava(c.env, s) : fallback;
    if (s) c.env->DeleteLocalRef(s);
    return out;
}

void JniHostBridge::playSplashVideo() {
    // The name and signature must match the host's declaration exactly, including the mixed Jni
    // and JNI endings used below; a mismatch only logs a line and skips the call.
    callVoid("playSplashVideoJNI", "()V");
}
void JniHostBridge::stopMusic() {
    callVoid("stopMusicJni", "()V");
}
void JniHostBridge::moveYoutube(const std::string& link) {
    callVoidString("moveYoutubeJni", link);
}
void JniHostBridge::moveAppStore(const std::string& packageId) {
    callVoidString("moveAppStoreJNI", packageId);
}
bool JniHostBridge::isWifiConnected() {
    return callBool("isWifiConnectedJNI", false);
}
bool JniHostBridge::isNetworkConnected() {
    // Falls back to true, so an unreachable host counts as being online, whereas isWifiConnected
    // falls back to false.
    return callBool("isNetWorkConnectedJNI", true);
}
int JniHostBridge::getVersionCode() {
    return callInt("getVersionCodeJni", 0);
}
void JniHostBridge::initBanner(int v) {
    callVoidInt("initBannerJNI", v);
}
void JniHostBridge::initInterstitial(int v) {
    callVoidInt("initInterstitialJNI", v);
}
void JniHostBridge::showWebView(const std::string& address) {
    callVoidString("showWebViewJNI", address);
}
std::string JniHostBridge::getPackageId() {
    return callString("getPackageID", "");
}
void JniHostBridge::forceUpdateApp() {
    callVoid("forceUpdateAppJNI", "()V");
}

// Binds the splash callback to the activity class. JNI_OnLoad calls it before installing the
// bridge and ignores the result, so a failure shows up only in the log.
bool registerHostNatives(JNIEnv* env, const std::string& activityClass) {
    jclass cls = env->FindClass(activityClass.c_str());
    if (clearException(env) || !cls) {
        engine::log("HostBridge: cannot register natives, class %s not found", activityClass.c_str());
        return false;
    }
    JNINativeMethod entry{const_cast<char*>("nativeSplashFinishCallback"), const_cast<char*>("()V"),
                          reinterpret_cast<void*>(nativeSplashFinishCallback)};
    const bool ok = env->RegisterNatives(cls, &entry, 1) == 0 && !clearException(env);
    env->DeleteLocalRef(cls);
    if (!ok) engine::log("HostBridge: nativeSplashFinishCallback not declared on %s", activityClass.c_str());
    return ok;
}
