#include "tools/devserver/Scenario.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace devserver {

// drawPictures() chooses the artwork by index, so swapping these entries swaps their landscapes,
// and an added one needs a picture there too.
const reply::Promotion reply::kPromotions[2] = {
    {"com.tamiro.puzzle", "promo_puzzle.png", "타미로 퍼즐: 매주 새 그림이 와요!",
     "Tamiro Puzzle: new pictures every week!"},
    {"com.tamiro.colors", "promo_colors.png", "타미로 색칠놀이로 놀러 오세요",
     "Come and paint with Tamiro Colors"},
};

namespace {

// Each scenario with its command-line name, in the order of the enumeration.
constexpr struct {
    Scenario scenario;
    const char* name;
} kNames[] = {
    {Scenario::kNormal, "normal"}, {Scenario::kMaintenance, "maintenance"}, {Scenario::kUpdate, "update"},
    {Scenario::kEmpty, "empty"},   {Scenario::kBroken, "broken"},           {Scenario::kSlow, "slow"},
    {Scenario::kDown, "down"},     {Scenario::kBadPictures, "bad-pictures"},
};

}  // namespace

const char* scenarioName(Scenario scenario) {
    for (const auto& entry : kNames)
        if (entry.scenario == scenario) return entry.name;
    // Reached only for a value that has no entry in kNames.
    return "";
}

// The match is exact, including case. On failure scenario is left untouched, so a caller's default
// survives.
bool parseScenario(const std::string& name, Scenario& scenario) {
    for (const auto& entry : kNames) {
        if (name == entry.name) {
            scenario = entry.scenario;
            return true;
        }
    }
    return false;
}

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// The length is passed along, so the value is written whole even if it contains a null character.
void key(Writer& w, const char* name, const std::string& value) {
    w.Key(name);
    w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}
void key(Writer& w, const char* name, int value) {
    w.Key(name);
    w.Int(value);
}

// base must not end in a slash, because the paths appended to it begin with one. Writer calls have
// to stay balanced: every key is followed by one value, and every start has its end.
std::string fullReply(Scenario scenario, const std::string& base, bool korean, long long nowMs) {
    rapidjson::StringBuffer out;
    Writer w(out);
    w.StartObject();
    w.Key("status_info");
    w.StartObject();
    key(w, "use_banner", 1);
    key(w, "use_interstitial", 1);
    key(w, "language", korean ? "korean" : "english");
    key(w, "version_code", scenario == Scenario::kUpdate ? reply::kUpdateVersionCode : reply::kVersionCode);
    key(w, "active", scenario == Scenario::kMaintenance ? 0 : 1);
    w.EndObject();

    w.Key("youtube_info");
    w.StartObject();
    key(w, "link", reply::kTvLink);
    key(w, "img", base + reply::kTvImage);
    w.EndObject();

    w.Key("more_info");
    w.StartObject();
    key(w, "view_order", 1);
    key(w, "package", reply::kMorePackage);
    key(w, "icon", base + reply::kMoreIcon);
    w.Key("apple_id");
    w.Null();
    w.EndObject();

    w.Key("popup_list");
    w.StartArray();
    // Counts from 1, so the two promotions get view_order 1 and 2 in list order.
    int order = 1;
    for (const reply::Promotion& p : reply::kPromotions) {
        w.StartObject();
        key(w, "view_order", order++);
        key(w, "package", p.package);
        key(w, "img_text", korean ? p.captionKorean : p.captionEnglish);
        // The folder, with its closing slash, and the file name go out as separate fields; joined
        // they give the path that drawPictures() uses as its key.
        key(w, "img_url", base + reply::kPopupFolder);
        key(w, "img", p.image);
        w.Key("fix_date");
        // Too large for an int, and written as a double it carries a decimal part:
        // 1766448000000.0.
        w.Double(reply::kFixDate);
        w.EndObject();
    }
    w.EndArray();

    key(w, "popup_period", reply::kPopupPeriodHours);
    key(w, "review_period", 3);
    w.Key("time");
    // A present-day clock in milliseconds does not fit in 32 bits, hence Int64 rather than the int
    // helper.
    w.Int64(nowMs);
    w.EndObject();
    return out.GetString();
}

}  // namespace

std::string initReply(Scenario scenario, const std::string& base, bool korean, long long nowMs) {
    switch (scenario) {
        case Scenario::kEmpty:
            return "{}";
        case Scenario::kBroken:
            return "Service temporarily unavailable, please come back later.";
        default:
            return fullReply(scenario, base, korean, nowMs);
    }
}

}  // namespace devserver
