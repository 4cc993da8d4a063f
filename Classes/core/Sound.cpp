/*
 * The switch is read only when an effect starts; nothing here stops one that is already playing.
 */
#include "Classes/core/Sound.h"

#include "Classes/core/Util.h"
#include "engine/audio/AudioPlayer.h"

namespace sound {

bool isOn() {
    return Util::getInstance()->isBackSound;
}

int playEffect(const std::string& path, bool loop) {
    return isOn() ? engine::AudioPlayer::play2d(path, loop, 1.0f) : engine::AudioPlayer::INVALID_AUDIO_ID;
}

}  // namespace sound
