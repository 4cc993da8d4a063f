/*
 * Works out each setting when it is asked for. Server addresses first pass a process-wide override
 * with three states: unset leaves the variables in charge, a non-empty text replaces all four, and
 * an empty one sends every role to kNoServer. Since only the override is stored, useServer affects
 * just the calls made after it.
 */
#include "Classes/core/Settings.h"

#include <cstdlib>
#include <optional>

namespace Settings {
namespace {
// Port 0 can never be listened on: a connection there is refused at once, on every machine.
constexpr const char* kNoServer = "http://127.0.0.1:0";
// The order is fixed: the four server functions pick their variable by index.
constexpr const char* kServerVariables[] = {"TAMIRO_RPC_URL", "TAMIRO_REPORT_URL", "TAMIRO_FILE_URL",
                                            "TAMIRO_POLICY_URL"};

std::optional<std::string>& serverOverride() {
    static std::optional<std::string> base;
    return base;
}

std::string server(const char* variable) {
    if (const auto& base = serverOverride()) return base->empty() ? kNoServer : *base;
    return get(variable, kNoServer);
}

// The fallback counts only when the variable is unset or empty; any other unlisted text, "TRUE"
// included, reads as false.
bool flag(const char* name, bool fallback) {
    const std::string v = get(name, fallback ? "1" : "0");
    return v == "1" || v == "true" || v == "yes" || v == "on";
}
}  // namespace

std::string get(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

void useServer(const std::string& base) {
    serverOverride() = base;
}

bool serverGiven() {
    if (const auto& base = serverOverride()) return !base->empty();
    for (const char* v : kServerVariables)
        if (!get(v, "").empty()) return true;
    return false;
}

std::string rpcServer() {
    return server(kServerVariables[0]);
}
std::string reportServer() {
    return server(kServerVariables[1]);
}
std::string fileServer() {
    return server(kServerVariables[2]);
}
std::string policyServer() {
    return server(kServerVariables[3]);
}
std::string hostActivityClass() {
    return get("TAMIRO_HOST_ACTIVITY", "org/tamiro/app/AppActivity");
}

std::string desktopPackageId() {
    return get("TAMIRO_PACKAGE_ID", "com.tamiro.minigame");
}
int desktopVersionCode() {
    // A text that does not start with a number gives 0, not 100.
    return std::atoi(get("TAMIRO_VERSION_CODE", "100").c_str());
}
bool desktopWifiConnected() {
    return flag("TAMIRO_WIFI", true);
}
bool desktopNetworkConnected() {
    return flag("TAMIRO_NETWORK", true);
}

}  // namespace Settings
