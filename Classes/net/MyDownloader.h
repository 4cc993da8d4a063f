#pragma once
// Downloads one zip archive through the engine's file downloader into a
// storage folder, unpacks it there on a worker thread (see ZipUnpacker for
// the rules an archive must pass) and tells a delegate how it went, always on
// the main thread. A downloader lives for one download and reports once:
// onSuccess or one onError.
//
// Destroying it abandons the work: a transfer still running is cancelled, an
// unpack stops at its next chunk and leaves the folder as it was, and nothing
// more is reported. A delegate destroyed before the report is not called.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>

namespace engine {
class Downloader;
}

class MyDownloaderDelegate;

class MyDownloader {
public:
    enum ErrorCode {
        DOWNLOAD_FAILED = 1,  // the file could not be downloaded, or the storage folder is unusable
        UNCOMPRESS_FAILED =
            2,  // the archive could not be opened or its directory read, or it was refused whole
    };

    /// Shared by all downloaders. Construction clears both; unpacking sets isCompress; pause() sets isPause.
    /// Plain flags, read and written on the main thread only.
    static bool isPause;
    static bool isCompress;

    /// url: the file to fetch; storagePath: the folder to download and unpack into, ending in '/'.
    MyDownloader(const std::string& url, const std::string& storagePath);
    ~MyDownloader();
    MyDownloader(const MyDownloader&) = delete;
    MyDownloader& operator=(const MyDownloader&) = delete;

    /// The listener of this download (not owned).
    void setDelegate(MyDownloaderDelegate* delegate);
    /// Names at the top of the storage folder that the archive may not create or replace, beyond the app's
    /// own files: an archive that names one is refused whole. Before download().
    void protectNames(std::unordered_set<std::string> names) { _protectedNames = std::move(names); }
    /// Creates the storage folder if needed and starts the download of the URL into it as the URL's file
    /// name; unpacking follows. An unusable folder or a URL without a file name reports DOWNLOAD_FAILED.
    void download();
    /// Unpacks storage path + name on the calling thread and logs what happened; false only when the
    /// archive could not be opened, its directory read, or it was refused whole.
    bool uncompress(const std::string& name);
    /// Creates one folder with the file-creation mask respected; true when it is a folder afterwards.
    static bool createDirectory(const std::string& path);
    /// Cancels a download whose unpacking has not begun (nothing is reported then); returns isPause.
    bool pause();

private:
    /// The worker thread's body: unpacks the downloaded file and posts the result to the main thread.
    void downloadAndUncompress();
    std::string fileName() const;
    MyDownloaderDelegate* liveDelegate() const;
    void startUnpacking();
    void finishUnpacking(bool unpacked);
    void reportLater(ErrorCode code);

    std::unique_ptr<engine::Downloader> _downloader;
    std::string _url;
    std::string _storagePath;
    std::thread _worker;
    MyDownloaderDelegate* _delegate = nullptr;
    std::unordered_set<std::string> _protectedNames;  // read by the worker; not changed once it runs
    std::weak_ptr<void> _delegateAlive;
    // Posts to the main thread hold this weakly, so they fall silent once the downloader is gone. The
    // worker reads only _reportTo, which never changes after construction.
    std::shared_ptr<MyDownloader*> _self;
    const std::weak_ptr<MyDownloader*> _reportTo;
    std::atomic<bool> _abandoned{false};
};

/// What a MyDownloader reports to, on the main thread.
class MyDownloaderDelegate {
public:
    MyDownloaderDelegate() = default;
    // A copy is a listener of its own: it does not share the original's lifetime.
    MyDownloaderDelegate(const MyDownloaderDelegate&) {}
    MyDownloaderDelegate& operator=(const MyDownloaderDelegate&) { return *this; }
    virtual ~MyDownloaderDelegate() = default;

    /// The download or the unpacking failed.
    virtual void onError(MyDownloader::ErrorCode errorCode) = 0;
    /// Percent of the file received so far.
    virtual void onProgress(int percent) = 0;
    /// The archive was unpacked (or an entry in it failed and the folder was left as it was).
    virtual void onSuccess() = 0;

private:
    friend class MyDownloader;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
