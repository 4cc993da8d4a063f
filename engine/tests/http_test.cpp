// Asynchronous HTTP against a loopback server: statuses and bodies, transport
// failures and time-outs, reply caps, redirects, cancellation, replies that
// arrive after their screen is gone, shutdown mid-request, and the trace.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/Trace.h"
#include "engine/net/HttpClient.h"
#include "engine/net/Net.h"
#include "engine/tests/support/net_loopback.h"

using namespace engine;
using nettest::LoopbackServer;
using nettest::pumpUntil;

namespace {

using Clock = std::chrono::steady_clock;

// Each test sends requests through HttpClient to its own LoopbackServer and steps frames by hand,
// because callbacks run only while the main thread is pumped. Most tests use fetch, which turns
// one asynchronous request into a returned reply; the cancellation, lifetime and shutdown tests
// call send directly to control the moment between a reply being queued and being delivered.
// TearDown releases requests the server still holds and waits until no transfer is in flight, so
// none runs on into the next test.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override { Director::getInstance()->reset(); }
    void TearDown() override {
        server.release();
        EXPECT_TRUE(pumpUntil([] { return net::inFlightCount() == 0; }));
    }

    HttpRequest get(const std::string& path) {
        HttpRequest r;
        r.url = server.url(path);
        return r;
    }

    /// Sends and pumps frames until the reply arrived; the reply, or nothing after a wall-time limit.
    std::optional<HttpResponse> fetch(const HttpRequest& request) {
        // The callback writes to this local by reference. If the wait gives up, the request must
        // be cancelled before returning, or a late reply would write to a variable that no longer
        // exists.
        std::optional<HttpResponse> reply;
        const uint64_t id =
            HttpClient::getInstance()->send(request, [&](HttpClient*, const HttpResponse& r) { reply = r; });
        if (!pumpUntil([&] { return reply.has_value(); })) HttpClient::getInstance()->cancel(id);
        return reply;
    }

    LoopbackServer server;
};

TEST_F(HttpTest, StatusAndBodyOfPlainReplies) {
    struct Case {
        const char* path;
        long status;
        bool ok;
        const char* body;
        HttpResponse::Failure failure;
    };
    // An HTTP error status still hands over its body, unlike the transport failures tested below,
    // and 204 counts as success with an empty body.
    const Case cases[] = {
        {"/ok", 200, true, "hello", HttpResponse::Failure::kNone},
        {"/status/204", 204, true, "", HttpResponse::Failure::kNone},
        {"/status/404", 404, false, "status 404", HttpResponse::Failure::kStatus},
        {"/status/500", 500, false, "status 500", HttpResponse::Failure::kStatus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpRequest req = get(c.path);
        req.tag = c.path;
        auto reply = fetch(req);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->statusCode, c.status) << reply->errorText;
        EXPECT_EQ(reply->succeeded, c.ok);
        EXPECT_EQ(reply->failure, c.failure);
        EXPECT_EQ(reply->body, c.body);
        EXPECT_EQ(reply->tag, c.path);
        EXPECT_EQ(reply->url, req.url);
        // Error text is present exactly when the request did not succeed.
        EXPECT_EQ(reply->errorText.empty(), c.ok);
    }
}

TEST_F(HttpTest, TransportFailures) {
    setLogToStderr(false);
    const nettest::RefusedPort refusing;
    HttpRequest refused;
    refused.url = refusing.url("/ok");
    HttpRequest cutShort = get("/short");  // Content-Length 1000, 100 bytes, then close
    HttpRequest badScheme;
    badScheme.url = "file:///etc/hostname";  // only http and https are allowed

    // A refused connection, a cut-off body and a forbidden scheme all come back through the
    // callback as the same kind of failure, so callers need a single path for them.
    for (const HttpRequest* req : {&refused, &cutShort, &badScheme}) {
        SCOPED_TRACE(req->url);
        auto reply = fetch(*req);
        ASSERT_TRUE(reply);
        EXPECT_FALSE(reply->succeeded);
        EXPECT_EQ(reply->failure, HttpResponse::Failure::kTransport);
        EXPECT_TRUE(reply->body.empty()) << "a partial body is not handed out";
        EXPECT_FALSE(reply->errorText.empty());
    }
    setLogToStderr(true);
}

TEST_F(HttpTest, StalledServerTimesOut) {
    // A server that never answers, a server that stops halfway: the total limit and the low-speed limit.
    HttpRequest silent = get("/stall");
    silent.options.totalTimeoutMs = 700;
    HttpRequest stopsHalfway = get("/partial-stall");
    // With the total limit set to 0, this case rests on the low-speed rule: less than 100,000
    // bytes per second for one second.
    stopsHalfway.options.totalTimeoutMs = 0;
    stopsHalfway.options.lowSpeedSeconds = 1;
    stopsHalfway.options.lowSpeedBytesPerSec = 100'000;  // curl averages speed over seconds
    for (const HttpRequest* req : {&silent, &stopsHalfway}) {
        SCOPED_TRACE(req->url);
        const auto start = Clock::now();
        auto reply = fetch(*req);
        ASSERT_TRUE(reply);
        EXPECT_FALSE(reply->succeeded);
        EXPECT_EQ(reply->failure, HttpResponse::Failure::kTimeout);
        // The bound is loose enough for curl's averaging, yet shows that the request's own limits
        // ended the wait.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
    }
}

TEST_F(HttpTest, PostBodiesArriveByteForByte) {
    std::string binary;
    // Covers each byte value three times, 768 bytes in all, so a body cut at a NUL or changed as
    // text would show.
    for (int i = 0; i < 3 * 256; ++i) binary += static_cast<char>(i & 0xff);  // NULs included
    const std::string bodies[] = {"package_name=a.b&os=android&language=korean", binary, ""};
    for (const std::string& body : bodies) {
        HttpRequest req = get("/echo");
        req.method = HttpRequest::Method::kPost;
        req.body = body;
        req.headers = {"X-Test: yes"};
        auto reply = fetch(req);
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->succeeded) << reply->errorText;
        // The server's copy checks the upload by itself; the echoed reply below checks the
        // download as well.
        EXPECT_EQ(server.lastBody(), body);
        EXPECT_EQ(reply->body, body);
        EXPECT_EQ(server.lastHeader("X-Test"), "yes");
        // The test sets only X-Test, so this form type is the default added to a POST.
        EXPECT_EQ(server.lastHeader("Content-Type"), "application/x-www-form-urlencoded");
    }
}

TEST_F(HttpTest, RepliesRunOnlyOnTheMainThreadAndNeverInsideSend) {
    const std::thread::id mainId = std::this_thread::get_id();
    int replies = 0;
    // The callbacks change these plain locals without a lock, which is sound only while they run
    // on this thread.
    bool allOnMain = true;
    // Odd turns ask for /ok and even turns for /status/404, so three successes and three failures
    // follow the same delivery rule.
    for (int i = 0; i < 6; ++i) {
        HttpClient::getInstance()->send(
            get(i % 2 ? "/ok" : "/status/404"), [&](HttpClient* c, const HttpResponse&) {
                allOnMain = allOnMain && std::this_thread::get_id() == mainId && MainThread::isMainThread();
                EXPECT_EQ(c, HttpClient::getInstance());
                ++replies;
            });
    }
    EXPECT_EQ(replies, 0);
    EXPECT_GT(net::inFlightCount(), 0);
    // Without frames nothing is delivered, however long the replies have been waiting.
    ASSERT_TRUE(nettest::waitQueued());
    EXPECT_EQ(replies, 0);
    // A request counts as pending until its callback has been delivered, not just until its
    // transfer ends.
    EXPECT_EQ(HttpClient::getInstance()->pendingCount(), 6u);
    ASSERT_TRUE(pumpUntil([&] { return replies == 6; }));
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(HttpClient::getInstance()->pendingCount(), 0u);
}

TEST_F(HttpTest, ReplySizeIsCapped) {
    struct Case {
        const char* path;
        size_t cap;
        bool ok;
    };
    // The cap is inclusive: a body of exactly kBigSize bytes passes and a cap one byte smaller
    // fails. A chunked reply announces no total length, so there the limit has to be enforced as
    // bytes arrive.
    const Case cases[] = {
        {"/big", LoopbackServer::kBigSize, true},
        {"/big", LoopbackServer::kBigSize - 1, false},
        {"/big-chunked", LoopbackServer::kBigSize, true},
        {"/big-chunked", 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " cap " + std::to_string(c.cap));
        HttpRequest req = get(c.path);
        req.options.maxBytes = c.cap;
        auto reply = fetch(req);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->succeeded, c.ok);
        if (c.ok) {
            EXPECT_EQ(reply->body, nettest::patternBytes(LoopbackServer::kBigSize));
        } else {
            EXPECT_EQ(reply->failure, HttpResponse::Failure::kTooLarge);
            EXPECT_TRUE(reply->body.empty());
        }
    }
}

TEST_F(HttpTest, RedirectsAreFollowedOnlyWhenAsked) {
    // Without the option, a 302 is handed back as it is and counts as a status failure, because it
    // is not a success code.
    auto plain = fetch(get("/redirect"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->statusCode, 302);
    EXPECT_FALSE(plain->succeeded);
    EXPECT_EQ(plain->failure, HttpResponse::Failure::kStatus);
    EXPECT_NE(plain->body, "hello");

    HttpRequest follow = get("/redirect");
    follow.options.followRedirects = true;
    auto followed = fetch(follow);
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->statusCode, 200);
    EXPECT_EQ(followed->body, "hello");
}

TEST_F(HttpTest, CancelledRequestsNeverCallBack) {
    // In flight: cancel by owner and by id aborts the transfers.
    int owner = 0;
    int calls = 0;
    HttpRequest stalled = get("/stall");
    stalled.owner = &owner;
    HttpClient* client = HttpClient::getInstance();
    client->send(stalled, [&](HttpClient*, const HttpResponse&) { ++calls; });
    client->send(stalled, [&](HttpClient*, const HttpResponse&) { ++calls; });
    const uint64_t byId = client->send(get("/stall"), [&](HttpClient*, const HttpResponse&) { ++calls; });
    // Drops both requests that carry this owner; the third has none and has to be cancelled by its
    // id.
    client->cancelOwner(&owner);
    client->cancel(byId);
    // Cancelling takes effect at once, with no frame stepped in between.
    EXPECT_EQ(client->pendingCount(), 0u);
    // The aborted transfers end without the server answering.
    ASSERT_TRUE(pumpUntil([] { return net::inFlightCount() == 0; }, 2.0));

    // Already queued for the main thread: cancelling still drops the reply.
    HttpRequest quick = get("/ok");
    quick.owner = &owner;
    client->send(quick, [&](HttpClient*, const HttpResponse&) { ++calls; });
    // Waits without stepping a frame, so the reply is already queued but undelivered when the
    // owner is cancelled.
    ASSERT_TRUE(nettest::waitQueued());
    client->cancelOwner(&owner);
    // Several frames give a wrongly kept reply every chance to arrive before the count is checked.
    for (int i = 0; i < 5; ++i) Director::getInstance()->step(1.f / 60);
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpTest, ReplyAfterItsScreenIsGoneIsDropped) {
    int calls = 0;
    // An expired alive token.
    auto screen = std::make_shared<int>(1);
    HttpRequest req = get("/ok");
    // The token is weak, so a request does not keep its screen alive.
    req.aliveToken = std::weak_ptr<const void>(screen);
    HttpClient::getInstance()->send(req, [&](HttpClient*, const HttpResponse&) { ++calls; });
    // A client destroyed before its reply is delivered.
    auto local = std::make_unique<HttpClient>();
    local->send(get("/ok"), [&](HttpClient*, const HttpResponse&) { ++calls; });
    ASSERT_TRUE(nettest::waitQueued());
    // Both owners go away only after the replies are queued, so the check has to happen at
    // delivery; testing the token just at send time would let these calls through.
    screen.reset();
    local.reset();
    for (int i = 0; i < 5; ++i) Director::getInstance()->step(1.f / 60);
    EXPECT_EQ(calls, 0);
    // A dropped reply must also leave the pending list, or abandoned requests would pile up.
    EXPECT_EQ(HttpClient::getInstance()->pendingCount(), 0u);

    // A live token lets it through.
    auto alive = std::make_shared<int>(1);
    req.aliveToken = std::weak_ptr<const void>(alive);
    auto reply = fetch(req);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->succeeded);
}

TEST_F(HttpTest, ShutdownWithARequestInFlightJoinsAndLaterRequestsWork) {
    int calls = 0;
    HttpClient::getInstance()->send(get("/stall"), [&](HttpClient*, const HttpResponse&) { ++calls; });
    // Shutdown must meet a transfer that is really under way; without this wait it might run
    // before the request had connected.
    ASSERT_TRUE(server.waitStalled());  // connected, its request held by the server
    const auto start = Clock::now();
    net::shutdown();
    // The server is still holding the request, so finishing within a second means shutdown aborts
    // the transfer and does not wait for an answer.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(net::inFlightCount(), 0);
    net::shutdown();  // twice is harmless
    for (int i = 0; i < 5; ++i) Director::getInstance()->step(1.f / 60);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(HttpClient::getInstance()->pendingCount(), 0u) << "the abandoned callback is released";

    // Sending again after shutdown has to bring the network side back up by itself.
    auto reply = fetch(get("/ok"));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->succeeded);
}

TEST_F(HttpTest, RequestsAndRepliesAreTraced) {
    std::vector<std::string> lines;
    trace::setListener([&](const std::string& line) { lines.push_back(line); });
    HttpRequest text = get("/echo");
    text.method = HttpRequest::Method::kPost;
    text.body = "a=1&b=\"x\"";
    HttpRequest binary = text;
    // The explicit length keeps the leading NUL. A body that is not text is traced by its size, as
    // bodyBytes, and not by its content.
    binary.body = std::string("\x00\x01\xff", 3);
    ASSERT_TRUE(fetch(text));
    ASSERT_TRUE(fetch(binary));
    ASSERT_TRUE(fetch(get("/status/404")));
    // The listener refers to the local lines, so it is removed before they are searched and go out
    // of scope.
    trace::setListener(nullptr);

    auto has = [&](const std::string& needle) {
        for (const auto& l : lines)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    };
    const std::string echo = server.url("/echo");
    // Quotes in the body appear escaped in the trace, which keeps each line valid JSON.
    EXPECT_TRUE(has(R"("type":"http.request","method":"POST","url":")" + echo + R"(","body":"a=1&b=\"x\"")"));
    EXPECT_TRUE(has(R"("type":"http.request","method":"POST","url":")" + echo + R"(","bodyBytes":3)"));
    // The echo returns the nine characters of a=1&b="x", hence 9 bytes; the 404 reply below
    // carries the ten of "status 404".
    EXPECT_TRUE(has(R"("type":"http.reply","url":")" + echo + R"(","status":200,"ok":true,"bytes":9)"));
    // The closing brace right after the address shows that a GET is traced with no body field.
    EXPECT_TRUE(has(R"("type":"http.request","method":"GET","url":")" + server.url("/status/404") + "\"}"));
    EXPECT_TRUE(has(R"("type":"http.reply","url":")" + server.url("/status/404") +
                    R"(","status":404,"ok":false,"bytes":10)"));
}

}  // namespace
