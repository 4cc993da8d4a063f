#pragma once
// The monkey: seeded play of the whole app, headless, as a standing test.
// Most of its events are the moves of a child who knows the rules
// (desktop/MonkeyChild.h), so it plays every game through to its ending; the
// others are random: touches, drags, second fingers, cancels, back keys
// (seldom inside a game), host background and foreground, network changes
// and waits, biased towards the buttons on screen. It checks as it goes that
//   clock   - the virtual clock advances with every frame;
//   sound   - with the sound switch off nothing is audible (virtual backend);
//   pause   - nothing under an open pause menu changes from frame to frame, and
//             nothing of the game is heard (only the menu's own clicks);
//   escape  - from inside a game, every so often, releasing every finger,
//             the back key and the pause menu's home button reach the main
//             menu within 30 virtual seconds.
// It reports, per game, how often it was entered, its stages started and its
// endings reached, and how often each dialog of the menu opened.
// A sanitizer report ends the process; the monkey then prints, as on any
// failed check, the automation script that replays the run up to there.
//
//   tamiro --headless --monkey SEED --events N [--monkey-checks clock,sound,pause,escape] [--trace F]
//   tamiro --headless --monkey SEED --script F [--monkey-checks LIST]   replays a script under the checks

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace engine {
class Application;
}
class DesktopHostBridge;

struct MonkeyOptions {
    uint64_t seed = 1;
    long events = 1000;
    /// The checks to make, by the names above.
    std::set<std::string> checks = {"clock", "sound", "pause", "escape"};
    /// When not empty, these script lines are played instead of random events (a replay).
    std::vector<std::string> replay;
    /// The server the run talks to (--server), empty for none; the replay needs one that answers alike.
    std::string server;
};

/// Parses "clock,sound" into checks; false (checks untouched) when a name is unknown.
bool parseMonkeyChecks(const std::string& list, std::set<std::string>& checks);

/// Launches the app headless and plays the monkey; 0 when every check held, 1 (after printing the failed
/// check and the replay script to stderr) when one did not.
int runMonkey(engine::Application& app, DesktopHostBridge& bridge, const MonkeyOptions& options);
