#pragma once
// WAV files made in code for the tests and benches of the sound-file checks:
// silence behind whatever header fields a case needs, sound or hostile.

#include <cstdint>
#include <string>

namespace audiotest {

struct WavFormat {
    uint16_t tag = 1, channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    int blockAlign = -1;  // -1: channels * bytes per sample
    bool data = true;
};

/// A WAV file of silence: the header fields as given, then dataBytes of zeros.
inline std::string wav(const WavFormat& f, uint32_t dataBytes) {
    std::string s = "RIFF";
    const auto put = [&s](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xff);
    };
    put(36 + dataBytes, 4);
    s += "WAVEfmt ";
    put(16, 4);
    put(f.tag, 2);
    put(f.channels, 2);
    put(f.rate, 4);
    const uint16_t align = f.blockAlign >= 0 ? uint16_t(f.blockAlign) : uint16_t(f.channels * f.bits / 8);
    put(f.rate * align, 4);
    put(align, 2);
    put(f.bits, 2);
    if (!f.data) return s;
    s += "data";
    put(dataBytes, 4);
    s.append(dataBytes, '\0');
    return s;
}

}  // namespace audiotest
