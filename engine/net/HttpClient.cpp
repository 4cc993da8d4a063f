/*
 * Splits each request in two. The callback, owner and alive token stay in a mutex-guarded map
 * under the request's id, while a copy of the request goes to the network thread inside a
 * transfer. When the transfer ends, it posts the response to the main thread with a weak pointer
 * to the map's state, and there the entry is taken out and its callback called. Reply and
 * cancellation both begin by removing the entry, so whichever comes first decides the outcome and
 * a callback runs at most once.
 */
#include "engine/net/HttpClient.h"

#include <map>
#include <mutex>

#include "engine/base/MainThread.h"
#include "engine/base/Trace.h"
#include "engine/net/TransferWorker.h"

namespace engine {
namespace {

// A body goes into the trace as text when it reads as text; otherwise only its length.
bool isText(const std::string& s) {
    // Walks the bytes as UTF-8, one sequence per turn, and gives up at the first byte that does
    // not fit. An empty string counts as text.
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') return false;
            if (c == 0x7f) return false;
            ++i;
            continue;
        }
        // The lead byte tells how many continuation bytes must follow. 0xC3 asks for one, so a
        // string ending right after it fails the size test, while 0xC3 0xA9 passes and moves i on
        // by two.
        const int extra = (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : -1;
        if (extra < 0 || c == 0xc0 || c == 0xc1 || c > 0xf4 || i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// The order of the tests matters. A body over the limit also ends with a curl error code, so
// testing the code first would report it as a transport failure.
HttpResponse::Failure failureOf(const net::TransferResult& r) {
    if (r.tooLarge) return HttpResponse::Failure::kTooLarge;
    if (r.code == CURLE_OPERATION_TIMEDOUT) return HttpResponse::Failure::kTimeout;
    if (r.code != CURLE_OK) return HttpResponse::Failure::kTransport;
    if (r.status < 200 || r.status > 299) return HttpResponse::Failure::kStatus;
    return HttpResponse::Failure::kNone;
}

}  // namespace

/// What the main thread keeps per request; only the id travels to the network thread.
struct HttpClient::State {
    struct Pending {
        Callback callback;
        const void* owner = nullptr;
        // The optional keeps "no token given" apart from "token expired", since an empty weak_ptr
        // also reports itself as expired.
        std::optional<std::weak_ptr<const void>> aliveToken;
        std::string url;
    };
    HttpClient* client = nullptr;
    mutable std::mutex mutex;
    std::map<uint64_t, Pending> pending;

    void deliver(uint64_t id, HttpResponse& response);
    void forget(uint64_t id) {
        // Declared before the lock so that it is destroyed after the unlock. Destroying a callback
        // can run destructors of what it captured, and one that called back into the client would
        // block on this mutex.
        Pending p;
        std::lock_guard lock(mutex);
        auto it = pending.find(id);
        if (it == pending.end()) return;
        p = std::move(it->second);
        pending.erase(it);
    }
};

namespace {

/// The network-thread half of one request: the copied request and the reply being gathered.
class HttpTransfer final : public net::Transfer {
public:
    HttpTransfer(uint64_t id, const HttpRequest& request, std::weak_ptr<HttpClient::State> state)
        : id_(id), request_(request), state_(std::move(state)) {}
    // curl keeps only a pointer to the list, so it is freed here; the worker cleans up the easy
    // handle before it destroys the transfer.
    ~HttpTransfer() override { curl_slist_free_all(headers_); }

    bool configure(CURL* easy, std::string& error) override {
        curl_easy_setopt(easy, CURLOPT_URL, request_.url.c_str());
        if (request_.method == HttpRequest::Method::kPost) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            // The explicit size lets a body contain NUL bytes. curl does not copy the data either,
            // so request_ must stay unchanged until the transfer ends.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request_.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request_.body.data());
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        // No "Expect: 100-continue" round trip before larger bodies.
        headers_ = curl_slist_append(headers_, "Expect:");
        for (const std::string& h : request_.headers) headers_ = curl_slist_append(headers_, h.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_);
        return true;
    }

    bool write(const char* data, size_t size) override {
        body_.append(data, size);
        return true;
    }

    void finish(const net::TransferResult& result) override {
        HttpResponse response;
        response.url = request_.url;
        response.tag = request_.tag;
        response.statusCode = result.status;
        response.failure = failureOf(result);
        response.succeeded = response.failure == HttpResponse::Failure::kNone;
        // A 404 with a complete body still has CURLE_OK and keeps its text; a transfer that broke
        // off hands over no partial body.
        if (result.code == CURLE_OK) response.body = std::move(body_);
        if (response.failure == HttpResponse::Failure::kStatus)
            response.errorText = "HTTP status " + std::to_string(result.status);
        else
            response.errorText = result.error;
        // Only a weak pointer travels with the post, so a reply that outlives its client finds no
        // state and is dropped.
        MainThread::post([state = state_, id = id_, response = std::move(response)]() mutable {
            if (auto s = state.lock()) s->deliver(id, response);
        });
    }

    // Cancelled requests are already forgotten; after a shutdown the callback is dropped on the main thread.
    void abandon() override {
        MainThread::post([state = state_, id = id_] {
            if (auto s = state.lock()) s->forget(id);
        });
    }

private:
    uint64_t id_;
    HttpRequest request_;
    std::weak_ptr<HttpClient::State> state_;
    curl_slist* headers_ = nullptr;
    std::string body_;
};

}  // namespace

// Takes the entry out under the lock but calls the callback after releasing it, so the callback
// may itself send or cancel requests. The local copy also keeps the callback alive while it runs.
void HttpClient::State::deliver(uint64_t id, HttpResponse& response) {
    Pending p;
    {
        std::lock_guard lock(mutex);
        auto it = pending.find(id);
        if (it == pending.end()) return;  // cancelled after the reply was queued
        p = std::move(it->second);
        pending.erase(it);
    }
    const bool dropped = p.aliveToken && p.aliveToken->expired();
    TraceEvent ev("http.reply");
    ev.str("url", response.url).integer("status", response.statusCode).flag("ok", response.succeeded);
    ev.integer("bytes", static_cast<int64_t>(response.body.size()));
    if (!response.errorText.empty()) ev.str("error", response.errorText);
    if (dropped) ev.flag("dropped", true);
    ev.emit();
    if (dropped || !p.callback) return;
    p.callback(client, response);
}

HttpClient* HttpClient::getInstance() {
    static HttpClient client;
    return &client;
}

HttpClient::HttpClient() : state_(std::make_shared<State>()) {
    state_->client = this;
    net::TransferWorker::instance();  // constructed first so it is destroyed after every client
}

HttpClient::~HttpClient() {
    cancelAll();
}

// Returns the id that cancel() takes. The request is copied into the transfer, so the caller may
// change or destroy its own at once.
uint64_t HttpClient::send(const HttpRequest& request, Callback callback) {
    TraceEvent ev("http.request");
    ev.str("method", request.methodName()).str("url", request.url);
    if (request.method == HttpRequest::Method::kPost) {
        if (isText(request.body))
            ev.str("body", request.body);
        else
            ev.integer("bodyBytes", static_cast<int64_t>(request.body.size()));
    }
    if (!request.tag.empty()) ev.str("tag", request.tag);
    ev.emit();

    net::TransferWorker& worker = net::TransferWorker::instance();
    const uint64_t id = worker.nextId();
    {
        std::lock_guard lock(state_->mutex);
        // Stored before the transfer is submitted, so the entry is in place whenever the posted
        // reply looks for it.
        state_->pending[id] =
            State::Pending{std::move(callback), request.owner, request.aliveToken, request.url};
    }
    worker.submit(id, std::make_unique<HttpTransfer>(id, request, state_), request.options);
    return id;
}

// The match function runs with the mutex held, so it must not call back into the client.
void HttpClient::cancelMatching(const std::function<bool(uint64_t, const void*)>& match) {
    std::vector<std::pair<uint64_t, State::Pending>> cancelled;
    {
        std::lock_guard lock(state_->mutex);
        for (auto it = state_->pending.begin(); it != state_->pending.end();) {
            if (match(it->first, it->second.owner)) {
                cancelled.emplace_back(it->first, std::move(it->second));
                it = state_->pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Callbacks (and whatever they hold) are released here, outside the lock, on the caller's thread.
    for (auto& [id, p] : cancelled) {
        // The worker aborts the transfer later, on its own thread. What silences the callback is
        // the entry's removal above, which also covers a reply already queued.
        net::TransferWorker::instance().cancel(id);
        TraceEvent("http.cancel").str("url", p.url).emit();
    }
}

void HttpClient::cancel(uint64_t id) {
    cancelMatching([id](uint64_t candidate, const void*) { return candidate == id; });
}

void HttpClient::cancelOwner(const void* owner) {
    // Requests sent without an owner store null, so without this test a null argument would cancel
    // all of those.
    if (!owner) return;
    cancelMatching([owner](uint64_t, const void* o) { return o == owner; });
}

void HttpClient::cancelAll() {
    cancelMatching([](uint64_t, const void*) { return true; });
}

// An entry leaves the map just before its callback runs, so a request no longer counts itself
// inside its own callback.
size_t HttpClient::pendingCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->pending.size();
}

}  // namespace engine
