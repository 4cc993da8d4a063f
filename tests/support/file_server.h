#pragma once
// A small file server on a free loopback port for download tests: serves the
// bodies it is given by path, answers 404 for everything else, and can hold
// a reply until it is released (to catch a transfer in flight).

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace nettest {

class FileServer {
public:
    FileServer() {
        server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            auto it = files_.find(req.path);
            if (it == files_.end()) {
                res.status = 404;
                return;
            }
            const std::string body = it->second;
            if (held_.count(req.path)) {
                ++waiting_;
                cv_.notify_all();
                cv_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
            }
            res.set_content(body, "application/octet-stream");
        });
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() that comes before the listening loop has started is lost, and the loop then never ends:
        // a test that never asks for a file would hang in the destructor.
        for (int i = 0; i < 5000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FileServer() {
        release();
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    /// Serves body at path (replacing an earlier one).
    void put(const std::string& path, std::string body) {
        std::lock_guard lock(mutex_);
        files_[path] = std::move(body);
    }
    /// Replies for path wait until release().
    void hold(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    /// Waits until a held request has arrived; false after a few seconds.
    bool waitForHeldRequest() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(5), [this] { return waiting_ > 0; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::string, std::string> files_;
    std::set<std::string> held_;
    int waiting_ = 0;
    bool released_ = false;
};

}  // namespace nettest
