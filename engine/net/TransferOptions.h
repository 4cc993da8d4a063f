#pragma once
// Limits and switches of one network transfer. The zero-argument value is the
// safe default: bounded time, bounded size, no redirects, TLS peers verified.

#include <cstddef>
#include <string>

namespace engine {

struct TransferOptions {
    /// Longest wait for the connection to be set up, in milliseconds.
    long connectTimeoutMs = 30'000;
    /// Longest time for the whole transfer in milliseconds; 0 means no limit.
    long totalTimeoutMs = 60'000;
    /// The transfer is aborted when it moves fewer than lowSpeedBytesPerSec bytes a second for
    /// lowSpeedSeconds seconds; 0 seconds switches the check off.
    long lowSpeedBytesPerSec = 1;
    long lowSpeedSeconds = 30;
    /// Largest reply body accepted; a longer one fails the transfer.
    size_t maxBytes = 16u << 20;
    /// Redirects are reported as they are (3xx) unless this is set.
    bool followRedirects = false;
    long maxRedirects = 5;
    /// CA certificates file for TLS peers; empty uses the system's store.
    std::string caFile;
};

}  // namespace engine
