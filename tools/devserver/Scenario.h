#pragma once
// What the dev server's RPC role answers to the init request. Every other
// role (reports, files, policy pages) behaves the same in every scenario,
// except "down", where the whole server refuses connections, and
// "bad-pictures", where the pictures the reply names are not all pictures.

#include <string>

namespace devserver {

enum class Scenario {
    kNormal,       // service open: advertising, header buttons, two promotions with images
    kMaintenance,  // as normal, with the service closed
    kUpdate,       // as normal, with a newest version no installed app has
    kEmpty,        // "{}"
    kBroken,       // a 200 reply that is not JSON
    kSlow,         // the normal reply, late (3 s unless the server is told otherwise)
    kDown,         // connections refused
    kBadPictures,  // the normal reply; the video button's picture is missing (404), the more-apps icon is an
                   // error page sent with status 200, the first promotion's picture is 4096 x 4096 pixels
};

/// The scenario's command-line name ("normal", "maintenance" ...).
const char* scenarioName(Scenario scenario);
/// The scenario called name; false when there is none.
bool parseScenario(const std::string& name, Scenario& scenario);

/// Values every scenario's reply is built from (fixed, so tests can name them).
namespace reply {
constexpr int kVersionCode = 100;           // the desktop host's own version: no update
constexpr int kUpdateVersionCode = 999999;  // above every installed version: update
constexpr const char* kTvLink = "https://example.com/tamiro/tv";
constexpr const char* kMorePackage = "com.tamiro.friends";
constexpr const char* kTvImage = "/image/button_tv.png";
constexpr const char* kMoreIcon = "/image/button_more.png";
constexpr const char* kPopupFolder = "/image/popup/";
constexpr double kFixDate = 1766448000000.0;  // marks this version of the promotion list
constexpr int kPopupPeriodHours = 1;
constexpr int kSlowSeconds = 3;  // how late the slow scenario answers by default

struct Promotion {
    const char* package;
    const char* image;  // file name under kPopupFolder
    const char* captionKorean;
    const char* captionEnglish;
};
/// The promotions of the full reply, in list order.
extern const Promotion kPromotions[2];
}  // namespace reply

/// The init reply body of scenario: base is the address the client reached the server at (its
/// images are named under it), korean chooses the captions' language, nowMs is the server clock.
std::string initReply(Scenario scenario, const std::string& base, bool korean, long long nowMs);

}  // namespace devserver
