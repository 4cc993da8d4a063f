#pragma once
// One HTTP request as the caller describes it: a plain value copied into the
// client when sent. Bodies are bytes (std::string may hold NULs).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/TransferOptions.h"

namespace engine {

struct HttpRequest {
    enum class Method { kGet, kPost };

    std::string url;
    Method method = Method::kGet;
    /// Sent as is with POST (form-encoded content type unless a header says otherwise); ignored with GET.
    std::string body;
    /// Extra header lines, "Name: value".
    std::vector<std::string> headers;
    /// Free text handed back in the response.
    std::string tag;
    TransferOptions options;
    /// Requests sent with the same owner can be cancelled together (HttpClient::cancelOwner).
    const void* owner = nullptr;
    /// When set, the reply is dropped instead of delivered once the token has expired.
    std::optional<std::weak_ptr<const void>> aliveToken;

    /// "GET" or "POST".
    const char* methodName() const { return method == Method::kPost ? "POST" : "GET"; }
};

}  // namespace engine
