// The configuration run against the real dev server on loopback: the init
// request, every reply rule (sections present, absent or null, wrong types,
// the popup list and its date, huge and deeply nested bodies), advertising
// through the host, the image queue, failures, callers that went away, and
// the show/click reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/core/Util.h"
#include "Classes/net/CommonRPC.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/ImageWriter.h"
#include "engine/store/UserDefault.h"
#include "tests/support/downloader_fixture.h"
#include "tests/support/rpc_fixture.h"

namespace {

using devserver::Scenario;
using downloadertest::readFile;
using downloadertest::writeFile;

engine::UserDefault& store() {
    return *engine::UserDefault::getInstance();
}

// Searching backwards from position 0 can match only at the start, so this is a starts-with test.
// The matches keep their order and their argument, so an expected list such as "initBannerJNI:3",
// "initInterstitialJNI:4" checks the order of the calls and the values passed as well.
std::vector<std::string> adCalls(const std::vector<std::string>& hostCalls) {
    std::vector<std::string> out;
    for (const std::string& c : hostCalls)
        if (c.rfind("initBanner", 0) == 0 || c.rfind("initInterstitial", 0) == 0) out.push_back(c);
    return out;
}

/// Earlier values in every field the reply can set, so "unchanged" and "set to 0" can be told apart.
void presetEarlierRun(Util& u) {
    // Neither value is 0, and the two differ. A run that leaves status_info alone must therefore
    // ask for banner 3 and interstitial 4, which are the default expectations in the table of
    // reply bodies.
    u.useBanner = 3;
    u.useInterstitial = 4;
    u.latestVersionCode = 50;
    u.serviceActive = 1;
    u.tvLink = "old-link";
    u.tvImage = "old-tv";
    u.moreAppPackage = "old.package";
    u.moreAppIcon = "old-icon";
    PopupInfo old;
    old.package = "old.popup";
    u.popupList = {old};
    u.popupPeriodHours = 7;
    u.serverTimeMs = 99;
}

// The popup period and the server time are left out on purpose: a reply as small as "{}" sets both
// to 0 while the sections keep their values. A case that cares about those two checks them itself.
void expectEarlierSections(const Util& u) {
    EXPECT_EQ(u.useBanner, 3);
    EXPECT_EQ(u.useInterstitial, 4);
    EXPECT_EQ(u.latestVersionCode, 50);
    EXPECT_EQ(u.serviceActive, 1);
    EXPECT_EQ(u.tvLink, "old-link");
    EXPECT_EQ(u.tvImage, "old-tv");
    EXPECT_EQ(u.moreAppPackage, "old.package");
    EXPECT_EQ(u.moreAppIcon, "old-icon");
    // A fatal check, because the next line indexes the list. It leaves only this helper; the test
    // that called it goes on.
    ASSERT_EQ(u.popupList.size(), 1u);
    EXPECT_EQ(u.popupList[0].package, "old.popup");
}

/// A reply naming urls as the TV image, the more-apps icon and then popup pictures (split at the last '/'
/// into img_url and img, which the queue joins back together).
std::string replyNaming(const std::vector<std::string>& urls) {
    // The position in urls decides the section. Each later section writes its own leading comma,
    // which is valid because a second URL implies that the first section is already there. No URLs
    // give "{}". The URLs are pasted in unescaped, so they must hold no quote or backslash.
    std::string reply = "{";
    if (urls.size() > 0) reply += R"("youtube_info":{"img":")" + urls[0] + "\"}";
    if (urls.size() > 1) reply += R"(,"more_info":{"icon":")" + urls[1] + "\"}";
    if (urls.size() > 2) {
        reply += R"(,"popup_list":[)";
        for (size_t i = 2; i < urls.size(); ++i) {
            // For ".../image/popup/promo_puzzle.png" img_url keeps everything up to and including
            // the last slash and img is "promo_puzzle.png". Without a slash, npos + 1 wraps to 0,
            // so img_url is empty and the whole text becomes img.
            const size_t slash = urls[i].rfind('/');
            if (i > 2) reply += ",";
            reply += R"({"img_url":")" + urls[i].substr(0, slash + 1) + R"(","img":")" +
                     urls[i].substr(slash + 1) + "\"}";
        }
        reply += "]";
    }
    return reply + "}";
}

class CommonRpcTest : public RpcTest {
protected:
    // The base set-up comes first and the server next, since the tests build their URLs from the
    // running server. The stored version must equal the one the server hands out; otherwise a run
    // would also ask for the archive and the exact request counts below would be off.
    void SetUp() override {
        RpcTest::SetUp();
        startServer();
        // The bundle is current, so runs go straight to the init request (the bundle step is tested apart).
        store().setStringForKey("current_ssl_version", devserver::Options().bundleVersion);
    }
    /// The server's promotion picture folder, as a reply names it.
    std::string popupFolder() const { return server->url("/image/popup/"); }
};

TEST_F(CommonRpcTest, InitRequestCarriesThePackageAndLanguage) {
    // This setting is what the request body reports as "language=korean".
    store().setIntegerForKey("is_korean", 1);
    server->setInitReply("{}");
    EXPECT_EQ(runOnce(), std::vector<bool>{true});
    const auto requests = server->received();
    // Fatal, since the lines below index both requests. The count also proves that the archive was
    // not asked for.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/ssl_version.html");  // the bundle is current: nothing else before
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].path, "/rpc/mobile/other/main/init/v2");
    EXPECT_EQ(requests[1].body, "package_name=com.tamiro.test&os=android&language=korean");
    // The expected text holds a backslash followed by an n, two characters, not a line break: the
    // line is searched in its escaped form.
    EXPECT_TRUE(logged(">>>>> onHttpInitResultData , RPC_RESULT\\n{}"));
}

TEST_F(CommonRpcTest, ReplyBodiesIntoUtil) {
    // One row is one reply body with the state it must leave behind. The fields with defaults
    // describe the usual row: earlier values preset, advertising started from them, and a run that
    // ends with true. A row spells them out only when it differs.
    struct Case {
        const char* what;
        std::string body;
        std::function<void(const Util&)> check;
        bool presetEarlier = true;
        std::vector<std::string> ads = {"initBannerJNI:3", "initInterstitialJNI:4"};  // the earlier values
        bool ok = true;
        bool nothingQueued = false;  // no picture is asked for, nor skipped for want of a name
    };
    const std::string png = popupFolder();
    // The opening of a body whose "pad" string is still unclosed, so that filler can bring it to
    // an exact length.
    const std::string big = std::string(R"({"status_info":{"active":7},"pad":")");
    const size_t sixteenMiB = 16u << 20;
    // The 2 bytes taken off make room for the closing quote and brace, so the total is exactly 16
    // * 1024 * 1024 = 16777216 bytes. The row that appends one space is then the smallest body
    // over the limit, and still valid JSON.
    const std::string bigBody = big + std::string(sixteenMiB - big.size() - 2, 'x') + "\"}";
    // The brackets balance, so the text is well formed, and at about 2 million bytes it is far
    // below the 16 MiB limit. Only its depth can get it refused, and the active value 5 must then
    // not be stored.
    const std::string nested = R"({"status_info":{"active":5},"deep":)" + std::string(1'000'000, '[') +
                               std::string(1'000'000, ']') + "}";
    // The counterpart of the deep body: a depth limit set too low would refuse this one and leave
    // active at its earlier value 1 instead of 5.
    const std::string moderate =
        R"({"status_info":{"active":5},"deep":)" + std::string(20, '[') + std::string(20, ']') + "}";
    const Case cases[] = {
        {"empty object: sections unchanged, period and time 0", "{}",
         [](const Util& u) {
             // Sections missing from the reply keep their earlier values, while the top-level
             // numbers do not: a missing popup_period or time reads as 0.
             expectEarlierSections(u);
             EXPECT_EQ(u.popupPeriodHours, 0);
             EXPECT_EQ(u.serverTimeMs, 0);
             // The schedule was reconciled: a first list resets it.
             EXPECT_EQ(store().getIntegerForKey("popup_index", -1), 0);
             // The default of -1 tells a stored 0 from a key that was never written; the loop
             // deletes both keys before each run.
             EXPECT_EQ(store().getFloatForKey("popup_setting_time", -1), 0);
         }},
        {"status_info with only active: the other three read 0",
         R"({"status_info":{"active":1}})",
         [](const Util& u) {
             // A section that is present is taken as a whole, so keys missing from it overwrite
             // the earlier 3, 4 and 50 with 0. With both advertising values at 0, no call to the
             // host is expected.
             EXPECT_EQ(u.serviceActive, 1);
             EXPECT_EQ(u.useBanner, 0);
             EXPECT_EQ(u.useInterstitial, 0);
             EXPECT_EQ(u.latestVersionCode, 0);
             EXPECT_EQ(u.tvLink, "old-link");
         },
         true,
         {}},
        {"plain words: nothing stored, advertising from the earlier values", "service is sleeping",
         [](const Util& u) {
             expectEarlierSections(u);
             // The 7 and 99 are what separates this case from the empty object, which would have
             // set both to 0: a body that is not JSON must not touch anything.
             EXPECT_EQ(u.popupPeriodHours, 7);
             EXPECT_EQ(u.serverTimeMs, 99);
             EXPECT_FALSE(store().isKeyPresent("popup_setting_time"));  // no reconciling either
         }},
        {"plain words on a first run: the service reads closed",
         "<html>bad gateway</html>",
         [](const Util& u) { EXPECT_EQ(u.serviceActive, 0); },
         false,
         {}},
        {"youtube_info with an empty img: link set, nothing queued",
         R"({"youtube_info":{"link":"https://example.com/v","img":""}})",
         [](const Util& u) {
             EXPECT_EQ(u.tvLink, "https://example.com/v");
             // The earlier "old-tv" is replaced by the empty text, not kept. An empty picture name
             // must also cause neither a request nor a log line about a skipped image, which the
             // last flag of this row asks the loop to check.
             EXPECT_EQ(u.tvImage, "");
         },
         true,
         {"initBannerJNI:3", "initInterstitialJNI:4"},
         true,
         true},
        {"three popups, the second without img: elements 1 and 3 in order",
         R"({"popup_list":[{"package":"p1","img_text":"one","img_url":")" + png +
             R"(","img":"promo_puzzle.png","view_order":1},{"package":"p2","img_url":")" + png +
             R"("},{"package":"p3","apple_id":"id3","img_url":")" + png + R"(","img":"promo_colors.png"}]})",
         [](const Util& u) {
             // The element without img is dropped and the list closes up, so p3 is found at index
             // 1 with no gap.
             ASSERT_EQ(u.popupList.size(), 2u);
             EXPECT_EQ(u.popupList[0].package, "p1");
             EXPECT_EQ(u.popupList[0].appleId, "p1");  // absent: the package
             EXPECT_EQ(u.popupList[0].imgText, "one");
             EXPECT_EQ(u.popupList[0].viewOrder, 1);
             EXPECT_EQ(u.popupList[1].package, "p3");
             EXPECT_EQ(u.popupList[1].appleId, "id3");
             EXPECT_EQ(u.popupList[1].img, "promo_colors.png");
         }},
        {"fix_date 0 then non-zero (on a dropped element): the second marks the list",
         R"({"popup_list":[{"fix_date":0,"img_url":")" + png +
             R"(","img":"promo_puzzle.png"},{"fix_date":1766448000000}]})",
         [](const Util& u) {
             // At this size a float can only step by 131072, a little over two minutes in
             // milliseconds. The expected number goes through the same conversion, so comparing
             // for equality is exact even though the date itself is rounded.
             EXPECT_EQ(u.popupFixDate, float(1766448000000.0));
             // The element that carries the date has no picture and is dropped, yet its date still
             // counts: dates are taken from elements that never reach the list.
             EXPECT_EQ(u.popupList.size(), 1u);
             EXPECT_EQ(store().getFloatForKey("popup_setting_time"), float(1766448000000.0));
         }},
        {"two non-zero fix_dates: the first marks the list, the later one changes nothing",
         R"({"popup_list":[{"fix_date":0},{"fix_date":1766448000000,"img_url":")" + png +
             R"(","img":"promo_puzzle.png"},{"fix_date":1766534400000,"img_url":")" + png +
             R"(","img":"promo_colors.png"}]})",
         [](const Util& u) {
             // The two dates are 86400000 apart, far more than the rounding of a float, so taking
             // the later one by mistake would show here.
             EXPECT_EQ(u.popupFixDate, float(1766448000000.0));
             // Only the first element, which has no picture, is dropped; both dated ones stay
             // although just one date is used.
             EXPECT_EQ(u.popupList.size(), 2u);
             EXPECT_EQ(store().getFloatForKey("popup_setting_time"), float(1766448000000.0));
         }},
        {"popup_list []: cleared", R"({"popup_list":[]})",
         [](const Util& u) { EXPECT_TRUE(u.popupList.empty()); }},
        {"popup_list missing: the earlier list stays", R"({"popup_period":2})",
         [](const Util& u) {
             ASSERT_EQ(u.popupList.size(), 1u);
             EXPECT_EQ(u.popupPeriodHours, 2);
         }},
        {"time in exponent notation", R"({"time":1.7e12})",
         [](const Util& u) { EXPECT_EQ(u.serverTimeMs, float(1700000000000.0)); }},
        {"time as a plain integer: the same float", R"({"time":1700000000000})",
         [](const Util& u) { EXPECT_EQ(u.serverTimeMs, float(1700000000000.0)); }},
        {"wrong types everywhere read as 0 or empty",
         R"({"status_info":{"use_banner":"1","use_interstitial":true,"version_code":1.5,"active":[1]},
             "youtube_info":{"link":5,"img":{}},"more_info":{"package":false,"icon":7,"apple_id":1},
             "popup_list":[{"package":1,"img_url":2,"img":"x.png","fix_date":"5","view_order":"1"},7,null,"s"],
             "popup_period":"3","time":"now"})",
         [](const Util& u) {
             // No value is converted: the text "1", true, 1.5 and [1] all read as 0. In particular
             // 1.5 is not cut down to 1.
             EXPECT_EQ(u.useBanner, 0);
             EXPECT_EQ(u.useInterstitial, 0);
             EXPECT_EQ(u.latestVersionCode, 0);
             EXPECT_EQ(u.serviceActive, 0);
             EXPECT_EQ(u.tvLink, "");
             EXPECT_EQ(u.tvImage, "");
             EXPECT_EQ(u.moreAppPackage, "");
             EXPECT_EQ(u.moreAppIcon, "");
             // The one object in the list has a usable img, but its img_url is a number and reads
             // as empty, so it is dropped. The 7, the null and the text beside it are passed over
             // without ending the run.
             EXPECT_TRUE(u.popupList.empty());
             EXPECT_EQ(u.popupFixDate, 0);
             EXPECT_EQ(u.popupPeriodHours, 0);
             EXPECT_EQ(u.serverTimeMs, 0);
         },
         true,
         {}},
        {"sections and list of the wrong type are skipped",
         R"({"status_info":"on","youtube_info":[1],"more_info":3,"popup_list":{"img":"x.png"}})",
         [](const Util& u) { expectEarlierSections(u); }},
        {"numbers out of range: an int past 32 bits reads 0, a huge date holds the float limit",
         R"({"status_info":{"active":4294967297,"use_banner":-2147483648},"popup_list":[{"fix_date":1e300}],"time":-1e300})",
         [](const Util& u) {
             // 4294967297 is 2^32 + 1. Cut down to its low 32 bits it would read as 1 and open the
             // service, so the 0 shows that it is rejected and not wrapped.
             EXPECT_EQ(u.serviceActive, 0);
             // The lowest 32-bit value still fits and is kept. It also reaches the host as
             // "initBannerJNI:-2147483648", so a negative value counts as advertising switched on.
             EXPECT_EQ(u.useBanner, -2147483648);
             // 1e300 is held at the largest float instead of becoming infinity; the time below
             // does the same on the negative side.
             EXPECT_EQ(u.popupFixDate, FLT_MAX);
             EXPECT_EQ(u.serverTimeMs, -FLT_MAX);
         },
         true,
         {"initBannerJNI:-2147483648"}},
        {"nested nulls: null sections skipped, null keys give their defaults",
         R"({"status_info":null,"youtube_info":{"link":null,"img":null},"more_info":{"package":"m","icon":null,"apple_id":null},
             "popup_list":[{"package":"q","apple_id":null,"img_text":null,"img_url":")" +
             png + R"(","img":"promo_puzzle.png","fix_date":null}],"popup_period":null,"time":null})",
         [](const Util& u) {
             // A null section behaves like a missing one, whereas a null key inside a section that
             // is present overwrites the earlier value, as the link on the next line shows.
             EXPECT_EQ(u.serviceActive, 1);  // unchanged
             EXPECT_EQ(u.tvLink, "");
             EXPECT_EQ(u.moreAppPackage, "m");
             ASSERT_EQ(u.popupList.size(), 1u);
             // A null apple_id falls back to the package, just as a missing one does.
             EXPECT_EQ(u.popupList[0].appleId, "q");
             EXPECT_EQ(u.popupList[0].imgText, "");
             EXPECT_EQ(u.popupFixDate, 0);
             EXPECT_EQ(u.popupPeriodHours, 0);
             EXPECT_EQ(u.serverTimeMs, 0);
         }},
        {"a body of exactly 16 MiB is read",
         bigBody,
         [](const Util& u) { EXPECT_EQ(u.serviceActive, 7); },
         true,
         {}},
        {"a body past 16 MiB fails the request: nothing stored, no advertising",
         bigBody + " ",
         [](const Util& u) { expectEarlierSections(u); },
         true,
         {},
         false},
        {"a million nested arrays: refused as not JSON, no crash", nested,
         [](const Util& u) { expectEarlierSections(u); }},
        {"twenty nested arrays are ordinary JSON",
         moderate,
         [](const Util& u) { EXPECT_EQ(u.serviceActive, 5); },
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Util& util = *Util::getInstance();
        // The singleton and the store outlive each case. The reset must come before the preset
        // values, and the two popup keys must go, or a case would see what the one before it left.
        util.init();
        store().deleteValueForKey("popup_setting_time");
        store().deleteValueForKey("popup_index");
        if (c.presetEarlier) presetEarlierRun(util);
        hostCalls.clear();
        traceLines.clear();
        server->setInitReply(c.body);
        // The result holds one entry for each time the callback was called, so comparing with a
        // list of one value also checks that it was called exactly once.
        EXPECT_EQ(runOnce(), std::vector<bool>{c.ok});
        // A fatal check inside one of these functions returns from that function only, so the
        // advertising check below and the remaining cases still run.
        c.check(util);
        if (c.nothingQueued) {
            // Two signs of a queued picture are ruled out: a request for it, and a log line about
            // an image that could not be used.
            for (const std::string& line : traced("http.request"))
                EXPECT_EQ(line.find("/image/"), std::string::npos) << line;
            for (const std::string& line : traced("log"))
                EXPECT_EQ(line.find("CommonRPC: image"), std::string::npos) << line;
        }
        EXPECT_EQ(adCalls(hostCalls), c.ads);
    }
}

TEST_F(CommonRpcTest, ImagesAreFetchedInQueueOrderAndSavedWithTheirMarkers) {
    const std::string tv = server->url("/image/button_tv.png"), more = server->url("/image/button_more.png");
    const std::string png = popupFolder();
    // The queue follows the order of the sections: TV picture, more-apps icon, then the popups as
    // listed.
    server->setInitReply(replyNaming({tv, more, png + "promo_puzzle.png", png + "promo_colors.png"}));
    EXPECT_EQ(runOnce(), std::vector<bool>{true});
    EXPECT_EQ(imageRequests(),
              (std::vector<std::string>{"/image/button_tv.png", "/image/button_more.png",
                                        "/image/popup/promo_puzzle.png", "/image/popup/promo_colors.png"}));
    for (const char* name : {"button_tv.png", "button_more.png", "promo_puzzle.png", "promo_colors.png"}) {
        SCOPED_TRACE(name);
        // A PNG file starts with one non-text byte followed by the letters PNG, hence the three
        // characters from index 1.
        EXPECT_EQ(readFile(saved(name)).substr(1, 3), "PNG");
        // The marker is stored under the bare file name, without folder or URL.
        EXPECT_TRUE(store().getBoolForKey(name, false));
    }
    EXPECT_TRUE(CommonRPC::getInstance()->getImageQueue().empty());
    // Nothing but the images and the store's own file is left in the folder (no temporary files).
    std::vector<std::string> files = engine::FileUtils::getInstance().listFiles(writable);
    EXPECT_EQ(files, (std::vector<std::string>{"button_more.png", "button_tv.png", "promo_colors.png",
                                               "promo_puzzle.png"}));
}

TEST_F(CommonRpcTest, ImageQueueCases) {
    // The requests are those of this run alone. The markers are collected in the order in which
    // the loop asks for them, TV before more, so a row must list them in that order.
    struct Case {
        const char* what;
        std::vector<std::string> urls;
        std::function<void(const std::string& folder)> prepare;
        std::vector<std::string> requests;  // image GETs the run makes
        std::vector<std::string> markers;   // marker keys set afterwards
    };
    const std::string tv = server->url("/image/button_tv.png"), more = server->url("/image/button_more.png");
    const Case cases[] = {
        {"empty queue: true at once", {}, nullptr, {}, {}},
        {"both files already there: true without a request",
         {tv, more},
         [](const std::string& folder) {
             // The files are written without their markers. No request and no marker afterwards
             // means that the file on disk decides whether a picture is fetched, not the marker.
             writeFile(folder + "button_tv.png", "kept");
             writeFile(folder + "button_more.png", "kept");
         },
         {},
         {}},
        // The second URL would fail if it were fetched: its local name is taken, so it is not.
        {"two URLs with one local name: one download",
         {tv, server->url("/image/elsewhere/button_tv.png")},
         nullptr,
         {"/image/button_tv.png"},
         {"button_tv.png"}},
        {"names that are not plain files are skipped; the run goes on",
         {server->url("/image/banner.jpg"), more, server->url("/image/x.png/../../evil")},
         nullptr,
         {"/image/button_more.png"},
         {"button_more.png"}},
        {"an unwritable folder: fetched, not saved, no marker; the run goes on",
         {tv, more},
         [this](const std::string& folder) {
             // A folder below a plain file cannot be made, whatever the permissions (tests may run as root).
             writeFile(folder + "plain", "x");
             // The plain file has to be written while the folder can still be used; only then does
             // the writable path move below it.
             engine::FileUtils::getInstance().setWritablePath(folder + "plain/sub/");
         },
         {"/image/button_tv.png", "/image/button_more.png"},
         {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh folder named after its position, case0 to case4. The checks after
        // the loop name case1 and case4, so reordering the table or inserting a row means changing
        // them too.
        const std::string folder = writable + "case" + std::to_string(n++) + "/";
        engine::FileUtils::getInstance().setWritablePath(folder);
        if (c.prepare) c.prepare(folder);
        for (const char* key : {"button_tv.png", "button_more.png"}) store().deleteValueForKey(key);
        // The server's record grows over all the cases, so only the requests after this point
        // belong to the run below.
        const size_t before = imageRequests().size();
        server->setInitReply(replyNaming(c.urls));
        EXPECT_EQ(runOnce(), std::vector<bool>{true});
        const auto all = imageRequests();
        EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), c.requests);
        std::vector<std::string> markers;
        for (const char* key : {"button_tv.png", "button_more.png"})
            if (store().getBoolForKey(key, false)) markers.push_back(key);
        EXPECT_EQ(markers, c.markers);
        EXPECT_TRUE(CommonRPC::getInstance()->getImageQueue().empty());
    }
    EXPECT_EQ(readFile(writable + "case1/button_tv.png"), "kept");  // existing files are not touched
    EXPECT_FALSE(std::filesystem::exists(writable + "case4/plain/sub"));
    int skipped = 0;
    for (const std::string& line : traced("log"))
        skipped += line.find("no usable file name") != std::string::npos;
    // Both come from the row with the unusable names: banner.jpg and the URL that ends in "evil".
    // The trace is not cleared between these cases, so a skip in any other row would raise the
    // count.
    EXPECT_EQ(skipped, 2);
}

/// A PNG of one colour, w x h pixels: small on the wire whatever its size in memory.
std::string plainPng(int w, int h) {
    // Written beside the writable folder, not in it, and removed again, so that tests which list
    // that folder do not find it.
    const std::string path = engine::FileUtils::getInstance().getWritablePath() + "../plain.png";
    // Four bytes for each pixel, all alike, which is why the file compresses so well. At 4096 x
    // 4096 this buffer takes 67108864 bytes, or 64 MiB.
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4, 200);
    // A fatal check cannot be used here, because it returns without a value and this function
    // returns a string.
    EXPECT_TRUE(engine::writePng(path, w, h, pixels.data(), false));
    std::string bytes = readFile(path);
    std::filesystem::remove(path);
    return bytes;
}

// A picture is kept only when it is one: a failed download, an error page sent with status 200, a cut
// picture or one too large for the memory are dropped with a log line, the run goes on to its end with
// true, and the next start asks for them again. A promotion is an extra, never a reason to refuse play.
TEST_F(CommonRpcTest, OnlyUsablePicturesAreKeptAndTheRunGoesOn) {
    const std::string good = plainPng(40, 30), huge = plainPng(4096, 4096);
    const std::string jpeg = readFile(TAMIRO_ASSET_DIR "/game_Tamiro03_11/ed.jpg");
    // Keeps the case meaningful: a refusal must come from the decoded size, not from a long
    // download.
    ASSERT_LT(huge.size(), 200'000u) << "a small file that would take 64 MiB decoded";
    // The order matters: the four pictures to be dropped come first, and the last check of the
    // test takes exactly the first four paths as those asked for again. The JPEG served as
    // photo.png is kept, so the content has to be a picture but need not match its extension.
    const struct {
        const char* name;
        std::function<void(const std::string& path)> serve;
        bool kept;
    } pictures[] = {
        {"missing.png", [&](const std::string& path) { server->failFile(path, 404); }, false},
        {"errorpage.png", [&](const std::string& path) { server->putFile(path, "<html>Not here</html>"); }, false},
        {"cut.png", [&](const std::string& path) { server->putFile(path, good.substr(0, good.size() / 2)); },
         false},
        {"huge.png", [&](const std::string& path) { server->putFile(path, huge); }, false},
        {"photo.png", [&](const std::string& path) { server->putFile(path, jpeg); }, true},
        {"good.png", [&](const std::string& path) { server->putFile(path, good); }, true},
    };
    std::vector<std::string> urls, paths;
    for (const auto& p : pictures) {
        paths.push_back("/image/" + std::string(p.name));
        urls.push_back(server->url(paths.back()));
        p.serve(paths.back());
    }
    server->setInitReply(replyNaming(urls));
    EXPECT_EQ(runOnce(), std::vector<bool>{true});
    EXPECT_EQ(imageRequests(), paths) << "every picture is asked for, the failed ones too";
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(std::filesystem::exists(saved(p.name)), p.kept);
        // File and marker must agree. A marker without its file would claim a picture that is not
        // there.
        EXPECT_EQ(store().getBoolForKey(p.name, false), p.kept);
    }
    EXPECT_TRUE(CommonRPC::getInstance()->getImageQueue().empty());
    EXPECT_EQ(engine::FileUtils::getInstance().listFiles(writable),
              (std::vector<std::string>{"good.png", "photo.png"}))
        << "no temporary file is left";

    // The next start: the kept pictures are there, the others are asked for again.
    server->setInitReply(replyNaming(urls));
    const size_t before = imageRequests().size();
    EXPECT_EQ(runOnce(), std::vector<bool>{true});
    const std::vector<std::string> all = imageRequests();
    const std::vector<std::string> again(all.begin() + long(before), all.end());
    // Four is the number of rejected pictures at the head of the table. Had a failed one left a
    // file or counted as done, it would be missing here.
    EXPECT_EQ(again, (std::vector<std::string>(paths.begin(), paths.begin() + 4)));
}

TEST_F(CommonRpcTest, FailedInitAfterASuccessfulRunReportsFalseOnceAndKeepsTheConfiguration) {
    const struct {
        const char* what;
        std::function<void()> breakServer;
    } failures[] = {
        {"an error status", [this] { server->setInitReply("down for a while", 500); }},
        {"a refused connection", [this] { server->stop(); }},
    };
    // The stopped server must be the last failure, as nothing starts it again. The error status
    // before it is undone by the good reply that each round sets first.
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        server->setInitReply(R"({"status_info":{"active":1,"use_banner":1,"version_code":5}})");
        EXPECT_EQ(runOnce(), std::vector<bool>{true});
        // The reply names no use_interstitial, which reads as 0, so the banner is the only call.
        EXPECT_EQ(adCalls(hostCalls), std::vector<std::string>{"initBannerJNI:1"});
        // Without this the successful run's banner call would still be in the list when the failed
        // run is checked for none.
        hostCalls.clear();
        f.breakServer();
        EXPECT_EQ(runOnce(), std::vector<bool>{false});
        const Util& util = *Util::getInstance();
        EXPECT_EQ(util.serviceActive, 1);
        EXPECT_EQ(util.latestVersionCode, 5);
        EXPECT_TRUE(adCalls(hostCalls).empty());  // no advertising after a failed request
    }
    EXPECT_TRUE(imageRequests().empty());
}

TEST_F(CommonRpcTest, ARunThatEndsAfterItsCallerHasGoneReachesNoOne) {
    server->setInitReply(R"({"status_info":{"active":1}})");
    // The integer means nothing; only its lifetime counts, as it stands for the screen that
    // started the run. The run holds it weakly and so cannot keep it alive.
    auto caller = std::make_shared<int>(0);
    bool called = false;
    CommonRPC::getInstance()->startNetwork([&called](bool) { called = true; },
                                           std::weak_ptr<const void>(caller));
    caller.reset();  // the menu went away before the reply came
    settle();
    EXPECT_FALSE(called);
    EXPECT_EQ(Util::getInstance()->serviceActive, 1);  // the configuration is still stored
    EXPECT_TRUE(logged("after its caller had gone"));

    // A caller that is still there hears its run.
    auto menu = std::make_shared<int>(0);
    // The owner lives until the end of the test, so it is still there when the run ends. This
    // rules out that passing an owner silences the callback in itself.
    EXPECT_EQ(runOnce(std::weak_ptr<const void>(menu)), std::vector<bool>{true});
}

TEST_F(CommonRpcTest, ASecondRunReplacesTheCallbackAndBothRunsReportToIt) {
    server->setInitReply(
        replyNaming({server->url("/image/button_tv.png"), server->url("/image/button_more.png")}));
    std::vector<bool> first, second;
    // Nothing is stepped between the two starts, so both runs are under way together and share one
    // callback slot and one image queue.
    CommonRPC::getInstance()->startNetwork([&first](bool ok) { first.push_back(ok); });
    CommonRPC::getInstance()->startNetwork([&second](bool ok) { second.push_back(ok); });
    settle();
    EXPECT_TRUE(first.empty());
    // One result for each run, both delivered to the later callback; the first run's own callback
    // is never heard.
    EXPECT_EQ(second, (std::vector<bool>{true, true}));
    // The shared queue lost nothing: both pictures are saved, and nothing is left to fetch.
    EXPECT_TRUE(store().getBoolForKey("button_tv.png", false));
    EXPECT_TRUE(store().getBoolForKey("button_more.png", false));
    EXPECT_TRUE(CommonRPC::getInstance()->getImageQueue().empty());
    // The stored callback refers to a local vector of this test, while the CommonRPC instance
    // lives on. Clearing it here keeps a later run from writing to a vector that is gone.
    CommonRPC::getInstance()->setCallback(nullptr);
}

TEST_F(CommonRpcTest, ShowAndClickReports) {
    store().setIntegerForKey("is_korean", 1);
    // The bodies are compared as exact text, so the order of the pairs counts: sorted by key, with
    // os and language added at the end. The target is sent as popup_package in a show report and
    // as click_package in a click report.
    const struct {
        const char* action;
        int home, popup;
        const char* path;
        const char* body;
    } cases[] = {
        {"show", 0, 1, "/rpc/mobile/advertise/show",
         "banner=0&country=korean&home=0&list=0&package=com.tamiro.test&popup=1&popup_package=x&os=android&"
         "language=korean"},
        {"click", 1, 0, "/rpc/mobile/advertise/click",
         "banner=0&click_package=x&country=korean&home=1&list=0&package=com.tamiro.test&popup=0&os=android&"
         "language=korean"},
        // Any other word names no report: the pairs go to the server's root without a target.
        {"open", 1, 0, "/",
         "banner=0&country=korean&home=1&list=0&package=com.tamiro.test&popup=0&os=android&language=korean"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        const size_t before = server->received().size();
        // The two fixed zeros between home and popup fill "list" and "banner" in the body. As they
        // are equal, this test would not notice if they were swapped.
        CommonRPC::getInstance()->setUserAction(c.action, "com.tamiro.test", "android", "korean", c.home, 0,
                                                0, c.popup, "x");
        // The report is given no callback here, so its arrival at the server is the sign to wait
        // for. Settling afterwards lets the exchange finish before the next case counts the
        // requests again.
        ASSERT_TRUE(stepUntil([&] { return server->received().size() > before; }));
        settle();
        const devserver::Received r = server->received().back();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.body, c.body);
    }
}

TEST_F(CommonRpcTest, TheTraceShowsEachRequestAndReply) {
    server->setInitReply(replyNaming({server->url("/image/button_tv.png")}));
    EXPECT_EQ(runOnce(), std::vector<bool>{true});
    std::vector<std::string> http;
    // The unfinished type name matches both http.request and http.reply and leaves out other trace
    // lines such as the log.
    for (const std::string& line : traceLines)
        if (line.find("\"type\":\"http.") != std::string::npos) http.push_back(line);
    // Three exchanges with two lines each: the bundle version, the init request and the one
    // picture.
    ASSERT_EQ(http.size(), 6u);
    EXPECT_NE(http[0].find("/ssl_version.html"), std::string::npos) << http[0];
    EXPECT_NE(http[1].find("\"type\":\"http.reply\""), std::string::npos) << http[1];
    // Drops the pair for the bundle version, so that from here index 0 and 1 are the init request
    // and its reply, and 2 and 3 those of the picture.
    http.erase(http.begin(), http.begin() + 2);
    EXPECT_NE(http[0].find("\"type\":\"http.request\",\"method\":\"POST\""), std::string::npos) << http[0];
    EXPECT_NE(
        http[0].find("/rpc/mobile/other/main/init/v2\",\"body\":\"package_name=com.tamiro.test&os=android"),
        std::string::npos)
        << http[0];
    EXPECT_NE(http[1].find("\"type\":\"http.reply\""), std::string::npos) << http[1];
    EXPECT_NE(http[1].find("\"status\":200,\"ok\":true"), std::string::npos) << http[1];
    EXPECT_NE(http[2].find("\"method\":\"GET\""), std::string::npos) << http[2];
    EXPECT_NE(http[2].find("/image/button_tv.png"), std::string::npos) << http[2];
    EXPECT_NE(http[3].find("\"type\":\"http.reply\""), std::string::npos) << http[3];
}

}  // namespace
