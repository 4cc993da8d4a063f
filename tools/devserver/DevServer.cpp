#include "tools/devserver/DevServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "tools/devserver/Pictures.h"

namespace devserver {
namespace {

constexpr const char* kHost = "127.0.0.1";

// Any language but "kr" gives English and any page but "service" gives the privacy title; the
// policy route lets just kr, en, service and privacy through.
const char* pageTitle(const std::string& lang, const std::string& page) {
    if (lang == "kr") return page == "service" ? "서비스 이용 약관" : "개인정보 처리방침";
    return page == "service" ? "Terms of Service" : "Privacy Policy";
}

/// A request body fit for one log line: line breaks shown as \n, long bodies shortened.
std::string oneLine(const std::string& body) {
    // Counts bytes of the body, not of the output, so escaped line breaks can make the result
    // longer. A body of 301 bytes shows 300 of them and "... (301 bytes)".
    constexpr size_t kShown = 300;
    std::string out;
    for (size_t i = 0; i < body.size() && i < kShown; ++i) {
        const char c = body[i];
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    if (body.size() > kShown) out += "... (" + std::to_string(body.size()) + " bytes)";
    return out;
}

/// Whether binding the port fails because it is in use (a listener, or connections still closing).
bool portTaken(int port) {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) return false;
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, kHost, &address.sin_addr);
    const bool taken = ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                       errno == EADDRINUSE;
    ::close(sock);
    return taken;
}

/// Whether a connection to the port is taken (by a listener, not a mere bound socket).
bool someoneListens(int port) {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, kHost, &address.sin_addr);
    const bool answered = ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(sock);
    return answered;
}

long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

DevServer::DevServer(Options options)
    : options_(std::move(options)), server_(std::make_unique<httplib::Server>()) {
    // The library's default shares the port (SO_REUSEPORT): a second server on it would silently take
    // part of the traffic. Only the address is reused, so a restart is not kept out by TIME_WAIT while
    // a port someone listens on stays theirs.
    server_->set_socket_options([](int sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (!options_.log)
        options_.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    std::string error;
    bundle_ = makeBundle(options_.bundleVersion, options_.bundleFolder, error);
    if (!error.empty()) options_.log("devserver: no bundle archive: " + error);
    files_ = options_.scenario == Scenario::kBadPictures ? drawBadPictures() : drawPictures();
    route();
}

DevServer::~DevServer() {
    stop();
}

std::string DevServer::url(const std::string& path) const {
    // The port is known after a successful start(), so an address built earlier is of no use.
    return "http://" + std::string(kHost) + ":" + std::to_string(port_) + path;
}

// Returns a copy made under the lock, so the caller can walk through it while requests keep coming
// in.
std::vector<Received> DevServer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

// Replaces the scenario's configuration reply from the next request on. In the slow scenario the
// reply is still held back first.
void DevServer::setInitReply(std::string body, int status) {
    std::lock_guard lock(mutex_);
    initReply_ = Reply{std::move(body), status};
}

// Adds a file or replaces one, drawn pictures included. A status set by failFile() for the same
// path still wins.
void DevServer::putFile(const std::string& path, std::string content) {
    std::lock_guard lock(mutex_);
    files_[path] = std::move(content);
}

void DevServer::failFile(const std::string& path, int status) {
    std::lock_guard lock(mutex_);
    failing_[path] = status;
}

// Returns true when the reply is settled, either by a failure status or by a stored file, and
// false with res untouched, so that the caller can supply its own answer. The lock is held until
// the content has been copied into res.
bool DevServer::serveOverride(const std::string& path, httplib::Response& res, const char* type) {
    std::lock_guard lock(mutex_);
    if (const auto failing = failing_.find(path); failing != failing_.end()) {
        res.status = failing->second;
        return true;
    }
    const auto it = files_.find(path);
    if (it == files_.end()) return false;
    res.set_content(it->second, type);
    return true;
}

void DevServer::logLine(const Received& r, int status) {
    std::string line = "devserver: " + r.method + " " + r.path + " " + std::to_string(status);
    if (!r.body.empty()) line += " " + oneLine(r.body);
    options_.log(line);
}

bool DevServer::holdUnlessStopped(double seconds) {
    std::unique_lock lock(mutex_);
    stopped_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_ || released_; });
    return !stopping_;
}

void DevServer::releaseHeld() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    stopped_.notify_all();
}

void DevServer::route() {
    httplib::Server& s = *server_;
    // One request per connection: no idle keep-alive connection holds up stop() for seconds.
    s.set_keep_alive_max_count(1);
    // Recorded before the reply is written, so a client that has its reply finds its request in received().
    s.set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        std::lock_guard lock(mutex_);
        received_.push_back({req.method, req.path, req.body});
    });
    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        logLine({req.method, req.path, req.body}, res.status);
    });

    // RPC role.
    s.Post("/rpc/mobile/other/main/init/v2", [this](const httplib::Request& req, httplib::Response& res) {
        const Scenario scenario = options_.scenario;
        if (scenario == Scenario::kSlow) {
            char held[96];
            std::snprintf(held, sizeof held, "devserver: holding the configuration reply for %g s",
                          options_.slowSeconds);
            options_.log(held);
            if (!holdUnlessStopped(options_.slowSeconds)) {
                res.status = 503;  // shutting down
                return;
            }
        }
        std::optional<Reply> override;
        {
            std::lock_guard lock(mutex_);
            override = initReply_;
        }
        if (override) {
            res.status = override->status;
            res.set_content(override->body, "application/json");
            return;
        }
        // Images are named under whatever address the client used to reach this server.
        const std::string host = req.get_header_value("Host");
        const std::string base = host.empty() ? url() : "http://" + host;
        const bool korean = req.body.find("language=korean") != std::string::npos;
        res.set_content(initReply(scenario, base, korean, nowMs()),
                        scenario == Scenario::kBroken ? "text/plain" : "application/json");
    });

    // Report role: the app never reads the answer.
    s.Post(R"(/rpc/mobile/advertise/(show|click))",
           [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });

    // File role: bundle version and archive, promotion pictures.
    s.Get("/ssl_version.html", [this](const httplib::Request& req, httplib::Response& res) {
        if (!serveOverride(req.path, res, "text/html")) res.set_content(bundle_.version, "text/html");
    });
    s.Get("/ssl.zip", [this](const httplib::Request& req, httplib::Response& res) {
        if (serveOverride(req.path, res, "application/zip")) return;
        if (bundle_.zip.empty()) {
            res.status = 500;
            return;
        }
        res.set_content(bundle_.zip, "application/zip");
    });
    s.Get(R"(/image/.+)", [this](const httplib::Request& req, httplib::Response& res) {
        if (!serveOverride(req.path, res, "image/png")) res.status = 404;
    });

    // Policy role.
    s.Get(R"(/policy/(kr|en)/(service|privacy)/?)", [](const httplib::Request& req, httplib::Response& res) {
        const std::string lang = req.matches[1], page = req.matches[2];
        std::string html = "<!doctype html><meta charset=\"utf-8\"><title>";
        html += pageTitle(lang, page);
        html += "</title><h1>";
        html += pageTitle(lang, page);
        html += "</h1><p>Local development copy.</p>";
        res.set_content(html, "text/html; charset=utf-8");
    });

    s.Get("/health",
          [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
}

std::string DevServer::busyMessage() const {
    return "devserver: port " + std::to_string(options_.port) +
           " is busy: another program listens there (or its connections are still closing); give another "
           "with --port N, or --port 0 for any free one";
}

bool DevServer::holdRefusingPort() {
    // A bound socket that never listens: the port stays ours and every connection to it is refused.
    // It reuses the address only when it must: a socket that reuses it could be joined by any other
    // server that does, and that one would then listen and answer. It must when an earlier server's
    // connections still wait out TIME_WAIT on the port; a port someone listens on is busy.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(options_.port));
    inet_pton(AF_INET, kHost, &address.sin_addr);
    const auto bindTo = [&](bool reuse) {
        refusingSocket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (refusingSocket_ < 0) return false;
        const int yes = 1;
        if (reuse) ::setsockopt(refusingSocket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        socklen_t length = sizeof address;
        if (::bind(refusingSocket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(refusingSocket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            return true;
        const int error = errno;  // the reason, not close()'s
        ::close(refusingSocket_);
        refusingSocket_ = -1;
        errno = error;
        return false;
    };
    const bool bound = bindTo(false) || (errno == EADDRINUSE && !someoneListens(options_.port) && bindTo(true));
    if (!bound) {
        portBusy_ = errno == EADDRINUSE || (options_.port != 0 && someoneListens(options_.port));
        return false;
    }
    port_ = ntohs(address.sin_port);
    return true;
}

bool DevServer::start() {
    const char* name = scenarioName(options_.scenario);
    portBusy_ = false;
    if (options_.scenario == Scenario::kDown) {
        if (!holdRefusingPort()) {
            options_.log(portBusy_ ? busyMessage()
                                   : "devserver: cannot take port " + std::to_string(options_.port) + ": " +
                                         std::strerror(errno));
            return false;
        }
        options_.log("devserver: scenario down: 127.0.0.1:" + std::to_string(port_) + " refuses connections");
        return true;
    }
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port(kHost);
    } else if (server_->bind_to_port(kHost, options_.port)) {
        port_ = options_.port;
    }
    if (port_ <= 0) {
        const int error = errno;
        portBusy_ = options_.port != 0 && portTaken(options_.port);
        options_.log(portBusy_ ? busyMessage()
                               : "devserver: cannot listen on port " + std::to_string(options_.port) + ": " +
                                     std::strerror(error));
        port_ = 0;
        return false;
    }
    serving_ = true;
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        serving_ = false;
    });
    options_.log(std::string("devserver: scenario ") + name + ": listening on " + url());
    return true;
}

// Can be called again, as the destructor does after an explicit stop(): by then the thread is
// joined and the socket is -1, so both branches are skipped.
void DevServer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Wakes a handler that is holding back a slow reply; otherwise the join below could wait for
    // the whole delay.
    stopped_.notify_all();
    if (thread_.joinable()) {
        // The server ignores stop() until its accept loop runs.
        while (serving_ && !server_->is_running()) std::this_thread::yield();
        server_->stop();
        thread_.join();
    }
    // Set just in the down scenario, where no thread was started; closing it gives the port back.
    if (refusingSocket_ >= 0) {
        ::close(refusingSocket_);
        refusingSocket_ = -1;
    }
}

}  // namespace devserver
