/*
 * Derives the calendar time from the director's clock while pinned, and reseeds the shuffle
 * generator at each pin or unpin.
 */
#include "engine/platform/WallClock.h"

#include "engine/scene/Director.h"

namespace engine {
namespace {
std::time_t g_pinned = 0;
double g_pinnedAtClock = 0;

std::mt19937& generator() {
    static std::mt19937 shuffler{std::random_device{}()};
    return shuffler;
}
}  // namespace

std::time_t wallClockSeconds() {
    if (g_pinned == 0) return std::time(nullptr);
    // Pinned to 1000 at clock time 5.0, a reading at 7.9 gives 1002, the fraction being dropped.
    return g_pinned + std::time_t(Director::getInstance()->getClockTime() - g_pinnedAtClock);
}

void pinWallClock(std::time_t seconds) {
    g_pinned = seconds;
    g_pinnedAtClock = Director::getInstance()->getClockTime();
    generator().seed(seconds != 0 ? std::mt19937::result_type(seconds) : std::random_device{}());
}

std::mt19937& shuffleGenerator() {
    return generator();
}

}  // namespace engine
