#pragma once
// A local stand-in for the maker's four servers on one loopback port:
//   RPC     POST /rpc/mobile/other/main/init/v2        the reply its scenario gives
//   report  POST /rpc/mobile/advertise/show|click      "ok"
//   file    GET  /ssl_version.html, /ssl.zip, /image/... the bundle and the promotion pictures
//   policy  GET  /policy/(kr|en)/(service|privacy)/    small pages
// Every request gets one log line. In the "down" scenario the port is held
// but refuses every connection. The port is the server's alone: a port that
// another program listens on is an error, never shared.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/devserver/Bundle.h"
#include "tools/devserver/Scenario.h"

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace devserver {

struct Options {
    Scenario scenario = Scenario::kNormal;
    /// 0 picks a free port.
    int port = 0;
    std::string bundleVersion = "1";
    /// How long the slow scenario holds the configuration reply.
    double slowSeconds = reply::kSlowSeconds;
    /// Zip this folder's files as the bundle instead of the built-in ones.
    std::string bundleFolder;
    /// Where the request lines go (stderr when unset).
    std::function<void(const std::string& line)> log;
};

/// One request as the server received it.
struct Received {
    std::string method, path, body;
};

class DevServer {
public:
    explicit DevServer(Options options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    /// Takes the port and serves on a thread of its own. False (with a log line) when it cannot.
    bool start();
    /// Stops serving (a delayed reply is cut short) and frees the port.
    void stop();
    int port() const { return port_; }
    /// After a failed start: whether it failed because the port was in use.
    bool portBusy() const { return portBusy_; }
    /// "http://127.0.0.1:PORT" + path.
    std::string url(const std::string& path = "") const;

    /// Every request received so far, in order.
    std::vector<Received> received() const;
    /// Answers the init request with body and status instead of the scenario's reply.
    void setInitReply(std::string body, int status = 200);
    /// Serves content at path from now on (a file the scenario does not have, or a new version of one).
    void putFile(const std::string& path, std::string content);
    /// Answers GETs of a file path with status and no body from now on.
    void failFile(const std::string& path, int status);
    /// Sends the configuration replies the slow scenario is holding now, and holds no later ones: a test
    /// that needs the reply to come after some moment holds it long and lets it go at that moment.
    void releaseHeld();

private:
    void route();
    void logLine(const Received& r, int status);
    /// Waits up to seconds unless stop() or releaseHeld() is called meanwhile; false when stopped.
    bool holdUnlessStopped(double seconds);
    bool holdRefusingPort();
    std::string busyMessage() const;
    /// Answers a GET of path as putFile or failFile said; false when neither covers it.
    bool serveOverride(const std::string& path, httplib::Response& res, const char* type);

    Options options_;
    Bundle bundle_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> serving_{false};
    int refusingSocket_ = -1;
    int port_ = 0;
    bool portBusy_ = false;

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    bool released_ = false;
    std::vector<Received> received_;
    struct Reply {
        std::string body;
        int status;
    };
    std::optional<Reply> initReply_;
    std::map<std::string, std::string> files_;
    std::map<std::string, int> failing_;
};

}  // namespace devserver
