#pragma once
// Asynchronous HTTP GET and POST. A request is copied and run on the network
// thread; its callback runs later on the main thread (through MainThread::post),
// never inside send(). Replies for requests that were cancelled, whose owner
// was cancelled, whose alive token expired or whose client was destroyed are
// dropped without calling anything.
//
//   HttpRequest req;
//   req.url = base + "/init";
//   req.method = HttpRequest::Method::kPost;
//   req.body = params;
//   req.owner = this;
//   HttpClient::getInstance()->send(req, [this](HttpClient*, const HttpResponse& r) { ... });
//   // and in the owner's teardown: HttpClient::getInstance()->cancelOwner(this);

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

namespace engine {

class HttpClient {
public:
    using Callback = std::function<void(HttpClient* client, const HttpResponse& response)>;

    /// The process-wide client.
    static HttpClient* getInstance();

    HttpClient();
    /// Drops every reply still owed to this client.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Starts the request and returns its id; callback (may be empty) hears the reply on the main thread.
    uint64_t send(const HttpRequest& request, Callback callback);
    /// Aborts one request; its callback is never called.
    void cancel(uint64_t id);
    /// Aborts every request sent with this owner.
    void cancelOwner(const void* owner);
    /// Aborts every request of this client.
    void cancelAll();
    /// Requests sent whose callback has not run (or been dropped) yet.
    size_t pendingCount() const;

    struct State;  // shared with the network thread's posts

private:
    void cancelMatching(const std::function<bool(uint64_t, const void*)>& match);
    std::shared_ptr<State> state_;
};

}  // namespace engine
