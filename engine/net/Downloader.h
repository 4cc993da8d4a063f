#pragma once
// Downloads files into folders. The body goes to a temporary file next to the
// target and is renamed into place only after a complete 2xx reply, on the
// main thread just before the success handler runs, so the target is either
// the whole new file or left as it was; nothing is left behind by a failed or
// cancelled task, even one cancelled after its transfer ended. Handlers run on the main thread and
// are read when an event arrives, so they may be installed after a task was
// created (in the same frame). Destroying the downloader abandons its tasks:
// no handler runs afterwards and their temporary files are removed.
//
// All operations are for the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/net/TransferOptions.h"

namespace engine {

/// One file download as its creator described it.
struct DownloadTask {
    uint64_t id = 0;
    std::string identifier;
    std::string requestURL;
    /// Full path of the file to write.
    std::string storagePath;
};

enum class DownloadError : int {
    kCreateFile = 1,  // the temporary file could not be created (missing folder, no permission, bad path)
    kNetwork,         // transport failure, time-out, or a body cut short; internal code is curl's
    kHttpStatus,      // a non-2xx reply; internal code is the status
    kWriteFile,       // writing or renaming into place failed; internal code is errno
    kTooLarge,        // the body passed TransferOptions::maxBytes
};

class Downloader {
public:
    /// Downloads may run long: no whole-transfer limit beyond ten minutes, bodies up to 256 MiB.
    static TransferOptions defaultOptions();

    explicit Downloader(const TransferOptions& options = defaultOptions());
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    /// Starts downloading url into the file storagePath (its folder must exist). Any failure, even an
    /// immediate one, is reported later through onTaskError.
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& url,
                                                               const std::string& storagePath,
                                                               const std::string& identifier = "");
    /// Abandons a task: no more handlers run for it and it leaves no file. A task whose transfer has ended
    /// but which has not been reported yet is abandoned too: its file is not moved into place.
    void cancelTask(uint64_t id);
    void cancelAll();
    /// Tasks started and not yet reported done, failed or cancelled.
    size_t activeTaskCount() const;

    /// Bytes since the last report, bytes so far, bytes expected (0 when the server did not say). Called a
    /// handful of times per task, the last time (before success) with the whole size.
    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalReceived,
                       int64_t totalExpected)>
        onTaskProgress;
    /// The file is complete at task.storagePath.
    std::function<void(const DownloadTask& task)> onFileTaskSuccess;
    /// The task failed; no file of it exists and an older file at the target is untouched.
    std::function<void(const DownloadTask& task, DownloadError errorCode, int internalCode,
                       const std::string& errorText)>
        onTaskError;

    struct State;  // shared with the network thread's posts

private:
    TransferOptions options_;
    std::shared_ptr<State> state_;
};

}  // namespace engine
