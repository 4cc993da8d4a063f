#include "Classes/game/Narration.h"

#include <algorithm>

#include "Classes/core/Sound.h"
#include "Classes/core/Util.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/base/Log.h"

using engine::AudioPlayer;

std::string narrPath[kNarrationSlots];
int narrCnt = 0;
int narrIdx = 0;

namespace {

// Bumped by every new list, so the end of a file from an older list does not move the new one on.
int listGeneration = 0;
// The file of the list now playing, so that a newer list can stop it.
int playingId = AudioPlayer::INVALID_AUDIO_ID;

void playCurrent(int generation) {
    playingId = AudioPlayer::INVALID_AUDIO_ID;
    // Looked at as each file starts, not when the list was asked for: a list started or scheduled while
    // sound was on stays silent once the switch is off.
    const int id = sound::playEffect(narrPath[narrIdx]);
    if (id == AudioPlayer::INVALID_AUDIO_ID) return;
    playingId = id;
    // A voice over music is hard to follow: the music steps back while it speaks.
    engine::MusicPlayer::getInstance()->duckUnder(id);
    AudioPlayer::setFinishCallback(id, [generation](int, const std::string&) {
        if (generation != listGeneration) return;
        playingId = AudioPlayer::INVALID_AUDIO_ID;
        ++narrIdx;
        if (narrIdx < narrCnt) playCurrent(generation);
    });
}

/// Ends what is left of the list playing: its file stops and the files after it are not played. Two
/// lists never speak at once, so a child hears the newer instruction alone.
void endOlderList() {
    ++listGeneration;
    if (playingId != AudioPlayer::INVALID_AUDIO_ID) AudioPlayer::stop(playingId);
    playingId = AudioPlayer::INVALID_AUDIO_ID;
}

}  // namespace

int setNarrationList(const std::string list[], int count) {
    if (count > kNarrationSlots) {
        engine::log("narration list of %d files cut to %d", count, kNarrationSlots);
        count = kNarrationSlots;
    }
    if (count < 0) count = 0;
    // The list may be narrPath itself (a delayed list plays what was copied there). A new list in the
    // slots is newer than the one playing from them.
    if (list != narrPath) {
        endOlderList();
        std::copy(list, list + count, narrPath);
    }
    return count;
}

void playNarrationList(const std::string list[], int count) {
    count = setNarrationList(list, count);
    endOlderList();
    narrIdx = 0;
    narrCnt = count;
    const int generation = listGeneration;
    for (int i = 0; i < count; ++i) engine::log("path[%d] === %s", i, narrPath[i].c_str());
    if (count == 0) return;
    playCurrent(generation);
}
