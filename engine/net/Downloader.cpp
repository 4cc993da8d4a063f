/*
 * Fetches URLs into files through a transfer worker and reports progress, success or failure to
 * handlers on the main thread. Each task has two halves: an entry in State, used on the main
 * thread, and a DownloadTransfer, which fills a temporary file next to the target on the network
 * thread. The transfer posts closures carrying the task id and a weak pointer to State. A closure
 * acts only while that id is still live, so the first of success, failure or cancel to take the
 * entry decides the outcome.
 */
#include "engine/net/Downloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/Trace.h"
#include "engine/net/TransferWorker.h"

namespace engine {

/// Main-thread bookkeeping: the tasks still owed a report. Posts from the network thread hold it weakly,
/// so they fall silent once the downloader is gone.
struct Downloader::State {
    // Dangles once a handler has destroyed the downloader, although a locked State outlives it, so
    // it must not be read after a handler call.
    Downloader* owner = nullptr;
    std::map<uint64_t, std::shared_ptr<const DownloadTask>> live;

    std::shared_ptr<const DownloadTask> find(uint64_t id) const {
        auto it = live.find(id);
        return it == live.end() ? nullptr : it->second;
    }
    // Erases the entry before anyone is told, so a task ends once: a later end or cancel of the
    // same id gets null.
    std::shared_ptr<const DownloadTask> take(uint64_t id) {
        auto it = live.find(id);
        if (it == live.end()) return nullptr;
        auto task = it->second;
        live.erase(it);
        return task;
    }
};

namespace {

struct ProgressReport {
    int64_t delta = 0, received = 0, expected = 0;
    int fromQuarter = 0, toQuarter = 0;  // quarters of the expected size passed before and now
};

// Unknown sizes are reported every this many bytes.
constexpr int64_t kUnknownSizeStep = 256 * 1024;

void deliverProgress(const std::weak_ptr<Downloader::State>& weak, uint64_t id, const ProgressReport& r) {
    auto state = weak.lock();
    if (!state) return;
    auto task = state->find(id);
    if (!task) return;
    // One report can cross several marks: from quarter 0 to 3 it traces 25, 50 and 75 percent.
    // Equal quarters trace nothing.
    for (int q = r.fromQuarter + 1; q <= r.toQuarter; ++q) {
        TraceEvent("download.progress")
            .str("url", task->requestURL)
            .integer("percent", q * 25)
            .integer("expected", r.expected)
            .emit();
    }
    auto handler = state->owner->onTaskProgress;  // a copy: the handler may destroy the downloader
    if (handler) handler(*task, r.delta, r.received, r.expected);
}

void reportError(Downloader::State& state, const DownloadTask& task, DownloadError code, int internal,
                 const std::string& text) {
    log("download of %s failed: %s", task.requestURL.c_str(), text.c_str());
    TraceEvent("download.error")
        .str("url", task.requestURL)
        .integer("code", static_cast<int>(code))
        .integer("internal", internal)
        .str("error", text)
        .emit();
    auto handler = state.owner->onTaskError;
    if (handler) handler(task, code, internal, text);
}

/// A complete download on its way to the main thread. It is removed unless it was moved into place, also
/// when its report is dropped unrun.
struct FinishedFile {
    std::string temp;
    ~FinishedFile() {
        if (!temp.empty()) ::unlink(temp.c_str());
    }
};

// The complete file is moved into place here, on the main thread, and not where the transfer ended: a
// cancel (also on the main thread) that comes after the end but before this report must still leave no
// file, and only here can the two not cross.
void deliverSuccess(const std::weak_ptr<Downloader::State>& weak, uint64_t id, int64_t bytes,
                    FinishedFile& file) {
    auto state = weak.lock();
    if (!state) return;
    // Null after a cancel; the early return then leaves file.temp set, and its destructor removes
    // the download.
    auto task = state->take(id);
    if (!task) return;
    if (std::rename(file.temp.c_str(), task->storagePath.c_str()) != 0) {
        // Saved at once, because building the text and logging may overwrite errno.
        const int error = errno;
        reportError(*state, *task, DownloadError::kWriteFile, error,
                    "cannot move the download to " + task->storagePath + ": " + std::strerror(error));
        return;
    }
    file.temp.clear();  // it is the target now
    TraceEvent("download.done")
        .str("url", task->requestURL)
        .str("path", task->storagePath)
        .integer("bytes", bytes)
        .emit();
    auto handler = state->owner->onFileTaskSuccess;
    if (handler) handler(*task);
}

void deliverError(const std::weak_ptr<Downloader::State>& weak, uint64_t id, DownloadError code, int internal,
                  const std::string& text) {
    auto state = weak.lock();
    if (!state) return;
    auto task = state->take(id);
    if (task) reportError(*state, *task, code, internal, text);
}

/// Creates a new file next to target under an unpredictable name, exclusively (never an existing file,
/// never through a link someone placed there), like mkstemp but with the umask applied as to any file we
/// write. Returns the descriptor and the name, or -1 with errno set.
int createTemporary(const std::string& target, std::string& name) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Room for ".part-" (6), 16 hex digits and the terminating zero: 23 bytes.
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".part-%016llx", static_cast<unsigned long long>(random()));
        name = target + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        // Only a name clash is worth another try; other errors, such as a missing directory, would
        // hit the next name too.
        if (errno != EEXIST) break;
    }
    name.clear();
    return -1;
}

/// The network-thread half of one download: the temporary file and the progress throttle.
class DownloadTransfer final : public net::Transfer {
public:
    DownloadTransfer(uint64_t id, std::string url, std::string target, std::weak_ptr<Downloader::State> state)
        : id_(id), url_(std::move(url)), target_(std::move(target)), state_(std::move(state)) {}
    ~DownloadTransfer() override { discard(); }

    bool configure(CURL* easy, std::string& error) override {
        if (target_.empty() || target_.back() == '/') {
            error = "target \"" + target_ + "\" is not a file name";
            createFailed_ = true;
            return false;
        }
        const int fd = createTemporary(target_, temp_);
        if (fd >= 0) file_ = fdopen(fd, "wb");
        if (!file_) {
            error = "cannot create a temporary file next to " + target_ + ": " + std::strerror(errno);
            // Without a FILE the descriptor is still ours to close. The message is built first,
            // since close may change errno.
            if (fd >= 0) ::close(fd);
            createFailed_ = true;
            discard();
            return false;
        }
        curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        return true;
    }

    bool write(const char* data, size_t size) override {
        if (std::fwrite(data, 1, size, file_) == size) return true;
        writeErrno_ = errno;
        return false;
    }

    void progress(int64_t received, int64_t expected) override {
        expected_ = expected;
        // Repeated or smaller counts are dropped, which keeps the reported deltas positive.
        if (received <= posted_) return;
        bool due;
        if (expected > 0) {
            // Tenths of the expected size: 370 of 1000 bytes gives 3. A report is due only when
            // the tenth rises, and the cap of 10 holds if more arrives than was announced.
            const int bucket = static_cast<int>(std::min<int64_t>(10, received * 10 / expected));
            due = bucket > bucket_;
            if (due) bucket_ = bucket;
        } else {
            due = received - posted_ >= kUnknownSizeStep;
        }
        if (due) postProgress(received);
    }

    void finish(const net::TransferResult& result) override {
        // Closing comes before the outcome is chosen, because buffered data may fail to reach the
        // disk only now. An earlier write error is kept as the first cause.
        if (file_ && !closeFile() && writeErrno_ == 0) writeErrno_ = errno ? errno : EIO;
        DownloadError code{};
        int internal = 0;
        std::string text;
        // Local causes are tested before the transfer's own result, so a failed disk write is
        // reported as kWriteFile even if result carries a network code as well.
        if (createFailed_) {
            code = DownloadError::kCreateFile;
            text = result.error;
        } else if (writeErrno_ != 0) {
            code = DownloadError::kWriteFile;
            internal = writeErrno_;
            text = "cannot write " + temp_ + ": " + std::strerror(writeErrno_);
        } else if (result.tooLarge) {
            code = DownloadError::kTooLarge;
            text = result.error;
        } else if (result.code != CURLE_OK) {
            code = DownloadError::kNetwork;
            internal = result.code;
            text = result.error;
        } else if (result.status < 200 || result.status > 299) {
            code = DownloadError::kHttpStatus;
            internal = static_cast<int>(result.status);
            text = "HTTP status " + std::to_string(result.status);
        } else {
            // Shared, so copies of the closure hold one file and only the last holder's end can
            // unlink it.
            auto file = std::make_shared<FinishedFile>();
            file->temp = std::move(temp_);  // the report owns it now
            // A moved-from string has no guaranteed content; cleared, it keeps discard() from
            // unlinking the file now owned by the report.
            temp_.clear();
            // Reports the bytes since the last step. With an unknown size, 300 KiB last posted at
            // 256 KiB leaves a delta of 44 KiB.
            if (written_ > posted_) postProgress(written_);
            MainThread::post([state = state_, id = id_, bytes = written_, file] {
                deliverSuccess(state, id, bytes, *file);
            });
            return;
        }
        discard();
        // Captures copies and not this, as the transfer may be gone when the closure runs.
        MainThread::post([state = state_, id = id_, code, internal, text] {
            deliverError(state, id, code, internal, text);
        });
    }

    void abandon() override { discard(); }

private:
    // Takes the size while the file is open, then forces the data to disk so that the later rename
    // does not expose a name whose content could be lost in a crash. Each step runs even if the
    // one before failed; skipping fclose would leak the file.
    bool closeFile() {
        written_ = std::ftell(file_);
        bool ok = std::fflush(file_) == 0;
        ok = ::fsync(fileno(file_)) == 0 && ok;
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        return ok;
    }

    // May be called repeatedly: both members are reset, and after a handover to FinishedFile there
    // is nothing left to remove.
    void discard() {
        if (file_) std::fclose(file_);
        file_ = nullptr;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
    }

    void postProgress(int64_t received) {
        ProgressReport r;
        r.delta = received - posted_;
        r.received = received;
        r.expected = std::max<int64_t>(0, expected_);
        r.fromQuarter = quarter_;
        // 500 of 1000 bytes gives quarter 2. With an unknown size the quarter stays put, so no
        // percentage is traced.
        if (r.expected > 0) quarter_ = static_cast<int>(std::min<int64_t>(4, received * 4 / r.expected));
        r.toQuarter = quarter_;
        posted_ = received;
        MainThread::post([state = state_, id = id_, r] { deliverProgress(state, id, r); });
    }

    uint64_t id_;
    std::string url_, target_, temp_;
    std::weak_ptr<Downloader::State> state_;
    FILE* file_ = nullptr;
    bool createFailed_ = false;
    int writeErrno_ = 0;
    // Size last announced, bytes covered by the last report, and final file size, which stays 0
    // until closeFile().
    int64_t expected_ = 0, posted_ = 0, written_ = 0;
    int bucket_ = 0, quarter_ = 0;
};

}  // namespace

TransferOptions Downloader::defaultOptions() {
    // Ten minutes (600000 ms) in total and 256 MiB (268435456 bytes) at most.
    TransferOptions o;
    o.totalTimeoutMs = 10 * 60 * 1000;
    o.maxBytes = size_t(256) << 20;
    return o;
}

Downloader::Downloader(const TransferOptions& options)
    : options_(options), state_(std::make_shared<State>()) {
    state_->owner = this;
    net::TransferWorker::instance();
}

Downloader::~Downloader() {
    cancelAll();
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& url,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier) {
    net::TransferWorker& worker = net::TransferWorker::instance();
    auto task = std::make_shared<DownloadTask>();
    task->id = worker.nextId();
    task->identifier = identifier;
    task->requestURL = url;
    task->storagePath = storagePath;
    TraceEvent("download.start")
        .str("url", url)
        .str("path", storagePath)
        .str("identifier", identifier)
        .emit();
    // Entered before the submit, because a report whose id is not in live is dropped.
    state_->live[task->id] = task;
    worker.submit(task->id, std::make_unique<DownloadTransfer>(task->id, url, storagePath, state_), options_);
    return task;
}

// Taking the entry first silences reports already posted, including a finished download waiting to
// be moved. No handler is called, and an unknown or ended id is ignored.
void Downloader::cancelTask(uint64_t id) {
    auto task = state_->take(id);
    if (!task) return;
    net::TransferWorker::instance().cancel(id);
    TraceEvent("download.cancel").str("url", task->requestURL).emit();
}

void Downloader::cancelAll() {
    // The ids are copied because cancelTask erases from live, which would invalidate the iterator
    // of a loop over it.
    std::vector<uint64_t> ids;
    for (auto& [id, task] : state_->live) ids.push_back(id);
    for (uint64_t id : ids) cancelTask(id);
}

// Includes transfers that have ended but whose final report has not yet run.
size_t Downloader::activeTaskCount() const {
    return state_->live.size();
}

}  // namespace engine
