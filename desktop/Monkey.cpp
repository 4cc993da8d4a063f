#include "desktop/Monkey.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <vector>

#include "Classes/core/Util.h"
#include "Classes/game/GameScene.h"
#include "Classes/menu/MainScene.h"
#include "desktop/AutomationDriver.h"
#include "desktop/AutomationScript.h"
#include "desktop/HeadlessView.h"
#include "desktop/MonkeyChild.h"
#include "desktop/MonkeyScreen.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/VirtualAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/Process.h"
#include "engine/platform/WallClock.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/NodeDump.h"
#include "engine/scene/Scene.h"

using namespace engine;

// Set by the sanitizers' runtime when the program is built with them; called before a report kills it.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

constexpr float kWidth = 1024, kHeight = 614;
constexpr double kEscapeSeconds = 30;
constexpr long kEventsBetweenEscapes = 1000;
// Out of a hundred events: how many the child who knows the rules makes (the rest are random), and how
// many random ones are the back key, on the menu and inside a game (where a child seldom presses it).
constexpr int kChildsShare = 60;
constexpr int kBackOnMenu = 5, kBackInGame = 1;

// --- the scene graph as the checks see it --------------------------------------------

using monkey::forEachNode;
using monkey::openPauseMenu;
using monkey::PauseMenu;
using monkey::runningGame;

bool inMainMenu() {
    return monkey::runningMenu() != nullptr;
}

/// Everything of the game that can be seen, the pause menu left out.
std::string gameBelow(GameScene* game, Node* pauseRoot) {
    // The dumps of the game's children joined into one string, so that two frames can be compared
    // as text. The game node's own line is not part of it.
    std::string state;
    for (Node* child : game->getChildren())
        if (child != pauseRoot) state += dumpNodeTree(child);
    return state;
}

// The values are doubles, so fmt may use only floating-point conversions such as %g or %.2f; those
// it does not use are ignored. Longer results are cut at 159 characters.
std::string format(const char* fmt, double a = 0, double b = 0, double c = 0, double d = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
    return buf;
}

// --- the run -------------------------------------------------------------------------------

class Monkey {
public:
    Monkey(AutomationDriver& driver, const MonkeyOptions& options)
        : driver_(driver), options_(options), random_(options.seed) {}

    int run();
    /// The script that replays the run so far.
    std::string script() const;

private:
    bool checking(const char* name) const { return options_.checks.count(name) != 0; }
    void fail(const std::string& what);
    /// Runs one script line (recorded for the replay); false once a check failed or the app stopped.
    bool perform(const std::string& line);
    void checkFrame(float dt);
    void randomEvent();
    /// One move of the child who knows the rules.
    void childsMove();
    void escape();
    /// Counts what the app reports in its trace: games entered, stages started, endings, menu dialogs.
    void tally(const std::string& line);
    /// The per-game and per-dialog lines of the report.
    std::string report() const;
    Vec2 randomPoint();
    Vec2 somewhereToTouch();
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }

    AutomationDriver& driver_;
    MonkeyOptions options_;
    std::mt19937_64 random_;
    MonkeyChild child_{[this](int lo, int hi) { return uniform(lo, hi); }};
    struct GameTally {
        long entered = 0, stagesStarted = 0, endings = 0;
    };
    std::map<std::string, GameTally> games_;
    std::map<std::string, long> dialogs_;
    size_t gameSlots_ = 0;  // icons on the menu, once it was seen
    std::vector<std::string> lines_;
    std::string failure_;
    long event_ = 0;
    std::set<int> fingersDown_;
    std::set<std::string> scenes_;
    double lastClock_ = -1;
    long pauseFrames_ = 0, escapes_ = 0, exits_ = 0;
    bool escapeDue_ = false;
    int lastVoice_ = 0, pauseVoiceFloor_ = 0;  // the newest voice id at the last frame, and before the pause
    // The pause menu seen at the end of the previous frame and the game below it then.
    Node* pauseRoot_ = nullptr;
    std::string below_;
};

// The sanitizer's callback takes no argument, so the running monkey has to be found through a
// global. It is null outside run().
Monkey* g_running = nullptr;

void printScriptOnDeath() {
    if (g_running)
        std::fprintf(stderr, "monkey: a sanitizer stopped the run; the script that replays it:\n%s",
                     g_running->script().c_str());
}

std::string Monkey::script() const {
    const std::string seed = std::to_string(options_.seed);
    // Without the server's answers the replay would take another way through the menu.
    const std::string server = options_.server.empty() ? "" : " --server URL";
    std::string out = "# monkey seed " + seed +
                      ", replayed under the checks by\n#   tamiro --headless --monkey " + seed +
                      " --script THIS_FILE" + server +
                      "\n# or plainly, for a trace: --script THIS_FILE --wall-clock " +
                      std::to_string(1700000000 + options_.seed % 1000000) + server + "\n";
    if (!options_.server.empty())
        out += "# URL: a dev server in the scenario the run had; it talked to " + options_.server + "\n";
    for (const std::string& line : lines_) out += line + "\n";
    return out;
}

void Monkey::fail(const std::string& what) {
    // Only the first failure is kept, with the event, frame and time at which it happened. Later
    // ones in the same line may be mere consequences.
    if (!failure_.empty()) return;
    char where[160];
    std::snprintf(where, sizeof where, "event %ld (script line %zu), frame %lld, %.2f s: ", event_,
                  lines_.size(), static_cast<long long>(Director::getInstance()->getFrameCount()),
                  Director::getInstance()->getClockTime());
    failure_ = where + what;
}

bool Monkey::perform(const std::string& line) {
    // Recorded before it is executed, so that a line which kills the process is already in the
    // script that printScriptOnDeath prints.
    lines_.push_back(line);
    std::vector<ScriptCommand> commands;
    std::string error;
    // Exactly one command must come out. A bare comment parses without error but gives none, and
    // is reported as a bad line too.
    if (!parseAutomationScript(line, commands, error) || commands.size() != 1) {
        fail("the monkey wrote a bad line \"" + line + "\": " + error);
        return false;
    }
    const int64_t framesBefore = Director::getInstance()->getFrameCount();
    int status = 0;
    if (!driver_.execute(commands[0], status)) return false;
    const ScriptCommand& c = commands[0];
    // Only these two verbs state how long they take. Seconds are rounded to whole frames at 60 a
    // second: wait 0.5 must advance 30 frames, and wait 1.24 gives 74.4, so 74.
    if (checking("clock") && (c.verb == "wait" || c.verb == "frames")) {
        const long expected = c.verb == "frames" ? std::atol(c.args[0].c_str())
                                                 : std::lround(std::atof(c.args[0].c_str()) * 60);
        if (Director::getInstance()->getFrameCount() - framesBefore != expected)
            fail(line + " advanced " +
                 std::to_string(Director::getInstance()->getFrameCount() - framesBefore) + " frames");
    }
    // Also false when checkFrame found something during the frames this line advanced.
    return failure_.empty();
}

void Monkey::checkFrame(float dt) {
    Director* director = Director::getInstance();
    if (Scene* scene = director->getRunningScene(); scene && !scene->getChildren().empty())
        scenes_.insert(scene->getChildren().front()->getTypeName());
    const double clock = director->getClockTime();
    // Written as !(dt > 0) so that a NaN fails as well. A clock equal to the last one passes; only
    // a smaller one counts as running back.
    if (checking("clock") && (!(dt > 0) || clock < lastClock_))
        fail(format("the clock stood still or ran back (dt %g, %g s after %g s)", dt, clock, lastClock_));
    lastClock_ = clock;

    // With another audio backend virt is null and heard stays empty, so the sound checks find
    // nothing to object to.
    auto* virt = dynamic_cast<VirtualAudioBackend*>(&audio::backend());
    const std::vector<VirtualAudioBackend::Audible> heard =
        virt ? virt->audibleSounds() : std::vector<VirtualAudioBackend::Audible>{};
    if (checking("sound") && !Util::getInstance()->isBackSound && !heard.empty())
        fail("the sound switch is off but " + heard.front().path + " is audible");

    GameScene* game = runningGame();
    const PauseMenu pause = openPauseMenu(game);
    // Voices started once the menu is open (its own clicks) may be heard; the game's music and the voices
    // it had going before may not.
    if (pause.root && pause.root != pauseRoot_) pauseVoiceFloor_ = lastVoice_;
    // Updated only after the floor was taken from it, since the floor must be the newest voice of
    // the previous frame. If that frame had voices 3 and 5 and the menu opens with click 6, the
    // floor is 5: hearing 5 on later frames fails, hearing 6 does not. This relies on newer voices
    // having higher ids.
    lastVoice_ = 0;
    if (virt)
        for (int id : virt->voiceIds()) lastVoice_ = std::max(lastVoice_, id);
    // Compares from the second frame of the same menu on. The frame on which it first shows goes
    // to the else branch, which stores the state the next frame is held against.
    if (checking("pause") && pause.root && pause.root == pauseRoot_) {
        ++pauseFrames_;
        for (const auto& sound : heard)
            if (sound.voice <= pauseVoiceFloor_)
                fail("under the open pause menu " + sound.path + " plays, as it did before the menu opened");
        std::string now = gameBelow(game, pause.root);
        if (now != below_) {
            size_t at = 0;
            while (at < now.size() && at < below_.size() && now[at] == below_[at]) ++at;
            // Starts the excerpt 80 characters before the first difference, so the message shows
            // what leads up to it. A difference at 200 shows characters 120 to 279 of both dumps;
            // one at 50 shows them from the start.
            const size_t from = at > 80 ? at - 80 : 0;
            fail("under the open pause menu the game changed: ..." + below_.substr(from, 160) +
                 "... became ..." + now.substr(from, 160) + "...");
        }
        below_ = std::move(now);
    } else {
        below_ = pause.root ? gameBelow(game, pause.root) : std::string();
    }
    // Kept for comparing addresses and never dereferenced, as the node may be gone by the next
    // frame.
    pauseRoot_ = pause.root;
}

Vec2 Monkey::randomPoint() {
    // Whole numbers, x from 0 to 1023 and y from 0 to 613, so that the integer text in the script
    // names exactly the point touched. Inside braces x is drawn before y, which keeps the sequence
    // of draws fixed.
    return {float(uniform(0, int(kWidth) - 1)), float(uniform(0, int(kHeight) - 1))};
}

// Half the touches go where a button is, so the run gets past menus into the games.
Vec2 Monkey::somewhereToTouch() {
    if (uniform(0, 1) == 0) return randomPoint();
    std::vector<Node*> buttons;
    forEachNode(Director::getInstance()->getRunningScene(), [&](Node* n) {
        if (n->isVisible() && std::string_view(n->getTypeName()).find("MenuItem") != std::string_view::npos)
            buttons.push_back(n);
    });
    if (buttons.empty()) return randomPoint();
    const Vec2 p = middleOnScreen(buttons[size_t(uniform(0, int(buttons.size()) - 1))]);
    // A button can lie partly or wholly off screen, so its middle is pulled back to the nearest
    // point inside. Rounding comes first because the event text cuts coordinates down to integers.
    return {std::clamp(std::round(p.x), 0.f, kWidth - 1), std::clamp(std::round(p.y), 0.f, kHeight - 1)};
}

void Monkey::randomEvent() {
    auto at = [](const char* verb, int id, Vec2 p) {
        return std::string(verb) + " " + std::to_string(id) + " " + std::to_string(int(p.x)) + " " +
               std::to_string(int(p.y));
    };
    const int roll = uniform(0, 99);
    // The share of back keys not pressed inside a game goes to taps.
    const int back = runningGame() ? kBackInGame : kBackOnMenu;
    if (roll < 30 || (roll >= 50 + back && roll < 55)) {
        const Vec2 p = somewhereToTouch();
        perform("tap " + std::to_string(int(p.x)) + " " + std::to_string(int(p.y)));
    } else if (roll < 40) {
        const Vec2 a = somewhereToTouch(), b = randomPoint();
        perform("drag " + std::to_string(int(a.x)) + " " + std::to_string(int(a.y)) + " " +
                std::to_string(int(b.x)) + " " + std::to_string(int(b.y)) + " " +
                std::to_string(uniform(1, 20)));
    } else if (roll < 50) {
        // A finger of its own (a second one while another is down), moved, lifted or cancelled later.
        const int id = uniform(0, 2);
        const Vec2 p = somewhereToTouch();
        if (!fingersDown_.count(id)) {
            perform(at("down", id, p));
            fingersDown_.insert(id);
        } else if (uniform(0, 2) == 0) {
            perform(at("move", id, p));
        } else {
            perform(at(uniform(0, 3) == 0 ? "cancel" : "up", id, p));
            fingersDown_.erase(id);
        }
    } else if (roll < 50 + back) {
        perform("back");
    } else if (roll < 58) {
        perform("host background");
        if (failure_.empty()) perform(format("wait %.2f", real(0, 2)));
        if (failure_.empty()) perform("host foreground");
    } else if (roll < 60) {
        perform(std::string("network ") + (uniform(0, 1) ? "wifi" : "online") +
                (uniform(0, 1) ? " on" : " off"));
    } else if (roll < 61) {
        perform("host splash-finished");
    } else if (roll < 63) {
        perform(format("wait %.2f", real(3, 12)));
    } else {
        perform(format("wait %.2f", real(0.02, 1.5)));
    }
}

void Monkey::childsMove() {
    for (const std::string& line : child_.nextMove()) {
        if (!perform(line)) return;
        if (line.rfind("down 0 ", 0) == 0 || line.rfind("up 0 ", 0) == 0) fingersDown_.erase(0);
    }
}

// The fields of a trace line the tally reads: the text after "key":" up to the next quote (the values
// read are plain names), or the number after "key":.
std::string textField(const std::string& line, const char* key) {
    const std::string start = std::string("\"") + key + "\":\"";
    const size_t at = line.find(start);
    if (at == std::string::npos) return "";
    const size_t from = at + start.size();
    return line.substr(from, line.find('"', from) - from);
}

long numberField(const std::string& line, const char* key) {
    const std::string start = std::string("\"") + key + "\":";
    const size_t at = line.find(start);
    return at == std::string::npos ? 0 : std::atol(line.c_str() + at + start.size());
}

/// What a menu dialog is, from its trace line's tag.
const char* dialogName(long tag) {
    switch (tag) {
        case MainScene::kOptionTag:
            return "settings";
        case MainScene::kUpdateTag:
            return "update";
        case MainScene::kPromotionTag:
            return "promotion";
        case MainScene::kExitTag:
            return "exit question";
        case MainScene::kNetworkErrorTag:
            return "network notice";
        default:
            return "maintenance";
    }
}

void Monkey::tally(const std::string& line) {
    const std::string type = textField(line, "type");
    if (type == "scene") {
        const std::string layer = textField(line, "layer");
        if (layer.rfind("GameTamiro", 0) == 0) {
            ++games_[layer].entered;
            child_.gameEntered(layer);
        }
    } else if (type == "game.stage.start" || (type == "game.stage" && numberField(line, "stage") == 0)) {
        // A first stage plays as soon as it is built; the later ones start once they are in view.
        ++games_[textField(line, "game")].stagesStarted;
    } else if (type == "game.ending") {
        const std::string game = textField(line, "game");
        ++games_[game].endings;
        child_.endingReached(game);
    } else if (type == "menu.dialog") {
        ++dialogs_[dialogName(numberField(line, "tag"))];
    } else if (type == "menu.header" && numberField(line, "buttons") > 0) {
        ++dialogs_["header"];
    }
}

std::string Monkey::report() const {
    const std::string seed = "monkey: seed " + std::to_string(options_.seed) + ": ";
    std::string out;
    long ended = 0;
    for (const auto& [game, t] : games_) {
        ended += t.endings > 0;
        out += seed + "game " + game + ": entered " + std::to_string(t.entered) + ", stages started " +
               std::to_string(t.stagesStarted) + ", endings reached " + std::to_string(t.endings) + "\n";
    }
    out += seed + std::to_string(games_.size()) + " of " + std::to_string(gameSlots_) + " games entered, " +
           std::to_string(ended) + " played to their ending\n";
    out += seed + "menu:";
    const char* names[] = {"header", "promotion", "settings", "exit question", "update", "maintenance",
                           "network notice"};
    for (const char* name : names) {
        const auto it = dialogs_.find(name);
        out += std::string(name == names[0] ? " " : ", ") + name + " " +
               std::to_string(it == dialogs_.end() ? 0 : it->second);
    }
    return out + "\n";
}

// From inside a game: every finger up, the back key, and the pause menu's home button when it shows.
void Monkey::escape() {
    // Outside a game there is nothing to escape from, and the attempt is not counted.
    if (!runningGame()) return;
    ++escapes_;
    // perform does not touch fingersDown_, so the set can be walked here and cleared afterwards.
    for (int id : fingersDown_)
        if (!perform("up " + std::to_string(id) + " 0 0")) return;
    fingersDown_.clear();
    const double start = Director::getInstance()->getClockTime();
    bool homeTapped = false;
    while (!inMainMenu()) {
        if (Director::getInstance()->getClockTime() - start > kEscapeSeconds) {
            fail("back and home did not reach the main menu within 30 s (still in " +
                 std::string(runningGame() ? runningGame()->getTypeName() : "no game") + ")");
            return;
        }
        const PauseMenu pause = openPauseMenu(runningGame());
        // Back is pressed on each turn until a home button shows, which is then tapped once. After
        // that the loop only waits, so no further back key disturbs the way to the main menu.
        if (pause.home && !homeTapped) {
            const Vec2 p = middleOnScreen(pause.home);
            if (!perform("tap " + std::to_string(int(std::round(p.x))) + " " +
                         std::to_string(int(std::round(p.y)))))
                return;
            homeTapped = true;
        } else if (!homeTapped && !perform("back")) {
            return;
        }
        // Gives the app 30 frames to react, and moves the clock on towards the time limit that
        // ends this loop.
        if (!perform("wait 0.5")) return;
    }
}

int Monkey::run() {
    g_running = this;
    setLogToStderr(false);  // thousands of lines about odd touches; the trace keeps them
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(&printScriptOnDeath);
    // A child may well leave through the exit question; the run goes on in whatever the app shows then.
    setExitHandler([this](int) { ++exits_; });
    const int hook = Director::addFrameHook([this](float dt) {
        checkFrame(dt);
        if (MainScene* menu = monkey::runningMenu()) gameSlots_ = menu->getGameIcons().size();
    });
    trace::setListener([this](const std::string& line) { tally(line); });

    // Odd seeds start as a returning user (consent given); even ones see the splash and the consent form.
    std::vector<ScriptCommand> launch;
    std::string error;
    std::vector<std::string> opening = {"wait 1", "host splash-finished"};
    if (!options_.replay.empty()) {
        opening.clear();
        for (const std::string& line : options_.replay)
            (line.rfind("store ", 0) == 0 && opening.empty() ? lines_ : opening).push_back(line);
    } else if (options_.seed % 2 == 1) {
        lines_.push_back("store bool isCheckPrivacy true");
    }
    for (const std::string& line : lines_) parseAutomationScript(line, launch, error);
    driver_.run(launch);
    for (const std::string& line : opening)
        if (failure_.empty() && line.rfind("quit", 0) != 0) perform(line);
    const long events = options_.replay.empty() ? options_.events : 0;
    for (event_ = 1; event_ <= events && failure_.empty(); ++event_) {
        if (uniform(0, 99) < kChildsShare)
            childsMove();
        else
            randomEvent();
        // Due every so many events, taken at the first of them that finds a game running.
        if (event_ % kEventsBetweenEscapes == 0) escapeDue_ = true;
        if (failure_.empty() && checking("escape") && escapeDue_ && runningGame()) {
            escapeDue_ = false;
            escape();
        }
    }
    Director::removeFrameHook(hook);
    trace::setListener(nullptr);
    setExitHandler(nullptr);
    setLogToStderr(true);
    g_running = nullptr;

    std::string visited;
    for (const std::string& s : scenes_) visited += (visited.empty() ? "" : ", ") + s;
    if (!failure_.empty()) {
        std::fprintf(stderr, "monkey: seed %llu: FAILED at %s\n%smonkey: the script that replays it:\n%s",
                     static_cast<unsigned long long>(options_.seed), failure_.c_str(), report().c_str(),
                     script().c_str());
        return 1;
    }
    std::printf(
        "monkey: seed %llu: %ld events, %lld frames (%.0f virtual s), %ld frames under an open pause menu, "
        "%ld "
        "escapes, %ld exits asked for; scenes: %s; every check held\n",
        static_cast<unsigned long long>(options_.seed), events,
        static_cast<long long>(Director::getInstance()->getFrameCount()),
        Director::getInstance()->getClockTime(), pauseFrames_, escapes_, exits_, visited.c_str());
    std::printf("%s", report().c_str());
    return 0;
}

}  // namespace

// checks is assigned only when every name is known, so a refused list leaves it as it was. Empty
// names are skipped: "clock,,pause" chooses two checks, and an empty list chooses none. Spaces are
// not trimmed, so " pause" is unknown.
bool parseMonkeyChecks(const std::string& list, std::set<std::string>& checks) {
    static const std::set<std::string> known = {"clock", "sound", "pause", "escape"};
    std::set<std::string> chosen;
    std::stringstream in(list);
    for (std::string name; std::getline(in, name, ',');) {
        if (name.empty()) continue;
        if (!known.count(name)) return false;
        chosen.insert(name);
    }
    checks = chosen;
    return true;
}

int runMonkey(Application& app, DesktopHostBridge& bridge, const MonkeyOptions& options) {
    audio::useVirtualBackend();
    // Derived from the seed, so that runs with the same seed see the same date and time.
    pinWallClock(std::time_t(1700000000 + options.seed % 1000000));
    Director::getInstance()->setRenderView(HeadlessView::create(1024, 614));
    // Declared before the monkey, which holds a reference to it, so it is also destroyed after it.
    AutomationDriver driver(app, bridge);
    Monkey monkey(driver, options);
    return monkey.run();
}
