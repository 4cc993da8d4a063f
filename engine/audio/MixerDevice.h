#pragma once
// SDL_mixer, opened once per process for whichever audio backend runs: on a
// real device for the SDL backend, or on SDL's silent dummy driver for the
// virtual backend, which only needs it to decode files and learn their length.

#include <string>

namespace engine::audio {

/// Opens the mixer on the default audio driver ($SDL_AUDIODRIVER is honoured). False with a reason in
/// error when no device opens.
bool openMixerDevice(std::string& error);
/// Opens the mixer on the silent dummy driver: files decode, nothing is heard.
bool openSilentMixer(std::string& error);
/// Closes the mixer (halting everything) and forgets the cached durations.
void closeMixer();
bool isMixerOpen();
/// Length of the audio of an asset (read through FileUtils) in seconds, decoded once per name; -1 with a reason in error when the
/// file cannot be decoded, its header is not one the engine vouches for (engine/audio/AudioFileCheck.h),
/// or no mixer is open. Every file goes through here before the mixer is given it.
double mixerDuration(const std::string& path, std::string* error = nullptr);
/// mixerDuration for a sound that is decoded whole into memory (an effect): also -1 when decoded it
/// would take more than kMaxDecodedBytes.
double mixerSoundDuration(const std::string& path, std::string* error = nullptr);
/// What either backend asks before it plays a file: mixerSoundDuration for a sound decoded whole (whole),
/// else mixerDuration, with one log line saying why when that is -1.
double playableDuration(const std::string& path, bool whole);

}  // namespace engine::audio
