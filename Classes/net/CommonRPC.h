#pragma once
// The app's one client of the maker's servers. A configuration run (started
// by every main menu) first brings the SSL bundle in the writable folder up to
// date (a version text on the file server; when it differs from the stored
// one, the archive is downloaded and unpacked), then sends the init request,
// stores the reply's
// configuration in Util, starts advertising through the host when the reply
// asks for it, fetches the promotion images the reply names and reports true
// or false to the completion callback. The same object sends the show/click
// reports of promotions.
//
// Everything happens on the main thread: replies are delivered there, and the
// completion callback is called there, at most once per run. A run cannot be
// cancelled and runs are not serialised; a caller that may go away before its
// run ends hands over an alive token, and a callback whose token has expired
// is dropped instead of called.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "Classes/net/MyDownloader.h"

namespace engine {
class HttpClient;
struct HttpResponse;
}  // namespace engine

class CommonRPC : public MyDownloaderDelegate {
public:
    using Callback = std::function<void(bool ok)>;

    /// The one instance, created on first use; it lives until the process ends.
    static CommonRPC* getInstance();
    static CommonRPC* _instance;

    /// Stores callback (replacing any earlier one) and starts a configuration run; returns at once.
    /// With alive set, the callback is dropped, not called, once alive has expired (its screen is gone).
    void startNetwork(Callback callback, std::optional<std::weak_ptr<const void>> alive = std::nullopt);
    /// Replaces the completion callback (and its alive token); starts nothing.
    void setCallback(Callback callback, std::optional<std::weak_ptr<const void>> alive = std::nullopt);
    /// Starts a run like startNetwork, keeping the current callback.
    void checkSSLFile();

    /// Asks the file server for the bundle's version; its reply goes to onHttpRequestSSLVersionCompleted.
    void requestSSLVersion();
    /// Compares the version text byte for byte with the stored "current_ssl_version": equal goes on to
    /// the init request; different stores the new version first, then downloads the bundle.
    void onHttpRequestSSLVersionCompleted(engine::HttpClient* client, const engine::HttpResponse& response);
    /// Downloads "ssl.zip" from the file server and unpacks it into the writable folder.
    void downloadSSLFILE();

    /// The bundle download or unpacking failed: the installed bundle stays and the run goes on with the
    /// init request, as after an unpacked bundle.
    void onError(MyDownloader::ErrorCode errorCode) override;
    void onProgress(int percent) override;
    /// The bundle was unpacked: the run goes on with the init request.
    void onSuccess() override;

    /// Sends the init request; its reply goes to onHttpInitResultData.
    void requestInitData();
    /// Handles the init reply: stores the configuration, starts advertising, then the image queue.
    void onHttpInitResultData(engine::HttpClient* client, const engine::HttpResponse& response);

    /// Fetches the head of the image queue, or ends the run with true when the queue is empty.
    void requestImageDownload();
    /// Handles one image download: saves it when it is a usable picture, drops it with a log line when not
    /// (or when the download failed), and goes on with the queue.
    void resultImageDownload(engine::HttpClient* client, const engine::HttpResponse& response);

    /// Sends one "show" or "click" report of a promotion; fire and forget. os is not sent.
    void setUserAction(const std::string& action, const std::string& packageId, const std::string& os,
                       const std::string& country, int home, int list, int banner, int popup,
                       const std::string& target);

    /// Image URLs still to be fetched, head first.
    const std::deque<std::string>& getImageQueue() const { return imageQueue; }

    /// The largest side of a downloaded picture the app keeps: promotion pictures and header buttons are
    /// far smaller, and a larger one would cost more memory than a cheap phone can spare.
    static constexpr int kMaxPictureSide = 2048;
    /// Whether a saved picture can be shown: a PNG or JPEG within kMaxPictureSide (logs why not).
    static bool isUsablePicture(const std::string& path);

private:
    CommonRPC() = default;
    /// Ends a run: calls the completion callback with ok unless it is unset or its caller has gone.
    void finishRun(bool ok);
    /// The writable folder's file for an image URL; "" when the URL gives no usable local name.
    static std::string localImagePath(const std::string& url);
    /// Top-level names in folder that are pictures the app downloaded or is about to.
    std::unordered_set<std::string> downloadedPictures(const std::string& folder) const;

    std::deque<std::string> imageQueue;
    Callback callback;
    /// The bundle download of the latest run that needed one (a newer one replaces and abandons it).
    std::unique_ptr<MyDownloader> bundleDownloader;
    std::optional<std::weak_ptr<const void>> callbackAlive;
};
