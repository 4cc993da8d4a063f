// libFuzzer harness for the check every sound file passes before a decoder
// sees it (WAV, MP3, Ogg Vorbis): every input must be refused with a reason,
// or pass with a format, 1-8 channels (MP3: not known before decoding),
// 8-192 kHz and a length that is either unknown or finite and not negative.
//
//   ./tamiro fuzz sound_header SECONDS      (README: "Fuzzing")

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/audio/AudioFileCheck.h"

using namespace engine::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first bytes, as the backends read them; the claimed file size is the input's, or larger.
    for (long long fileSize : {static_cast<long long>(size), static_cast<long long>(size) * 1000 + 7}) {
        AudioHeader header;
        std::string why;
        if (!checkAudioHeader(data, size, fileSize, header, why)) {
            if (why.empty()) std::abort();
            continue;
        }
        const std::string format = header.format;
        const bool channelsKnown = format != "mp3";
        if ((format != "wav" && format != "mp3" && format != "ogg") ||
            (channelsKnown && (header.channels < 1 || header.channels > 8)) || header.rate < 8000 ||
            header.rate > 192000 || !(header.seconds == -1 || (std::isfinite(header.seconds) && header.seconds >= 0)))
            std::abort();
    }
    return 0;
}
