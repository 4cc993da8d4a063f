#pragma once
// The sound switch as everything that makes a sound asks it: every effect,
// click and narration file starts through playEffect, which plays nothing
// while the switch (Util::isBackSound, kept in the store) is off. Music is
// not an effect: it is muted through its volume.

#include <string>

namespace sound {

/// The sound switch: true while sounds may be heard.
bool isOn();
/// Plays an effect at volume 1.0 (once, or looping) when the switch is on. Its id, or
/// AudioPlayer::INVALID_AUDIO_ID when nothing plays: the switch is off or the file cannot be played.
int playEffect(const std::string& path, bool loop = false);

}  // namespace sound
