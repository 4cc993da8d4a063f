#pragma once
// Test helpers for the network layer: a cpp-httplib server on a free loopback
// port with the endpoints the net tests need, a port that refuses connections,
// and a frame pump that runs main-thread tasks until a condition holds.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/net/Net.h"
#include "engine/scene/Director.h"

namespace nettest {

/// Deterministic bytes of every value, NULs included.
inline std::string patternBytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return s;
}

class LoopbackServer {
public:
    static constexpr size_t kFileSize = 100 * 1024;
    static constexpr size_t kBigSize = 5000;

    LoopbackServer() {
        server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            if (res.status != 204) res.set_content("status " + std::string(req.matches[1]), "text/plain");
        });
        server_.Get("/redirect",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
        server_.Get("/file", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(patternBytes(kFileSize), "application/octet-stream");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(patternBytes(kBigSize), "application/octet-stream");
        });
        // Same body without a length up front: the cap must hold while it streams.
        server_.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                    const std::string body = patternBytes(kBigSize);
                    if (offset >= body.size()) {
                        sink.done();
                        return true;
                    }
                    const size_t n = std::min<size_t>(1000, body.size() - offset);
                    sink.write(body.data() + offset, n);
                    return true;
                });
        });
        // Promises 1000 bytes, sends 100, closes.
        server_.Get("/short", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t, size_t, httplib::DataSink& sink) {
                                         const std::string part = patternBytes(100);
                                         sink.write(part.data(), part.size());
                                         return false;
                                     });
        });
        // Sends nothing until released.
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            waitForRelease();
            res.set_content("late", "text/plain");
        });
        // Promises 1000 bytes, sends 500, then waits until released and closes.
        server_.Get("/partial-stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [this](size_t, size_t, httplib::DataSink& sink) {
                                         const std::string part = patternBytes(500);
                                         sink.write(part.data(), part.size());
                                         waitForRelease();
                                         return false;
                                     });
        });
        server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                lastBody_ = req.body;
                lastHeaders_ = req.headers;
            }
            res.set_content(req.body, "application/octet-stream");
        });
        // One request per connection: a kept-alive idle connection would hold stop() for seconds.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        // The socket already listens after the bind; early connections wait in its backlog.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }

    ~LoopbackServer() {
        release();
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    /// Lets every stalled handler finish.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }

    /// Waits until a stalled handler holds a request, so its client is surely mid-transfer.
    bool waitStalled() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [this] { return stalled_ > 0; });
    }

    std::string lastBody() {
        std::lock_guard lock(mutex_);
        return lastBody_;
    }
    std::string lastHeader(const std::string& name) {
        std::lock_guard lock(mutex_);
        auto it = lastHeaders_.find(name);
        return it == lastHeaders_.end() ? "" : it->second;
    }

private:
    void waitForRelease() {
        std::unique_lock lock(mutex_);
        ++stalled_;
        cv_.notify_all();
        cv_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
    int stalled_ = 0;  // handlers that have begun waiting for release
    std::string lastBody_;
    httplib::Headers lastHeaders_;
};

/// A loopback port with nothing listening on it, held bound (never listening) while this lives:
/// a port merely found free and let go could be taken by a server of a test running beside this one.
class RefusedPort {
public:
    RefusedPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port_ = ntohs(addr.sin_port);
    }
    ~RefusedPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int fd_;
    int port_ = 0;
};

/// Steps frames (which run main-thread tasks) until done() holds; false after `seconds` of wall time.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = 5.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        engine::Director::getInstance()->step(1.f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Waits without running main-thread tasks until every transfer has queued its report.
inline bool waitQueued(double seconds = 5.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (engine::net::inFlightCount() > 0) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace nettest
