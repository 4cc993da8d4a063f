/*
 * Recognises a sound file by its leading bytes and hands it to the WAV, Ogg or MP3 check. Each
 * check fills in what the header tells and returns false with a readable reason at the first rule
 * broken. Only a WAV yields a length, and an MP3 leaves the channel count at 0. After a failure
 * the header may be partly filled, so its fields count only when the result is true.
 */
#include "engine/audio/AudioFileCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine::audio {
namespace {

constexpr int kMinRate = 8000, kMaxRate = 192000, kMaxChannels = 8;
// Each byte is widened to unsigned before shifting, as a high byte moved up 24 bits would not fit
// a signed int. Reading bytewise also works at unaligned positions.
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}

bool fail(std::string& why, const std::string& reason) {
    why = reason;
    return false;
}

bool checkChannelsAndRate(int channels, int rate, std::string& why) {
    if (channels < 1 || channels > kMaxChannels)
        return fail(why, std::to_string(channels) + " channels (1-8 can be played)");
    if (rate < kMinRate || rate > kMaxRate)
        return fail(why, "a sample rate of " + std::to_string(rate) + " Hz (8-192 kHz can be played)");
    return true;
}

// Walks the chunks after the 12-byte RIFF header, which the caller has already matched. The size
// is that of the bytes at hand, while fileSize is the whole file's and serves only to work out the
// length.
bool checkWav(const unsigned char* d, size_t size, long long fileSize, AudioHeader& out, std::string& why) {
    out.format = "wav";
    bool haveFormat = false;
    int bits = 0, blockAlign = 0;
    size_t pos = 12;
    while (pos + 8 <= size) {
        const unsigned char* chunk = d + pos;
        const uint64_t length = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The fields read below reach offset 15 of the chunk body, so 16 bytes must be both
            // claimed and present.
            if (length < 16 || pos + 8 + 16 > size) return fail(why, "a WAV format chunk that is too short");
            const unsigned char* f = chunk + 8;
            const int tag = le16(f);
            out.channels = le16(f + 2);
            // Capped so that a huge rate cannot turn negative as an int; the rate check then
            // refuses it.
            out.rate = int(std::min<uint32_t>(le32(f + 4), INT32_MAX));
            // For tags 1 and 3 this must match the sample layout: 16-bit stereo gives 2 * ((16 +
            // 7) / 8) = 4, and 12-bit samples round up to 2 bytes a channel.
            blockAlign = le16(f + 12);
            bits = le16(f + 14);
            if (!checkChannelsAndRate(out.channels, out.rate, why)) return false;
            if (bits < 1 || bits > 64 || blockAlign < 1) return fail(why, "a WAV format without sample size");
            // Plain and floating-point PCM: the block is exactly one sample of every channel.
            if ((tag == 1 || tag == 3) && blockAlign != out.channels * ((bits + 7) / 8))
                return fail(why, "a WAV block size that does not match its channels and sample size");
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The length is computed from the format's channels, rate and bits, so these must be
            // known and non-zero by now.
            if (!haveFormat) return fail(why, "WAV data before its format");
            // A header may claim more data than the file holds; the file's size is what can be decoded.
            const uint64_t present =
                fileSize > 0 ? uint64_t(fileSize) - std::min<uint64_t>(pos + 8, fileSize) : 0;
            // With data starting at byte 44 of a 1044-byte file, at most 1000 bytes count,
            // whatever the chunk claims.
            const uint64_t bytes = std::min(length, present);
            // For example, 176400 bytes of 16-bit stereo are 176400 * 8 / 32 = 44100 frames, one
            // second at 44100 Hz.
            const double frames = double(bytes) * 8 / (double(bits) * out.channels);
            out.seconds = frames / out.rate;
            return true;
        }
        // A chunk of 5 bytes advances by 8 + 5 + 1 = 14.
        pos += 8 + length + (length & 1);  // chunks are padded to an even size
    }
    return fail(why, haveFormat ? "a WAV without data" : "a WAV without a format chunk");
}

// MPEG audio frame header: 11 sync bits, then version, layer, bit rate and sample rate indexes of which
// one value each is reserved.
bool isMpegFrameHeader(const unsigned char* p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int version = (p[1] >> 3) & 3, layer = (p[1] >> 1) & 3;
    const int bitrate = p[2] >> 4, rate = (p[2] >> 2) & 3;
    // The bytes FF FB 90 pass: version 3, layer 1, bit rate index 9, rate index 0.
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

// Searches from start, the end of any ID3 tag. If the tag reaches past the bytes given, the loop
// never runs and the check fails, so callers must pass enough of the file.
bool checkMp3(const unsigned char* d, size_t size, size_t start, AudioHeader& out, std::string& why) {
    out.format = "mp3";
    // Some encoders pad after the tag; the first frame must follow soon.
    const size_t end = std::min(size, start + 4096);
    for (size_t pos = start; pos + 4 <= end; ++pos) {
        if (!isMpegFrameHeader(d + pos)) continue;
        static const int rates[4][3] = {
            {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
        // The zero row belongs to the reserved version, which isMpegFrameHeader has refused.
        // Version 3 with rate index 0 gives 44100.
        out.rate = rates[(d[pos + 1] >> 3) & 3][(d[pos + 2] >> 2) & 3];
        return true;
    }
    return fail(why, "an MP3 without a valid frame header at its start");
}

bool checkOgg(const unsigned char* d, size_t size, AudioHeader& out, std::string& why) {
    out.format = "ogg";
    if (size < 27) return fail(why, "a truncated Ogg page");
    // The byte at 26 counts the one-byte segment entries that follow the 27-byte page header. With
    // one segment the packet starts at 28, and 44 bytes are needed.
    const size_t packet = 27 + size_t(d[26]);
    if (packet + 16 > size || std::memcmp(d + packet, "\x01vorbis", 7) != 0)
        return fail(why, "an Ogg stream that is not Vorbis");
    if (le32(d + packet + 7) != 0) return fail(why, "an unknown Vorbis version");
    out.channels = d[packet + 11];
    out.rate = int(std::min<uint32_t>(le32(d + packet + 12), INT32_MAX));
    return checkChannelsAndRate(out.channels, out.rate, why);
}

/// Size of an ID3v2 tag at the start (header, body and footer), or 0 when there is none.
size_t id3Size(const unsigned char* d, size_t size) {
    if (size < 10 || std::memcmp(d, "ID3", 3) != 0) return 0;
    // Each size byte carries 7 bits: 0, 0, 2, 1 means 2 * 128 + 1 = 257, so the tag takes 267
    // bytes, or 277 with a footer.
    const size_t body = size_t(d[6] & 0x7F) << 21 | size_t(d[7] & 0x7F) << 14 | size_t(d[8] & 0x7F) << 7 |
                        size_t(d[9] & 0x7F);
    return 10 + body + ((d[5] & 0x10) ? 10 : 0);
}

}  // namespace

double decodedBytes(double seconds) {
    // That is 176400 bytes a second, so kMaxDecodedBytes allows about 380 seconds. An unknown
    // length of -1 gives a negative result.
    return seconds * 44100.0 * 2 * 2;
}

bool checkAudioHeader(const unsigned char* d, size_t size, long long fileSize, AudioHeader& out,
                      std::string& why) {
    out = AudioHeader{};
    if (size >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WAVE", 4) == 0)
        return checkWav(d, size, fileSize, out, why);
    if (size >= 4 && std::memcmp(d, "OggS", 4) == 0) return checkOgg(d, size, out, why);
    // The size test comes first because the frame check reads three bytes without looking at the
    // length.
    if (size >= 4 && (std::memcmp(d, "ID3", 3) == 0 || isMpegFrameHeader(d)))
        return checkMp3(d, size, id3Size(d, size), out, why);
    return fail(why, "not a WAV, MP3 or Ogg Vorbis file");
}

bool checkAudioData(const AssetData& data, AudioHeader& out, std::string& why) {
    return checkAudioHeader(data.data(), data.size(), (long long)data.size(), out, why);
}

}  // namespace engine::audio
