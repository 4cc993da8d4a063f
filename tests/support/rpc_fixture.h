#pragma once
// A fixture for tests of the server client: the app fixture plus the real dev
// server on a free loopback port, the server settings pointed at it, a fresh
// writable folder per test and a fresh CommonRPC.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/app_fixture.h"
#include "tools/devserver/DevServer.h"

class RpcTest : public AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Starts the dev server in scenario and points the RPC, report and file settings at it.
    void startServer(devserver::Scenario scenario = devserver::Scenario::kNormal);
    /// How long the slow scenario holds its reply: short, as only its lateness matters; a test that needs
    /// the reply after some moment sets it long before startServer and calls server->releaseHeld() then.
    double slowSeconds = 0.25;
    /// Starts one configuration run and steps frames until it has reported and the network is idle;
    /// the values the callback received (empty when none came within the wall-time limit).
    std::vector<bool> runOnce(std::optional<std::weak_ptr<const void>> alive = std::nullopt);
    /// Steps frames until done() holds or the wall-time limit passes; false on the limit.
    bool stepUntil(const std::function<bool()>& done, double seconds = 15);
    /// Steps frames until no request or reply is in flight.
    void settle();
    /// Paths of the GET requests for images the server received, in order.
    std::vector<std::string> imageRequests() const;
    /// Whether a log line traced so far holds fragment.
    bool logged(const std::string& fragment) const;
    /// The writable folder's file of a local name.
    std::string saved(const std::string& name) const { return writable + name; }

    std::unique_ptr<devserver::DevServer> server;
    std::vector<std::string> serverLog;
    std::string writable;
};
