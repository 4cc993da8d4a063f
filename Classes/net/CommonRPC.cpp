#include "Classes/net/CommonRPC.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "Classes/core/JsonNesting.h"
#include "Classes/core/Settings.h"
#include "Classes/core/Util.h"
#include "Classes/net/Parameter.h"
#include "Classes/net/PopupInfo.h"
#include "engine/assets/PictureCheck.h"
#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/store/UserDefault.h"

namespace {

// Each path starts with '/', because serverUrl strips the slashes of the base and adds none
// itself.
constexpr const char* kVersionPath = "/ssl_version.html";
constexpr const char* kBundlePath = "/ssl.zip";
constexpr const char* kVersionKey = "current_ssl_version";
constexpr const char* kInitPath = "/rpc/mobile/other/main/init/v2";
constexpr const char* kShowPath = "/rpc/mobile/advertise/show";
constexpr const char* kClickPath = "/rpc/mobile/advertise/click";

/// A base address from the settings joined with a path (a base written with a trailing '/' works too).
std::string serverUrl(std::string base, const char* path) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    // A base of "a//" with "/ssl.zip" gives "a/ssl.zip"; an empty base gives the path alone.
    return base + path;
}

// --- reading the init reply --------------------------------------------------------------------------
// A missing key, null, or a value of another JSON type than expected reads as 0 or the text default.

using Json = rapidjson::Value;

// The object test comes first because FindMember may only be used on an object, and list elements
// or the root can be of any type. The pointer leads into the parsed document and is valid only
// while that lives.
const Json* member(const Json& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    const auto it = object.FindMember(key);
    if (it == object.MemberEnd() || it->value.IsNull()) return nullptr;
    return &it->value;
}

int32_t readInt(const Json& object, const char* key) {
    const Json* v = member(object, key);
    // IsInt holds only for whole numbers that fit 32 bits: 3000000000 and 1.0 both read as 0.
    return v && v->IsInt() ? v->GetInt() : 0;
}

std::string readText(const Json& object, const char* key, const std::string& fallback = "") {
    const Json* v = member(object, key);
    // Built with the explicit length, so an escaped NUL inside the text does not cut it. An empty
    // string counts as present and wins over the fallback.
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : fallback;
}

/// Any JSON number, narrowed to single precision; values beyond its range are held at its limits.
float readNumber(const Json& object, const char* key) {
    const Json* v = member(object, key);
    if (!v || !v->IsNumber()) return 0;
    constexpr double kMax = std::numeric_limits<float>::max();
    // Clamped before the cast, because converting a double outside the range of float is
    // undefined; 1e300 becomes the largest float.
    return float(std::clamp(v->GetDouble(), -kMax, kMax));
}

/// A section to read: present, not null and an object (anything else leaves its fields unchanged).
const Json* section(const Json& root, const char* key) {
    const Json* v = member(root, key);
    return v && v->IsObject() ? v : nullptr;
}

PopupInfo readPopup(const Json& element) {
    PopupInfo info;
    info.viewOrder = readInt(element, "view_order");
    info.package = readText(element, "package");
    // Falls back on the package, so the package has to be read before this.
    info.appleId = readText(element, "apple_id", info.package);
    info.imgText = readText(element, "img_text");
    info.imgUrl = readText(element, "img_url");
    info.img = readText(element, "img");
    info.fixDate = readNumber(element, "fix_date");
    return info;
}

/// Stores what the reply holds in util and queues the images it names.
void storeReply(const Json& root, Util& util, std::deque<std::string>& queue) {
    // A missing section keeps the earlier values, but a key missing from a section that is present
    // overwrites its field with 0 or "".
    if (const Json* status = section(root, "status_info")) {
        util.useBanner = readInt(*status, "use_banner");
        util.useInterstitial = readInt(*status, "use_interstitial");
        util.latestVersionCode = readInt(*status, "version_code");
        util.serviceActive = readInt(*status, "active");
    }
    if (const Json* tv = section(root, "youtube_info")) {
        util.tvLink = readText(*tv, "link");
        util.tvImage = readText(*tv, "img");
        if (!util.tvImage.empty()) queue.push_back(util.tvImage);
    }
    if (const Json* more = section(root, "more_info")) {
        util.moreAppPackage = readText(*more, "package");
        util.moreAppIcon = readText(*more, "icon");
        if (!util.moreAppIcon.empty()) queue.push_back(util.moreAppIcon);
    }
    const Json* popups = member(root, "popup_list");
    // An empty array clears the earlier popups; a missing or mistyped list keeps them.
    if (popups && popups->IsArray()) {
        util.popupList.clear();
        for (const Json& element : popups->GetArray()) {
            PopupInfo info = readPopup(element);
            // The first non-zero date in list order marks the list, also from an element dropped below.
            if (util.popupFixDate == 0) util.popupFixDate = info.fixDate;
            // The image address is the two texts joined with nothing between, "p/" and "a.png"
            // giving "p/a.png", so both are needed. An element that is not an object has both
            // empty and is dropped here.
            if (info.img.empty() || info.imgUrl.empty()) continue;
            queue.push_back(info.imgUrl + info.img);
            // Moved last, as the queue entry above still reads info.
            util.popupList.push_back(std::move(info));
        }
    }
    // These two have no section guard: a reply without them, even one whose root is not an object,
    // sets both to 0.
    util.popupPeriodHours = readInt(root, "popup_period");
    util.serverTimeMs = readNumber(root, "time");
}

}  // namespace

CommonRPC* CommonRPC::_instance = nullptr;

// Nothing here deletes the instance, which is why the request handlers can capture a bare this.
CommonRPC* CommonRPC::getInstance() {
    if (!_instance) _instance = new CommonRPC();
    return _instance;
}

void CommonRPC::startNetwork(Callback cb, std::optional<std::weak_ptr<const void>> alive) {
    // Replaces the callback for runs still under way too: an earlier run that ends later reports
    // to this one.
    setCallback(std::move(cb), std::move(alive));
    checkSSLFile();
}

void CommonRPC::setCallback(Callback cb, std::optional<std::weak_ptr<const void>> alive) {
    callback = std::move(cb);
    // Replaced together with the callback: without a new token the old one is cleared, or the new
    // callback would be judged by the former caller's lifetime.
    callbackAlive = std::move(alive);
}

void CommonRPC::checkSSLFile() {
    requestSSLVersion();
}

void CommonRPC::requestSSLVersion() {
    engine::HttpRequest request;
    request.url = serverUrl(Settings::fileServer(), kVersionPath);
    engine::HttpClient::getInstance()->send(
        request, [this](engine::HttpClient* client, const engine::HttpResponse& response) {
            onHttpRequestSSLVersionCompleted(client, response);
        });
}

void CommonRPC::onHttpRequestSSLVersionCompleted(engine::HttpClient*, const engine::HttpResponse& response) {
    if (!response.succeeded) {
        engine::log("CommonRPC: bundle version request failed: %s; the installed bundle stays",
                    response.errorText.c_str());
        requestInitData();
        return;
    }
    engine::UserDefault* store = engine::UserDefault::getInstance();
    // Byte for byte: a trailing line break makes another version.
    if (response.body == store->getStringForKey(kVersionKey, "0")) {
        requestInitData();
        return;
    }
    // Stored before the download: a bundle that can never be installed then costs one start, not all.
    store->setStringForKey(kVersionKey, response.body);
    store->flush();
    downloadSSLFILE();
}

void CommonRPC::downloadSSLFILE() {
    const std::string folder = engine::FileUtils::getInstance().getWritablePath();
    bundleDownloader = std::make_unique<MyDownloader>(serverUrl(Settings::fileServer(), kBundlePath), folder);
    bundleDownloader->setDelegate(this);
    bundleDownloader->protectNames(downloadedPictures(folder));
    bundleDownloader->download();
}

std::unordered_set<std::string> CommonRPC::downloadedPictures(const std::string& folder) const {
    // The pictures this and earlier runs saved: each has its marker in the store. The bundle comes over
    // plain HTTP and must not be able to replace one of them.
    std::unordered_set<std::string> names;
    engine::UserDefault* store = engine::UserDefault::getInstance();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().native();
        if (store->getBoolForKey(name, false)) names.insert(name);
    }
    const Util& util = *Util::getInstance();
    for (const std::string& url : imageQueue) names.insert(Util::getImageName(url));
    for (const std::string* url : {&util.tvImage, &util.moreAppIcon}) names.insert(Util::getImageName(*url));
    for (const PopupInfo& info : util.popupList) names.insert(Util::getImageName(info.imgUrl + info.img));
    names.erase("");
    return names;
}

void CommonRPC::onError(MyDownloader::ErrorCode errorCode) {
    // The bundle is an extra the app does not read itself: a bad one must not keep a child from playing.
    engine::log("CommonRPC: bundle %s; the installed bundle stays",
                errorCode == MyDownloader::DOWNLOAD_FAILED ? "download failed" : "could not be unpacked");
    requestInitData();
}

void CommonRPC::onProgress(int) {}

// Also reached when an entry of the archive failed, so the init request does not prove that the
// new bundle is in place.
void CommonRPC::onSuccess() {
    requestInitData();
}

void CommonRPC::finishRun(bool ok) {
    if (!callback) return;
    // No token at all means the callback is called unconditionally; a token that was handed over
    // empty counts as expired.
    if (callbackAlive && callbackAlive->expired()) {
        engine::log("CommonRPC: the run ended (%s) after its caller had gone; not reported",
                    ok ? "true" : "false");
        callback = nullptr;  // let go of whatever the dead caller's closure holds
        return;
    }
    // A copy: the callback may start the next run, which replaces the stored one.
    Callback current = callback;
    // The stored callback stays set, so a later checkSSLFile reports to it again.
    current(ok);
}

void CommonRPC::requestInitData() {
    Parameter parameter;
    parameter.putData("package_name", Util::getInstance()->getPackageID());
    engine::HttpRequest request;
    request.url = serverUrl(Settings::rpcServer(), kInitPath);
    request.method = engine::HttpRequest::Method::kPost;
    request.body = parameter.makeParameters();
    engine::HttpClient::getInstance()->send(
        request, [this](engine::HttpClient* client, const engine::HttpResponse& response) {
            onHttpInitResultData(client, response);
        });
}

void CommonRPC::onHttpInitResultData(engine::HttpClient*, const engine::HttpResponse& response) {
    if (!response.succeeded) {
        engine::log("CommonRPC: init request failed: %s", response.errorText.c_str());
        finishRun(false);
        return;
    }
    engine::log(">>>>> %s , RPC_RESULT\n%s", "onHttpInitResultData", response.body.c_str());
    Util& util = *Util::getInstance();
    rapidjson::Document document;
    if (!jsonNestingWithinLimit(response.body)) {
        engine::log("CommonRPC: the init reply nests deeper than %d levels; nothing stored", kMaxJsonNesting);
    } else if (document.Parse(response.body.data(), response.body.size()).HasParseError()) {
        engine::log("CommonRPC: the init reply is not JSON (error %d at offset %zu); nothing stored",
                    int(document.GetParseError()), document.GetErrorOffset());
    } else {
        storeReply(document, util, imageQueue);
        util.savePopupInfo();
    }
    if (util.useBanner != 0) util.initBanner();
    if (util.useInterstitial != 0) util.initInterstitial();
    requestImageDownload();
}

std::string CommonRPC::localImagePath(const std::string& url) {
    const std::string name = Util::getImageName(url);
    // Without this the result would be the writable folder itself; callers test for "" instead.
    if (name.empty()) return "";
    return engine::FileUtils::getInstance().getWritablePath() + name;
}

bool CommonRPC::isUsablePicture(const std::string& path) {
    std::string why;
    if (engine::isUsablePictureFile(path, kMaxPictureSide, &why)) return true;
    engine::log("CommonRPC: picture %s cannot be shown: %s", path.c_str(), why.c_str());
    return false;
}

// Drops entries that have a file already or no usable name, then sends one request and returns.
// With a, b, c queued and a on disk, a is popped, b is requested and c waits until
// resultImageDownload calls back in here.
void CommonRPC::requestImageDownload() {
    engine::FileUtils& files = engine::FileUtils::getInstance();
    while (!imageQueue.empty()) {
        // A reference into the queue, valid only until the pop at the end of the loop body.
        const std::string& url = imageQueue.front();
        const std::string path = localImagePath(url);
        if (path.empty()) {
            engine::log("CommonRPC: image %s has no usable file name; skipped", url.c_str());
        } else if (!files.isFileExist(path)) {
            engine::HttpRequest request;
            request.url = url;
            engine::HttpClient::getInstance()->send(
                request, [this](engine::HttpClient* client, const engine::HttpResponse& response) {
                    resultImageDownload(client, response);
                });
            // The URL stays at the head while its request runs; resultImageDownload removes it.
            return;
        }
        imageQueue.pop_front();
    }
    // True means the queue is empty, not that each image was saved: skipped ones count as done.
    finishRun(true);
}

void CommonRPC::resultImageDownload(engine::HttpClient*, const engine::HttpResponse& response) {
    const std::string path = localImagePath(response.url);
    std::string why;
    if (!response.succeeded) {
        // Not saved and no marker: the next start's reply names it again and it is asked for again.
        engine::log("CommonRPC: image download %s failed: %s; left out until the next start",
                    response.url.c_str(), response.errorText.c_str());
    } else if (!engine::isUsablePicture(response.body, kMaxPictureSide, &why)) {
        engine::log("CommonRPC: image %s is not a usable picture (%s); dropped until the next start",
                    response.url.c_str(), why.c_str());
    } else if (!path.empty() && engine::FileUtils::getInstance().writeStringToFile(response.body, path)) {
        // Written through a temporary file renamed into place, so a failed write leaves no partial image.
        engine::UserDefault* store = engine::UserDefault::getInstance();
        store->setBoolForKey(Util::getImageName(response.url), true);
        store->flush();
    } else {
        engine::log("CommonRPC: image %s could not be saved; skipped", response.url.c_str());
    }
    // Runs overlapping each other share the queue: take out this URL, which another run may have done.
    const auto it = std::find(imageQueue.begin(), imageQueue.end(), response.url);
    if (it != imageQueue.end()) imageQueue.erase(it);
    requestImageDownload();
}

void CommonRPC::setUserAction(const std::string& action, const std::string& packageId, const std::string&,
                              const std::string& country, int home, int list, int banner, int popup,
                              const std::string& target) {
    Parameter parameter;
    parameter.putData("package", packageId);
    parameter.putData("country", country);
    parameter.putData("home", home);
    parameter.putData("list", list);
    parameter.putData("banner", banner);
    parameter.putData("popup", popup);
    // An action other than "click" or "show" keeps the empty path, so its report goes to the bare
    // server address and carries no target.
    const char* path = "";
    if (action == "click") {
        parameter.putData("click_package", target);
        path = kClickPath;
    } else if (action == "show") {
        parameter.putData("popup_package", target);
        path = kShowPath;
    }
    engine::HttpRequest request;
    request.url = serverUrl(Settings::reportServer(), path);
    request.method = engine::HttpRequest::Method::kPost;
    request.body = parameter.makeParameters();
    // With no handler the outcome is not looked at, and a failed report cannot end or delay a
    // configuration run.
    engine::HttpClient::getInstance()->send(request, nullptr);
}
