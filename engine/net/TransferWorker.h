#pragma once
// The one network thread: a curl multi handle that drives every HTTP request
// and download of the process. Transfers are handed over whole; the worker
// calls them back on its own thread only, and they post whatever the main
// thread must hear. Internal to engine/net.

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/net/TransferOptions.h"

namespace engine::net {

/// How a transfer ended, as the worker saw it.
struct TransferResult {
    CURLcode code = CURLE_OK;
    /// HTTP status of the last reply; 0 when none arrived.
    long status = 0;
    /// The body passed TransferOptions::maxBytes.
    bool tooLarge = false;
    /// One line on what went wrong; empty when code is CURLE_OK.
    std::string error;
};

/// One transfer. Every operation runs on the worker thread; none may call game code.
class Transfer {
public:
    virtual ~Transfer() = default;
    /// Sets the transfer's own options (URL, method, body ...) on an easy handle that already carries the
    /// common ones; false (with error filled in) fails it at once.
    virtual bool configure(CURL* easy, std::string& error) = 0;
    /// Takes a chunk of the body; false aborts the transfer as a write failure.
    virtual bool write(const char* data, size_t size) = 0;
    /// Bytes received so far and expected in all (0 when unknown); called often.
    virtual void progress(int64_t received, int64_t expected) {}
    /// The transfer ended; called exactly once unless abandon() is called instead.
    virtual void finish(const TransferResult& result) = 0;
    /// The transfer was cancelled or the worker is shutting down: clean up, report nothing.
    virtual void abandon() = 0;
};

class TransferWorker {
public:
    static TransferWorker& instance();
    ~TransferWorker();

    /// A fresh transfer id (never 0), to be passed to submit.
    uint64_t nextId() { return ++lastId_; }
    /// Hands the transfer to the worker thread, starting it on first use. Thread-safe.
    void submit(uint64_t id, std::unique_ptr<Transfer> transfer, const TransferOptions& options);
    /// Aborts the transfer if it is still running; it is abandoned, not finished. Thread-safe.
    void cancel(uint64_t id);
    /// Abandons every transfer and joins the thread; a later submit starts it again.
    void shutdown();
    /// Transfers submitted whose finish (and so its posting) or abandon has not returned yet.
    int inFlight() const { return inFlight_.load(); }

private:
    struct Job;
    TransferWorker();
    void run();
    void start(std::unique_ptr<Job> job);
    void complete(Job* job, CURLcode code);
    void abandon(uint64_t id);
    void abandonAll();
    static size_t onWrite(char* data, size_t size, size_t count, void* user);
    static int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t);

    std::mutex mutex_;
    std::vector<std::unique_ptr<Job>> incoming_;
    std::vector<uint64_t> cancels_;
    bool stopping_ = false;
    std::thread thread_;
    CURLM* multi_ = nullptr;
    std::unordered_map<uint64_t, std::unique_ptr<Job>> active_;  // worker thread only
    std::atomic<uint64_t> lastId_{0};
    std::atomic<int> inFlight_{0};
};

}  // namespace engine::net
