#pragma once
// The outcome of one HttpRequest, handed to its callback on the main thread.

#include <string>

namespace engine {

struct HttpResponse {
    /// Why a request did not succeed.
    enum class Failure {
        kNone,       // transport ok and a 2xx status
        kStatus,     // a reply came, but its status is not 2xx (redirects not followed land here)
        kTransport,  // no complete reply: refused, reset, cut short, bad address, TLS ...
        kTimeout,    // connect, total or low-speed time-out
        kTooLarge,   // the body passed TransferOptions::maxBytes
    };

    std::string url;
    std::string tag;
    /// HTTP status of the last reply; 0 when none arrived.
    long statusCode = 0;
    /// True when the transfer completed and the status is 2xx.
    bool succeeded = false;
    Failure failure = Failure::kNone;
    /// The reply body (also for non-2xx replies); empty after a transport failure.
    std::string body;
    /// One line on what went wrong; empty on success.
    std::string errorText;
};

}  // namespace engine
