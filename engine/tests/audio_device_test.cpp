// The SDL2_mixer backend on SDL's dummy driver: a real mixer with real
// channels and audio thread, only nothing is heard.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"

using namespace engine;

namespace {

// Plays short files through the audio players on the device backend and checks states, end
// callbacks and the fallback when no device opens. Sound advances in real time on another thread
// while its end is delivered in a director step, so tests that wait for an end must keep stepping
// through pumpUntil. SetUp picks the SDL driver before the backend, swaps the search roots and
// collects log lines; TearDown undoes this, so each test starts from a closed device.
class DeviceAudio : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio::useDeviceBackend();
        Director::getInstance()->reset();
        // Kept because the roots belong to a shared object and TearDown has to put them back.
        roots_ = FileUtils::getInstance().getSearchRoots();
        FileUtils::getInstance().setSearchRoots({TAMIRO_TEST_DATA_DIR "/audio"});
        // The sink holds a pointer to this fixture, so it must be removed before the fixture is
        // destroyed.
        logSink_ = addLogSink([this](const std::string& line) { logs_.push_back(line); });
    }
    void TearDown() override {
        audio::shutdown();
        Director::getInstance()->reset();
        FileUtils::getInstance().setSearchRoots(roots_);
        removeLogSink(logSink_);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    /// Steps frames (real time passes for the device) until done() or about seconds have gone by.
    template <typename Done>
    bool pumpUntil(Done done, double seconds) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is checked before the clock, so a wait that is already satisfied runs no
        // frame.
        while (!done() && std::chrono::steady_clock::now() < limit) {
            Director::getInstance()->step(1.f / 60);
            // The sleep gives the audio thread time to play. The engine's clock gets 1/60 s for
            // about 5 ms of real time, so frames stepped say nothing about how much sound has been
            // played.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Asked once more, so an end that arrives in the last frame before the limit still counts.
        return done();
    }

    std::vector<std::string> roots_, logs_;
    int logSink_ = 0;
};

TEST_F(DeviceAudio, PlaysStopsAndReportsEndsOnTheMainThread) {
    ASSERT_EQ(audio::backendName(), std::string("sdl"));
    EXPECT_NEAR(AudioPlayer::getDuration("one_second.mp3"), 1.0, 1e-3);

    int stoppedCalls = 0;
    // Looped, so it cannot end by itself between the state checks below.
    const int looped = AudioPlayer::play2d("one_second.mp3", true, 0.5f);
    ASSERT_NE(looped, AudioPlayer::INVALID_AUDIO_ID);
    AudioPlayer::setFinishCallback(looped, [&](int, const std::string&) { ++stoppedCalls; });
    EXPECT_EQ(AudioPlayer::getState(looped), AudioPlayer::State::Playing);
    AudioPlayer::pause(looped);
    EXPECT_EQ(AudioPlayer::getState(looped), AudioPlayer::State::Paused);
    AudioPlayer::resume(looped);
    AudioPlayer::stop(looped);
    EXPECT_EQ(AudioPlayer::getState(looped), AudioPlayer::State::Invalid);

    // The mixer's audio thread reports the end; the callback runs inside a director step.
    bool finished = false, onMain = false;
    const int id = AudioPlayer::play2d("quarter_second.mp3");
    ASSERT_NE(id, AudioPlayer::INVALID_AUDIO_ID);
    AudioPlayer::setFinishCallback(id, [&](int gotId, const std::string& file) {
        finished = gotId == id && file == "quarter_second.mp3";
        onMain = MainThread::isMainThread();
    });
    EXPECT_TRUE(pumpUntil([&] { return finished; }, 10.0));
    EXPECT_TRUE(onMain);
    // Checked only after many frames have been pumped, so a callback queued by the explicit stop
    // would have arrived by now. Stopping is not finishing and must not call it.
    EXPECT_EQ(stoppedCalls, 0);
    EXPECT_EQ(AudioPlayer::play2d("missing.mp3"), AudioPlayer::INVALID_AUDIO_ID);
}

TEST_F(DeviceAudio, MusicAndEffectsOnTheDevice) {
    MusicPlayer* music = MusicPlayer::getInstance();
    music->playBackgroundMusic("quarter_second.mp3", false);
    EXPECT_TRUE(music->isBackgroundMusicPlaying());
    music->setBackgroundMusicVolume(0.2f);
    EXPECT_TRUE(pumpUntil([&] { return !music->isBackgroundMusicPlaying(); }, 10.0));

    std::vector<int> ids;
    // Looping keeps all 40 effects alive together, and i % 3 - 1 runs through -1, 0 and 1 for the
    // last argument.
    for (int i = 0; i < 40; ++i) ids.push_back(music->playEffect("one_second.mp3", true, 1.f, i % 3 - 1.f));
    for (int id : ids) EXPECT_GT(id, 0);  // more effects than the first channel allocation
    music->pauseAllEffects();
    music->resumeAllEffects();
    music->stopAllEffects();
    MusicPlayer::end();
}

TEST_F(DeviceAudio, NoDeviceFallsBackToVirtualWithALogLine) {
    // Closes the device so that the next use opens it again, this time under a driver name SDL
    // does not know.
    audio::shutdown();
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    logs_.clear();
    // Asking for the name is what opens the backend here: the log was cleared just before, and the
    // fallback's line is expected in it right after.
    EXPECT_EQ(audio::backendName(), std::string("virtual"));
    bool said = false;
    for (auto& line : logs_) said = said || line.find("no sound device") != std::string::npos;
    EXPECT_TRUE(said);
    // Without a device, play still hands out valid ids, so callers need no special case.
    EXPECT_NE(AudioPlayer::play2d("one_second.mp3"), AudioPlayer::INVALID_AUDIO_ID);
}

}  // namespace
