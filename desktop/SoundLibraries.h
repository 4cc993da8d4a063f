#pragma once
// The sound libraries SDL loads print their own errors straight to the
// terminal: on a machine without a sound card the ALSA library writes about
// eight lines while SDL looks for a device. The program says once, itself,
// that the game is silent and how to choose a device; these lines are noise.

/// Silences the ALSA library's error printing for this process (when the library is there at all).
void quietSoundLibraries();
