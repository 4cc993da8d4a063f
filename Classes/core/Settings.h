#pragma once
// Settings that are not stored: server addresses, the host activity's class
// and the desktop host's answers. On desktop each can be set by an environment
// variable. No server address is compiled in: unless one is given (the
// program's `--server URL`, or these variables), every request goes to an
// address that refuses at once, so a run never talks to whatever happens to
// listen on some default port.

#include <string>

namespace Settings {

/// One base address for every server role (the program's `--server URL`); it wins over the variables
/// below. An empty text means no server at all, variables included (automation runs repeat anywhere).
void useServer(const std::string& base);
/// Whether any server address was given, by useServer or by a variable.
bool serverGiven();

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
