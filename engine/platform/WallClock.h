#pragma once
// The calendar clock in whole seconds, as code that seeds the random
// generator reads it. Automation runs can pin it so that seeded play is the
// same on every run.

#include <ctime>
#include <random>

namespace engine {

/// Seconds since the epoch: the real time, or the pinned value (advancing with the virtual clock).
std::time_t wallClockSeconds();
/// Pins the clock to start at seconds and follow the director's virtual clock from then on; 0 unpins.
void pinWallClock(std::time_t seconds);
/// The generator that uniform shuffles draw from, apart from the C library's sequence: seeded from the
/// system's entropy, or, once the clock is pinned, from the pinned seconds, so that a pinned run
/// shuffles the same way every time.
std::mt19937& shuffleGenerator();

}  // namespace engine
