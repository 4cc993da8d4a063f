#pragma once
// What the engine checks of a sound file before any decoder sees it. The
// decoders trust their headers: a WAV that claims no channels divides by
// zero inside the mixer, and one that claims 1 Hz is resampled into a
// gigabyte. So a file is handed over only when its header is one the engine
// can vouch for: a WAV whose format fields make sense, an MP3 whose first
// frame header is valid, or an Ogg Vorbis stream whose identification header
// is; every one with 1-8 channels at 8-192 kHz.

#include <cstddef>
#include <string>

#include "engine/assets/AssetSource.h"

namespace engine::audio {

/// Sounds decoded whole (effects) may take at most this many bytes at the mixer's format.
constexpr double kMaxDecodedBytes = 64.0 * 1024 * 1024;
/// Bytes a sound of that many seconds takes decoded at the mixer's format (44.1 kHz, stereo, 16 bit).
double decodedBytes(double seconds);

struct AudioHeader {
    const char* format = "";  ///< "wav", "mp3" or "ogg"
    int channels = 0;         ///< 0 when the format does not say before decoding (mp3)
    int rate = 0;
    double seconds = -1;  ///< from a WAV header; -1 when only decoding tells
};

/// Checks the first bytes of a file (fileSize is the whole file's). False with the reason in why when
/// the header is not one of the above.
bool checkAudioHeader(const unsigned char* data, size_t size, long long fileSize, AudioHeader& out,
                      std::string& why);
/// Checks a whole sound file in memory as above.
bool checkAudioData(const AssetData& data, AudioHeader& out, std::string& why);

}  // namespace engine::audio
