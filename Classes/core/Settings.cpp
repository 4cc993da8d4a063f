/*
 * Reads the environment on every call and caches nothing, so a changed variable counts from the
 * next read. All the accessors go through get, which treats an empty variable like an unset one.
 */
#include "Classes/core/Settings.h"

#include <cstdlib>

namespace Settings {
namespace {
// The dev server (tools/devserver) serves every role on one loopback port.
constexpr const char* kDevServer = "http://127.0.0.1:18080";

// Matching is exact and case-sensitive: a set value such as "TRUE" gives false even when the
// fallback is true.
bool flag(const char* name, bool fallback) {
    const std::string v = get(name, fallback ? "1" : "0");
    return v == "1" || v == "true" || v == "yes" || v == "on";
}
}  // namespace

std::string get(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string rpcServer() {
    return get("TAMIRO_RPC_URL", kDevServer);
}
std::string reportServer() {
    return get("TAMIRO_REPORT_URL", kDevServer);
}
std::string fileServer() {
    return get("TAMIRO_FILE_URL", kDevServer);
}
std::string policyServer() {
    return get("TAMIRO_POLICY_URL", kDevServer);
}
std::string hostActivityClass() {
    return get("TAMIRO_HOST_ACTIVITY", "org/tamiro/app/AppActivity");
}

std::string desktopPackageId() {
    return get("TAMIRO_PACKAGE_ID", "com.tamiro.minigame");
}
int desktopVersionCode() {
    // Text that does not start with a number gives 0, not the default 100.
    return std::atoi(get("TAMIRO_VERSION_CODE", "100").c_str());
}
bool desktopWifiConnected() {
    return flag("TAMIRO_WIFI", true);
}
bool desktopNetworkConnected() {
    return flag("TAMIRO_NETWORK", true);
}

}  // namespace Settings
