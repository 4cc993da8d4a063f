// The library's load entry on Android: registers the native entry on the host
// activity class and installs the JNI host bridge.
#include <jni.h>

#include <memory>

#include "Classes/core/Settings.h"
#include "android/JniHostBridge.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    const std::string activityClass = Settings::hostActivityClass();
    registerHostNatives(env, activityClass);
    HostBridge::install(std::make_unique<JniHostBridge>(vm, activityClass));
    return JNI_VERSION_1_6;
}
