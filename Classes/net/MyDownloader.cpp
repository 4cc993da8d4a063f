#include "Classes/net/MyDownloader.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "Classes/net/ZipUnpacker.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/net/Downloader.h"
#include "engine/net/Net.h"

bool MyDownloader::isPause = false;
bool MyDownloader::isCompress = false;

namespace {

/// What the delegate hears for an unpacking result; kAbandoned is never reported.
bool unpackedWell(ZipUnpacker::Result result) {
    return result == ZipUnpacker::Result::kDone || result == ZipUnpacker::Result::kEntryFailed;
}

}  // namespace

MyDownloader::MyDownloader(const std::string& url, const std::string& storagePath)
    : _downloader(std::make_unique<engine::Downloader>()),
      _url(url),
      _storagePath(storagePath),
      _self(std::make_shared<MyDownloader*>(this)),
      _reportTo(_self) {
    isPause = false;
    isCompress = false;
}

MyDownloader::~MyDownloader() {
    _self.reset();
    _downloader.reset();
    _abandoned = true;
    if (_worker.joinable()) _worker.join();
}

void MyDownloader::setDelegate(MyDownloaderDelegate* delegate) {
    _delegate = delegate;
    _delegateAlive = delegate ? std::weak_ptr<void>(delegate->_alive) : std::weak_ptr<void>();
}

MyDownloaderDelegate* MyDownloader::liveDelegate() const {
    return _delegateAlive.expired() ? nullptr : _delegate;
}

std::string MyDownloader::fileName() const {
    const size_t slash = _url.rfind('/');
    return slash == std::string::npos ? _url : _url.substr(slash + 1);
}

bool MyDownloader::createDirectory(const std::string& path) {
    // The mask stays as the process set it: the bundle must not become a world-writable folder.
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    struct stat st;
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void MyDownloader::download() {
    if (!_downloader) {
        engine::log("download of %s was paused", _url.c_str());
        return;
    }
    if (!createDirectory(_storagePath)) {
        engine::log("can not create directory %s", _storagePath.c_str());
        reportLater(DOWNLOAD_FAILED);
        return;
    }
    const std::string name = fileName();
    if (name.empty() || name == "." || name == "..") {
        engine::log("can not download %s: the address names no file", _url.c_str());
        reportLater(DOWNLOAD_FAILED);
        return;
    }
    _downloader->onTaskProgress = [this](const engine::DownloadTask&, int64_t, int64_t received,
                                         int64_t expected) {
        MyDownloaderDelegate* delegate = liveDelegate();
        if (delegate && expected > 0)
            delegate->onProgress(
                static_cast<int>(static_cast<float>(received) * 100.0f / static_cast<float>(expected)));
    };
    _downloader->onFileTaskSuccess = [this](const engine::DownloadTask&) { startUnpacking(); };
    _downloader->onTaskError = [this](const engine::DownloadTask&, engine::DownloadError, int,
                                      const std::string&) {
        if (MyDownloaderDelegate* delegate = liveDelegate()) delegate->onError(DOWNLOAD_FAILED);
    };
    _downloader->createDownloadFileTask(_url, _storagePath + name, "");
}

void MyDownloader::startUnpacking() {
    // Set here rather than on the worker, so the flag is only ever touched on the main thread.
    isCompress = true;
    // Until its report is queued the unpacking counts as network work, so a headless run waits for it.
    engine::net::beginFollowUp();
    _worker = std::thread(&MyDownloader::downloadAndUncompress, this);
}

void MyDownloader::downloadAndUncompress() {
    // Log lines travel with the result: the log and its trace belong to the main thread.
    std::vector<std::string> lines;
    ZipUnpacker unpacker(
        _storagePath, [&lines](const std::string& line) { lines.push_back(line); }, &_abandoned);
    unpacker.setProtectedNames(_protectedNames);
    const ZipUnpacker::Result result = unpacker.unpack(_storagePath + fileName());
    engine::MainThread::post([self = _reportTo, lines = std::move(lines), result] {
        for (const std::string& line : lines) engine::log("%s", line.c_str());
        if (result == ZipUnpacker::Result::kAbandoned) return;
        if (auto alive = self.lock()) (*alive)->finishUnpacking(unpackedWell(result));
    });
    engine::net::endFollowUp();
}

void MyDownloader::finishUnpacking(bool unpacked) {
    if (_worker.joinable()) _worker.join();  // it has posted this report and is ending
    MyDownloaderDelegate* delegate = liveDelegate();
    if (!delegate) return;
    if (unpacked) {
        delegate->onSuccess();
    } else {
        delegate->onError(UNCOMPRESS_FAILED);
    }
}

bool MyDownloader::uncompress(const std::string& name) {
    ZipUnpacker unpacker(_storagePath, [](const std::string& line) { engine::log("%s", line.c_str()); });
    unpacker.setProtectedNames(_protectedNames);
    return unpackedWell(unpacker.unpack(_storagePath + name));
}

bool MyDownloader::pause() {
    if (isCompress) return isPause;
    isPause = true;
    _downloader.reset();  // abandons the transfer; its handlers never run
    return true;
}

void MyDownloader::reportLater(ErrorCode code) {
    // Posted, so the delegate never hears from inside download().
    engine::MainThread::post([self = _reportTo, code] {
        if (auto alive = self.lock())
            if (MyDownloaderDelegate* delegate = (*alive)->liveDelegate()) delegate->onError(code);
    });
}
