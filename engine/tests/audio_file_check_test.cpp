// Sound files the engine cannot vouch for are refused before a decoder sees
// them, on both backends: a WAV of no channels once divided by zero inside
// the mixer, and one at 1 Hz was resampled into a gigabyte. Effects, which
// are decoded whole, are also bounded by their decoded size.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/tests/support/wav_file.h"

using namespace engine;
using audiotest::wav;

namespace {

struct Case {
    std::string file;
    std::string content;      // empty: a file of the test data
    const char* refusal;      // null: plays; else the reason the log line gives
    bool musicPlays = false;  // streamed music is not bounded by its decoded size
};

std::vector<Case> cases() {
    return {
        {"zero_channels.wav", wav({.channels = 0}, 4410), "0 channels"},
        {"nine_channels.wav", wav({.channels = 9}, 4410), "9 channels"},
        {"one_hertz.wav", wav({.rate = 1}, 200 * 1024), "a sample rate of 1 Hz"},
        {"too_fast.wav", wav({.rate = 400000}, 4410), "a sample rate of 400000 Hz"},
        {"no_sample_size.wav", wav({.bits = 0, .blockAlign = 2}, 4410), "without sample size"},
        {"odd_blocks.wav", wav({.blockAlign = 3}, 4410), "block size"},
        {"no_data.wav", wav({.data = false}, 0), "a WAV without data"},
        {"text.wav", "these are not the sounds you are looking for", "not a WAV, MP3 or Ogg Vorbis"},
        {"no_frames.mp3", "ID3 and then no frames at all", "without a valid frame header"},
        // 8 kHz, 8 bit, 420 s: 3.4 MB on disk, 74 MB decoded at the mixer's format.
        {"long.wav", wav({.rate = 8000, .bits = 8}, 8000 * 420), "MiB decoded", true},
        {"short.wav", wav({}, 22050), nullptr, true},
        {"one_second.mp3", "", nullptr, true},
    };
}

class AudioFileCheck : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (std::string(GetParam()) == "virtual")
            audio::useVirtualBackend();
        else
            audio::useDeviceBackend();
        Director::getInstance()->reset();
        FileUtils& files = FileUtils::getInstance();
        roots_ = files.getSearchRoots();
        scratch_ = files.getWritablePath() + "sounds-" + std::to_string(::getpid());
        files.createDirectory(scratch_);
        files.setSearchRoots({TAMIRO_TEST_DATA_DIR "/audio", scratch_});
        for (const Case& c : cases())
            if (!c.content.empty()) files.writeStringToFile(c.content, scratch_ + "/" + c.file);
        setLogToStderr(false);
        sink_ = addLogSink([this](const std::string& line) { logs_.push_back(line); });
    }
    void TearDown() override {
        audio::shutdown();
        Director::getInstance()->reset();
        FileUtils::getInstance().setSearchRoots(roots_);
        removeLogSink(sink_);
        setLogToStderr(true);
        std::error_code ec;
        std::filesystem::remove_all(scratch_, ec);
    }
    int logsWith(const std::string& a, const std::string& b) const {
        int n = 0;
        for (const std::string& l : logs_)
            n += l.find(a) != std::string::npos && l.find(b) != std::string::npos;
        return n;
    }

    std::vector<std::string> roots_, logs_;
    std::string scratch_;
    int sink_ = 0;
};

}  // namespace

TEST_P(AudioFileCheck, FilesThatCannotBeVouchedForAreRefusedWithALogLine) {
    ASSERT_EQ(audio::backendName(), std::string(GetParam() == std::string("virtual") ? "virtual" : "sdl"));
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.file);
        logs_.clear();
        const int id = AudioPlayer::play2d(c.file);
        EXPECT_EQ(id != AudioPlayer::INVALID_AUDIO_ID, c.refusal == nullptr);
        if (c.refusal) {
            EXPECT_EQ(logsWith(c.file, c.refusal), 1) << (logs_.empty() ? "" : logs_[0]);
            EXPECT_EQ(logs_.size(), 1u);
        } else {
            EXPECT_TRUE(logs_.empty()) << logs_[0];
        }
        AudioPlayer::stopAll();

        MusicPlayer::getInstance()->playBackgroundMusic(c.file);
        EXPECT_EQ(MusicPlayer::getInstance()->isBackgroundMusicPlaying(), c.musicPlays);
        MusicPlayer::getInstance()->stopBackgroundMusic();
        EXPECT_EQ(AudioPlayer::getDuration(c.file) > 0, c.musicPlays);
    }
    EXPECT_NEAR(AudioPlayer::getDuration("short.wav"), 0.5, 1e-3);
    EXPECT_NEAR(AudioPlayer::getDuration("long.wav"), 420, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Backends, AudioFileCheck, ::testing::Values("virtual", "device"));
