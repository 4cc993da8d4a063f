#pragma once
// Settings that are not stored: server addresses, the host activity's class
// and the desktop host's answers. Compiled-in defaults point at the local dev
// server; on desktop each can be overridden by an environment variable.

#include <string>

namespace Settings {

/// Base address of the RPC server ("TAMIRO_RPC_URL").
std::string rpcServer();
/// Base address of the report server ("TAMIRO_REPORT_URL").
std::string reportServer();
/// Base address of the bundle file server ("TAMIRO_FILE_URL").
std::string fileServer();
/// Base address of the policy web site ("TAMIRO_POLICY_URL").
std::string policyServer();
/// JNI name of the host activity class ("TAMIRO_HOST_ACTIVITY").
std::string hostActivityClass();

/// Desktop host answers.
std::string desktopPackageId();  // "TAMIRO_PACKAGE_ID"
int desktopVersionCode();        // "TAMIRO_VERSION_CODE"
bool desktopWifiConnected();     // "TAMIRO_WIFI" (1/0)
bool desktopNetworkConnected();  // "TAMIRO_NETWORK" (1/0)

/// A text setting: the environment variable when set and non-empty, else fallback.
std::string get(const char* name, const std::string& fallback);

}  // namespace Settings
