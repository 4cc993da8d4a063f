// The sound players on the virtual backend: real file lengths, ends on the
// frame clock, delivered through the main-thread queue.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/audio/VirtualAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/Trace.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"

using namespace engine;

namespace {

// Runs the sound, effect and music players against a backend whose time moves only as the director
// is stepped, so a one-second file ends after 60 steps without any real waiting. The fixture
// collects log lines, trace lines and finish callbacks in vectors while a test starts sounds,
// steps frames and then compares those records with the state the players report. An end takes two
// stages: a frame finds it and queues it, and the following frame delivers it, which is why many
// step counts go one or two frames past the file's length. Expected times are absolute clock
// values, so they hold only for sounds started at a known clock, normally zero after a director
// reset.
constexpr float kDt = 1.f / 60;
const std::string kOne = "one_second.mp3";
const std::string kQuarter = "quarter_second.mp3";

// One delivered finish. The clock is the director's time at the moment of the callback, not the
// time since the sound began.
struct Finish {
    int id;
    std::string file;
    double clock;
    bool onMainThread;
};

// The backend, director, search roots, trace listener and log settings are shared by the whole
// process, so whatever SetUp changes here has to be put back in TearDown for the tests that
// follow.
class VirtualAudio : public ::testing::Test {
protected:
    void SetUp() override {
        audio::useVirtualBackend();
        Director::getInstance()->reset();
        // Kept because setSearchRoots replaces the whole list; TearDown hands it back.
        roots_ = FileUtils::getInstance().getSearchRoots();
        // The process id keeps test processes running side by side out of each other's scratch
        // folders.
        scratch_ = FileUtils::getInstance().getWritablePath() + "audio-" + std::to_string(::getpid());
        // A directory with a sound file's name: the path exists, yet there is nothing in it to
        // play.
        FileUtils::getInstance().createDirectory(scratch_ + "/folder.mp3");
        FileUtils::getInstance().writeStringToFile("ID3 but no frames at all", scratch_ + "/garbage.mp3");
        FileUtils::getInstance().setSearchRoots({TAMIRO_TEST_DATA_DIR "/audio", scratch_});
        // The sink and the listener below capture this, so both must be taken off before the
        // fixture is destroyed.
        logSink_ = addLogSink([this](const std::string& line) { logs_.push_back(line); });
        trace::setListener([this](const std::string& line) { trace_.push_back(line); });
        setLogToStderr(false);
    }
    void TearDown() override {
        // Audio goes down while the trace listener and the log sink are still attached, so
        // anything it reports still lands in live vectors.
        audio::shutdown();
        Director::getInstance()->reset();
        FileUtils::getInstance().setSearchRoots(roots_);
        trace::setListener(nullptr);
        removeLogSink(logSink_);
        setLogToStderr(true);
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(scratch_, ec);
    }

    // Advances in single frames rather than one long step, because the queue and the search for
    // ended sounds run once per frame: step(30) is half a second in 30 separate chances to
    // deliver.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) Director::getInstance()->step(kDt);
    }
    double clock() const { return Director::getInstance()->getClockTime(); }
    /// Plays file and records its finish into finishes_.
    int playWatched(const std::string& file, bool loop = false) {
        const int id = AudioPlayer::play2d(file, loop);
        // Setting the callback after the start loses nothing, since ends are found only while
        // frames are stepped.
        AudioPlayer::setFinishCallback(id, [this](int id, const std::string& file) {
            finishes_.push_back({id, file, clock(), MainThread::isMainThread()});
        });
        return id;
    }
    // Looks for a plain substring in every line since SetUp. The trace is not cleared between the
    // rounds of a test, so a check that must tell one round from another has to include the
    // sound's id, and the fields must be given in the order they are written.
    bool traced(const std::string& part) const {
        for (auto& line : trace_)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> roots_;
    std::string scratch_;
    std::vector<std::string> logs_, trace_;
    std::vector<Finish> finishes_;
    int logSink_ = 0;
};

TEST_F(VirtualAudio, FileEndsAfterItsLengthThroughTheMainThreadQueue) {
    EXPECT_EQ(audio::backendName(), std::string("virtual"));
    EXPECT_NEAR(AudioPlayer::getDuration(kOne), 1.0, 1e-3);
    EXPECT_NEAR(AudioPlayer::getDuration(kQuarter), 0.25, 1e-3);

    const int id = playWatched(kOne);
    ASSERT_NE(id, AudioPlayer::INVALID_AUDIO_ID);
    EXPECT_TRUE(traced(R"("type":"sound.play","file":"one_second.mp3","id":)" + std::to_string(id) +
                       R"(,"loop":false,"volume":1)"));
    // 59 frames are about 0.983 s, one frame short of the file's length.
    step(59);
    EXPECT_TRUE(finishes_.empty());
    EXPECT_EQ(AudioPlayer::getState(id), AudioPlayer::State::Playing);
    EXPECT_NEAR(AudioPlayer::getCurrentTime(id), 59 * kDt, 1e-4);

    step(1);  // 1.0 s: the end is found and queued, not called from the frame hook
    EXPECT_TRUE(finishes_.empty());
    EXPECT_GE(MainThread::pendingCount(), 1u);
    step(1);  // the queue runs at the start of the next frame, before the clock moves on
    ASSERT_EQ(finishes_.size(), 1u);
    EXPECT_EQ(finishes_[0].id, id);
    EXPECT_EQ(finishes_[0].file, kOne);
    EXPECT_TRUE(finishes_[0].onMainThread);
    EXPECT_NEAR(finishes_[0].clock, 1.0, 1e-4);
    EXPECT_EQ(AudioPlayer::getState(id), AudioPlayer::State::Invalid);
    EXPECT_TRUE(traced(R"("type":"sound.finish","file":"one_second.mp3","id":)" + std::to_string(id)));
    // Two more seconds show that the finish is delivered once and not repeated.
    step(120);
    EXPECT_EQ(finishes_.size(), 1u);
}

TEST_F(VirtualAudio, OnlyPlayingTimeCountsTowardTheEnd) {
    struct Case {
        const char* name;
        std::function<void(int id)> hold, release;
        double expectedEnd;  // of a 1 s file held from 0.5 s for 2 s
    };
    // Every case plays 30 frames (0.5 s), is held for 120 (2 s) and then released. A hold that
    // works leaves 0.5 s to play, so the end comes at 0.5 + 2 + 0.5 = 3.0; one that does not stop
    // the sound lets it end at 1.0, during the hold.
    const Case cases[] = {
        {"nothing", [](int) {}, [](int) {}, 1.0},
        {"pauseAll", [](int) { AudioPlayer::pauseAll(); }, [](int) { AudioPlayer::resumeAll(); }, 3.0},
        {"pause one", [](int id) { AudioPlayer::pause(id); }, [](int id) { AudioPlayer::resume(id); }, 3.0},
        {"pause one, resumeAll", [](int id) { AudioPlayer::pause(id); },
         [](int) { AudioPlayer::resumeAll(); }, 3.0},
        // Going to the background pauses the director; sounds wait only when the app pauses them too.
        {"director pause", [](int) { Director::getInstance()->pause(); },
         [](int) { Director::getInstance()->resume(); }, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected ends count from zero, so the clock must start again for each case.
        Director::getInstance()->reset();
        finishes_.clear();
        const int id = playWatched(kOne);
        step(30);
        c.hold(id);
        step(120);
        c.release(id);
        step(240);
        ASSERT_EQ(finishes_.size(), 1u);
        // Half a frame of tolerance: an end delivered one frame early or late fails.
        EXPECT_NEAR(finishes_[0].clock, c.expectedEnd, kDt / 2);
    }
}

TEST_F(VirtualAudio, PausedSoundReportsPausedAndKeepsItsPlace) {
    const int id = playWatched(kOne);
    step(30);
    AudioPlayer::pauseAll();
    const int late = playWatched(kQuarter);  // started after the pause: it plays
    EXPECT_EQ(AudioPlayer::getState(id), AudioPlayer::State::Paused);
    EXPECT_EQ(AudioPlayer::getState(late), AudioPlayer::State::Playing);
    // One second is enough for the quarter-second file to end, and would also have ended the first
    // sound had it not been held at 0.5 s.
    step(60);
    EXPECT_NEAR(AudioPlayer::getCurrentTime(id), 0.5, 1e-4);
    ASSERT_EQ(finishes_.size(), 1u);
    EXPECT_EQ(finishes_[0].id, late);
    EXPECT_TRUE(traced(R"("type":"sound.pause","file":"one_second.mp3")"));
}

TEST_F(VirtualAudio, StoppedSoundsNeverFinish) {
    // Stopped mid-way, and stopped after its end was found but before it was delivered.
    for (int stopAfter : {30, 60}) {
        SCOPED_TRACE(stopAfter);
        finishes_.clear();
        const int id = playWatched(kOne);
        step(stopAfter);
        // After 60 frames the end is already waiting in the queue, so stopping must also keep that
        // queued finish from reaching the callback.
        AudioPlayer::stop(id);
        EXPECT_EQ(AudioPlayer::getState(id), AudioPlayer::State::Invalid);
        step(120);
        EXPECT_TRUE(finishes_.empty());
        EXPECT_TRUE(traced(R"("type":"sound.stop","file":"one_second.mp3","id":)" + std::to_string(id)));
    }
    playWatched(kOne);
    playWatched(kQuarter, true);
    AudioPlayer::stopAll();
    step(120);
    EXPECT_TRUE(finishes_.empty());
}

TEST_F(VirtualAudio, LoopsNeverFinish) {
    const int id = playWatched(kQuarter, true);
    EXPECT_TRUE(AudioPlayer::isLoop(id));
    // Ten seconds, or 40 turns of the file. The time read below is the place within the current
    // turn, not the total played.
    step(600);
    EXPECT_TRUE(finishes_.empty());
    EXPECT_EQ(AudioPlayer::getState(id), AudioPlayer::State::Playing);
    const float t = AudioPlayer::getCurrentTime(id);
    EXPECT_GE(t, 0.f);
    EXPECT_LT(t, 0.25f);
}

TEST_F(VirtualAudio, NarrationListChainsOnFinishWithoutGaps) {
    // The way a list of narration files is played: each end starts the next.
    std::vector<std::string> list = {kOne, kQuarter, kOne};
    size_t next = 0;
    std::vector<double> ends;
    // A std::function, because the callback has to call playNext again by name. Everything is
    // captured by reference, so the locals must outlive the last callback; the 300 frames below
    // run well past the last end at 2.25 s.
    std::function<void()> playNext = [&] {
        // The index moves on before the callback can compare it with the list's size, so the last
        // file starts nothing further.
        const int id = AudioPlayer::play2d(list[next++]);
        AudioPlayer::setFinishCallback(id, [&](int, const std::string&) {
            ends.push_back(clock());
            if (next < list.size()) playNext();
        });
    };
    playNext();
    step(300);
    ASSERT_EQ(ends.size(), 3u);
    // Each next file starts inside the callback, before that frame's clock moves, so the sums are
    // exact: 1.0, then + 0.25, then + 1.0. Delivery after the clock had moved would add a frame at
    // every link.
    EXPECT_NEAR(ends[0], 1.0, 1e-4);
    EXPECT_NEAR(ends[1], 1.25, 1e-4);
    EXPECT_NEAR(ends[2], 2.25, 1e-4);
}

TEST_F(VirtualAudio, UnplayableFilesGiveTheInvalidIdAndALogLine) {
    // The last name is three characters long with a NUL in the middle; the explicit length keeps
    // the part after it.
    const std::string names[] = {"missing.mp3", "", "garbage.mp3", "folder.mp3", std::string("a\0b", 3)};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Cleared for each name so that the count below covers the play2d call alone; the later
        // calls in the round are not counted.
        logs_.clear();
        EXPECT_EQ(AudioPlayer::play2d(name), AudioPlayer::INVALID_AUDIO_ID);
        ASSERT_EQ(logs_.size(), 1u);
        // Going through c_str() cuts the name at its first NUL, so the last case looks for a"; the
        // empty name looks for the closing quote alone.
        EXPECT_NE(logs_[0].find(std::string(name.c_str()) + "\""), std::string::npos) << logs_[0];
        EXPECT_EQ(MusicPlayer::getInstance()->playEffect(name), -1);
        EXPECT_EQ(AudioPlayer::getDuration(name), AudioPlayer::TIME_UNKNOWN);
        MusicPlayer::getInstance()->playBackgroundMusic(name);
        EXPECT_FALSE(MusicPlayer::getInstance()->isBackgroundMusicPlaying());
    }
    EXPECT_TRUE(traced(R"("type":"sound.play","file":"missing.mp3","id":-1)"));
    // Calls on ids that do not exist are harmless.
    for (int id : {AudioPlayer::INVALID_AUDIO_ID, 0, 12345}) {
        AudioPlayer::stop(id);
        AudioPlayer::pause(id);
        AudioPlayer::resume(id);
        AudioPlayer::setFinishCallback(id, [](int, const std::string&) {});
        EXPECT_EQ(AudioPlayer::getState(id), AudioPlayer::State::Invalid);
    }
}

TEST_F(VirtualAudio, MusicEndsUnlessLoopedAndPausesHold) {
    MusicPlayer* music = MusicPlayer::getInstance();
    music->playBackgroundMusic(kOne, false);
    EXPECT_TRUE(music->isBackgroundMusicPlaying());
    step(30);
    music->pauseBackgroundMusic();
    EXPECT_FALSE(music->isBackgroundMusicPlaying());
    step(120);
    music->resumeBackgroundMusic();
    // 30 frames before the pause and 29 after it make 59, so the music is still playing; the 120
    // held frames do not count. The two steps after that cover the 60th frame and one more for
    // delivery.
    step(29);
    EXPECT_TRUE(music->isBackgroundMusicPlaying());
    step(2);
    EXPECT_FALSE(music->isBackgroundMusicPlaying());
    EXPECT_TRUE(traced(R"("type":"music.finish","file":"one_second.mp3")"));

    music->playBackgroundMusic(kQuarter, true);
    step(120);
    EXPECT_TRUE(music->isBackgroundMusicPlaying());
    music->playBackgroundMusic(kQuarter, false);  // replaces the loop, from the start
    // 14 frames are about 0.233 s, just short of the file's quarter second, so the stop below acts
    // on music that is still playing.
    step(14);
    EXPECT_TRUE(music->isBackgroundMusicPlaying());
    music->stopBackgroundMusic();
    EXPECT_FALSE(music->isBackgroundMusicPlaying());
}

TEST_F(VirtualAudio, VolumesScaleEffectsAndEndRestoresTheDefaults) {
    MusicPlayer* music = MusicPlayer::getInstance();
    EXPECT_EQ(music->getBackgroundMusicVolume(), 1.f);
    EXPECT_EQ(music->getEffectsVolume(), 1.f);
    music->setBackgroundMusicVolume(0.f);
    music->setEffectsVolume(0.5f);
    music->setEffectsVolume(7.f);  // clamped
    EXPECT_EQ(music->getEffectsVolume(), 1.f);
    music->setEffectsVolume(0.5f);
    // The last argument is the effect's own gain: 0.5 times the effects volume of 0.5 gives the
    // 0.25 in the trace.
    const int id = music->playEffect(kOne, false, 1.f, 0.f, 0.5f);
    EXPECT_GT(id, 0);
    EXPECT_TRUE(traced(R"("type":"effect.play","file":"one_second.mp3","id":)" + std::to_string(id) +
                       R"(,"loop":false,"volume":0.25)"));
    // The closing brace makes the match exact; without it a volume such as 0.5 would match as
    // well.
    EXPECT_TRUE(traced(R"("type":"music.volume","volume":0})"));
    music->pauseAllEffects();
    // 1.5 s, longer than the file, so an effect that ignored the pause would have finished by now.
    step(90);
    EXPECT_FALSE(traced(R"("type":"effect.finish")"));
    music->resumeAllEffects();
    // 60 frames for the whole file, and two to spare for finding and delivering the end.
    step(62);
    EXPECT_TRUE(traced(R"("type":"effect.finish","file":"one_second.mp3")"));

    music->playBackgroundMusic(kOne, true);
    music->playEffect(kOne, true);
    MusicPlayer::end();  // stops both; the next use starts afresh
    step(120);
    EXPECT_TRUE(traced(R"("type":"music.end")"));
    // Fetched again, since the pointer from before end() must not be relied on.
    music = MusicPlayer::getInstance();
    EXPECT_EQ(music->getBackgroundMusicVolume(), 1.f);
    EXPECT_EQ(music->getEffectsVolume(), 1.f);
    EXPECT_FALSE(music->isBackgroundMusicPlaying());
}

// A voice over the music (a narration) lowers it by 8 dB within 0.15 s; once the voice has ended or was
// stopped the music comes back over 0.3 s. The duck multiplies the volume the sound switch sets.
TEST_F(VirtualAudio, MusicStepsDownUnderAVoiceAndComesBackAfterIt) {
    // The cast to a reference throws if another backend is active, so the test fails here instead
    // of reading volumes from the wrong object.
    auto& backend = dynamic_cast<VirtualAudioBackend&>(audio::backend());
    MusicPlayer* music = MusicPlayer::getInstance();
    music->playBackgroundMusic(kOne, true);
    // At volume 0 the logarithm is minus infinity, so the check for silence below compares the raw
    // volume instead.
    const auto decibels = [&] { return 20.f * std::log10(backend.getMusicVolume()); };
    const int voice = AudioPlayer::play2d(kOne);
    music->duckUnder(voice);
    EXPECT_TRUE(traced(R"("type":"music.duck","voice":)" + std::to_string(voice) + R"(,"decibels":-8)"));
    struct Moment {
        int frames;  // stepped before looking
        float decibels;
        const char* when;
    };
    // The frame counts add up: the looks come after 0, 3, 9, 59, 69 and 78 frames. Going down
    // takes 9 frames (0.15 s) and coming back 18 (0.3 s), both evenly in decibels, so 3 of 9
    // frames give -2.67 dB. The way back starts with frame 61, which makes frame 69 its ninth and
    // frame 78 its last.
    const Moment underTheVoice[] = {{0, 0.f, "not yet moved"},
                                    {3, -8.f * 3 / 9, "a third of the way down"},
                                    {6, -8.f, "all the way down at 0.15 s"},
                                    {50, -8.f, "held while the voice speaks (0.98 s)"},
                                    // It ends at 1 s; its end reaches the main thread a frame later.
                                    {10, -4.f, "half way back 0.15 s after that"},
                                    {9, 0.f, "back at 0.3 s"}};
    for (const Moment& m : underTheVoice) {
        step(m.frames);
        EXPECT_NEAR(decibels(), m.decibels, 0.05) << m.when;
    }
    EXPECT_TRUE(traced(R"("type":"music.duck","voice":-1,"decibels":0)"));

    // A stopped voice lets the music up as an ended one does; the sound switch's volume is multiplied.
    const int second = AudioPlayer::play2d(kOne);
    music->duckUnder(second);
    // Past the 9 frames the way down needs, so the music rests at -8 dB while the volume is
    // switched off and on.
    step(12);
    music->setBackgroundMusicVolume(0.f);
    EXPECT_EQ(backend.getMusicVolume(), 0.f);
    music->setBackgroundMusicVolume(1.f);
    EXPECT_NEAR(decibels(), -8.f, 0.05);
    EXPECT_EQ(music->getBackgroundMusicVolume(), 1.f) << "the volume set is not the duck's business";
    AudioPlayer::stop(second);
    // The 18 frames of the way back and one to spare.
    step(19);
    EXPECT_NEAR(decibels(), 0.f, 0.05);
}

// What the monkey's silence check asks of the backend: only sounds that play at a volume above zero count
// as heard, through every player and group volume.
TEST_F(VirtualAudio, AudibleFilesAreThePlayingOnesAboveZeroVolume) {
    auto& backend = dynamic_cast<VirtualAudioBackend&>(audio::backend());
    // Cuts each path to its file name and sorts the names, so the comparisons depend neither on
    // the search root nor on the order in which the backend lists its sounds.
    auto heard = [&] {
        std::vector<std::string> names;
        for (const auto& sound : backend.audibleSounds())
            names.push_back(sound.path.substr(sound.path.rfind('/') + 1));
        std::sort(names.begin(), names.end());
        return names;
    };
    using Names = std::vector<std::string>;
    // No frame is stepped in this test, so every pause, resume and volume change has to show in
    // the backend at once.
    MusicPlayer* music = MusicPlayer::getInstance();
    music->playBackgroundMusic(kOne, true);
    const int voice = AudioPlayer::play2d(kQuarter, true);
    EXPECT_EQ(heard(), (Names{kOne, kQuarter}));
    music->setBackgroundMusicVolume(0);
    AudioPlayer::pause(voice);
    EXPECT_EQ(heard(), Names{}) << "music at volume 0 and a paused voice are silent";
    AudioPlayer::resume(voice);
    // The voice stays at volume 0 from here on, so the quarter-second file heard near the end is
    // the effect and not this voice.
    AudioPlayer::setVolume(voice, 0);
    EXPECT_EQ(heard(), Names{});
    music->setEffectsVolume(0);
    music->playEffect(kQuarter);
    EXPECT_EQ(heard(), Names{}) << "an effect started while the effects are at volume 0";
    // The effect has been playing silently since it started, so raising the group volume is enough
    // to make it heard without starting it again.
    music->setEffectsVolume(1);
    music->setBackgroundMusicVolume(1);
    EXPECT_EQ(heard(), (Names{kOne, kQuarter})) << "both come back with their volumes";
    AudioPlayer::stopAll();
    music->stopBackgroundMusic();
    music->stopAllEffects();
    EXPECT_EQ(heard(), Names{});
}

}  // namespace
