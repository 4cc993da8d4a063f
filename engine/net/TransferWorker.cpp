/*
 * Drives the transfers from one thread looping around a curl multi handle. Other threads only
 * append to two queues under the mutex and wake the loop, which empties the queues, starts and
 * cancels jobs, lets curl work and completes what has ended. The table of running jobs belongs to
 * that thread and needs no lock. A job ends in its transfer's finish or abandon, and the in-flight
 * count drops only afterwards, when any report has been posted.
 */
#include "engine/net/TransferWorker.h"

#include <cstring>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/Trace.h"

namespace engine::net {

// curl holds this object's address as private, write and progress data, and writes into
// errorBuffer. It must therefore stay put until the easy handle is cleaned up; only the unique_ptr
// to it moves between containers.
struct TransferWorker::Job {
    uint64_t id = 0;
    std::unique_ptr<Transfer> transfer;
    TransferOptions options;
    CURL* easy = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    size_t received = 0;
    bool tooLarge = false;
};

namespace {

// The lifecycle lock orders thread start against shutdown; the worker never takes it.
std::mutex g_lifecycle;

// Strips line ends from the tail only: "timed out\r\n" becomes "timed out".
std::string trimmed(const char* text) {
    std::string s = text;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

TransferWorker& TransferWorker::instance() {
    static TransferWorker worker;
    return worker;
}

TransferWorker::TransferWorker() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Services the worker's transfers post to must outlive it at exit: touch them first so they are
    // constructed before (and so destroyed after) this object.
    trace::isOpen();
    MainThread::pendingCount();
}

TransferWorker::~TransferWorker() {
    // The thread must be joined before curl's global state goes away.
    shutdown();
    curl_global_cleanup();
}

void TransferWorker::submit(uint64_t id, std::unique_ptr<Transfer> transfer, const TransferOptions& options) {
    auto job = std::make_unique<Job>();
    job->id = id;
    job->transfer = std::move(transfer);
    job->options = options;
    // Counted before the worker can see the job, so its decrement cannot come first.
    inFlight_.fetch_add(1);
    // Lifecycle lock first, then the mutex, the same order as in shutdown().
    std::lock_guard life(g_lifecycle);
    std::lock_guard lock(mutex_);
    incoming_.push_back(std::move(job));
    if (!thread_.joinable()) {
        multi_ = curl_multi_init();
        // If this fails, thread_ stays unstarted, so the next submit tries again.
        if (!multi_) {
            log("net: cannot create the transfer engine");
            for (auto& j : incoming_) {
                j->transfer->abandon();
                inFlight_.fetch_sub(1);
            }
            incoming_.clear();
            return;
        }
        // Still true after an earlier shutdown; left so, the new thread would stop on its first
        // pass.
        stopping_ = false;
        thread_ = std::thread(&TransferWorker::run, this);
    } else {
        curl_multi_wakeup(multi_);
    }
}

void TransferWorker::cancel(uint64_t id) {
    std::lock_guard lock(mutex_);
    if (!multi_) return;
    cancels_.push_back(id);
    curl_multi_wakeup(multi_);
}

void TransferWorker::shutdown() {
    std::lock_guard life(g_lifecycle);
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        stopping_ = true;
        curl_multi_wakeup(multi_);
    }
    // Joined with the mutex released, because run() needs it to see the stop flag and to clear
    // multi_. The lifecycle lock stays held, so a concurrent submit waits and then starts a new
    // thread.
    thread_.join();
    thread_ = std::thread();
}

void TransferWorker::run() {
    for (;;) {
        std::vector<std::unique_ptr<Job>> incoming;
        std::vector<uint64_t> cancels;
        bool stop;
        {
            std::lock_guard lock(mutex_);
            // Swapping keeps the lock short: curl and the transfers' own code run without it.
            incoming.swap(incoming_);
            cancels.swap(cancels_);
            stop = stopping_;
        }
        if (stop) {
            // These jobs were never started, so they are not in active_ and abandonAll() would
            // miss them.
            for (auto& job : incoming) {
                job->transfer->abandon();
                inFlight_.fetch_sub(1);
            }
            abandonAll();
            break;
        }
        // Starts come before cancels. A job submitted and cancelled between two passes is in both
        // lists; the other way round, the cancel would find nothing and the transfer would run.
        for (auto& job : incoming) start(std::move(job));
        for (uint64_t id : cancels) abandon(id);

        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // The message dies with the handle: copy what is needed first.
            CURL* easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            Job* job = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &job);
            if (job) complete(job, code);
        }
        // Sleeps until socket activity, curl's next time-out, a wakeup, or a second at most.
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // submit() and cancel() wake the handle under this mutex, so neither can touch it once it is
    // freed.
    std::lock_guard lock(mutex_);
    curl_multi_cleanup(multi_);
    multi_ = nullptr;
}

// Success parks the job in active_. Every failure falls through to finish() with
// CURLE_FAILED_INIT, so the transfer hears of it the same way as of a network error.
void TransferWorker::start(std::unique_ptr<Job> job) {
    CURL* easy = curl_easy_init();
    std::string error = "cannot create a transfer";
    if (easy) {
        const TransferOptions& o = job->options;
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, job.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->errorBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TransferWorker::onWrite);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &TransferWorker::onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, job.get());
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, o.connectTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, o.totalTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, o.lowSpeedSeconds > 0 ? o.lowSpeedBytesPerSec : 0L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, o.lowSpeedSeconds);
        // Lets curl refuse a reply whose announced length is too big; onWrite() counts the bytes
        // for replies that announce none.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.maxBytes));
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, o.followRedirects ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, o.maxRedirects);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!o.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, o.caFile.c_str());
        error.clear();
        if (job->transfer->configure(easy, error)) {
            const CURLMcode added = curl_multi_add_handle(multi_, easy);
            if (added == CURLM_OK) {
                job->easy = easy;
                const uint64_t id = job->id;
                active_[id] = std::move(job);
                return;
            }
            error = curl_multi_strerror(added);
        }
        curl_easy_cleanup(easy);
    }
    TransferResult result;
    result.code = CURLE_FAILED_INIT;
    result.error = error;
    job->transfer->finish(result);
    inFlight_.fetch_sub(1);
}

void TransferWorker::complete(Job* job, CURLcode code) {
    TransferResult result;
    result.code = code;
    curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &result.status);
    // The limit trips in two ways: onWrite() sets the flag and curl reports a mere write error, or
    // curl rejects the announced size itself. With the default limit the text reads "reply larger
    // than 16777216 bytes".
    result.tooLarge = job->tooLarge || code == CURLE_FILESIZE_EXCEEDED;
    if (result.tooLarge) {
        result.error = "reply larger than " + std::to_string(job->options.maxBytes) + " bytes";
    } else if (code != CURLE_OK) {
        result.error = trimmed(job->errorBuffer[0] ? job->errorBuffer : curl_easy_strerror(code));
    }
    // The handle goes before the transfer, because it still points to the transfer's headers and
    // body.
    curl_multi_remove_handle(multi_, job->easy);
    curl_easy_cleanup(job->easy);
    auto it = active_.find(job->id);
    // Keeps the job, and with it the raw pointer passed in, alive until this function returns.
    std::unique_ptr<Job> owned = std::move(it->second);
    active_.erase(it);
    owned->transfer->finish(result);
    inFlight_.fetch_sub(1);
}

void TransferWorker::abandon(uint64_t id) {
    auto it = active_.find(id);
    if (it == active_.end()) return;  // already finished
    std::unique_ptr<Job> job = std::move(it->second);
    active_.erase(it);
    curl_multi_remove_handle(multi_, job->easy);
    curl_easy_cleanup(job->easy);
    job->transfer->abandon();
    inFlight_.fetch_sub(1);
}

void TransferWorker::abandonAll() {
    std::vector<uint64_t> ids;
    // The ids are copied first because abandon() erases from active_, which would invalidate the
    // loop's iterator.
    for (auto& [id, job] : active_) ids.push_back(id);
    for (uint64_t id : ids) abandon(id);
}

size_t TransferWorker::onWrite(char* data, size_t size, size_t count, void* user) {
    Job* job = static_cast<Job*>(user);
    const size_t n = size * count;
    // A body of exactly maxBytes passes. With a limit of 10 and 8 received, a chunk of 2 is
    // accepted and one of 3 is not; returning fewer than n bytes makes curl abort.
    if (job->received + n > job->options.maxBytes) {
        job->tooLarge = true;
        return 0;
    }
    job->received += n;
    return job->transfer->write(data, n) ? n : 0;
}

int TransferWorker::onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    // curl passes the total first, progress() takes it second. A nonzero return would abort the
    // transfer.
    static_cast<Job*>(user)->transfer->progress(dlnow, dltotal);
    return 0;
}

}  // namespace engine::net
