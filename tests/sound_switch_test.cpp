// The one call every effect, click and narration file starts through: it plays at volume 1.0, once or
// looping, while the sound switch is on, and nothing at all while it is off.
#include <gtest/gtest.h>

#include "Classes/core/Sound.h"
#include "Classes/core/Util.h"
#include "engine/audio/AudioPlayer.h"
#include "tests/support/app_fixture.h"

namespace {

using engine::AudioPlayer;

class SoundSwitch : public AppTest {};

TEST_F(SoundSwitch, EffectsPlayOnlyWhileTheSwitchIsOn) {
    struct Case {
        bool on, loop;
    };
    const char* const file = "sound/ui_base_2.mp3";
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "on " << c.on << ", loop " << c.loop);
        AudioPlayer::stopAll();
        traceLines.clear();
        Util::getInstance()->isBackSound = c.on;
        EXPECT_EQ(sound::isOn(), c.on);
        const int id = sound::playEffect(file, c.loop);
        EXPECT_EQ(id != AudioPlayer::INVALID_AUDIO_ID, c.on);
        const std::vector<std::string> plays = traced("sound.play");
        ASSERT_EQ(plays.size(), c.on ? 1u : 0u);
        if (c.on) {
            EXPECT_NE(plays[0].find(file), std::string::npos) << plays[0];
            EXPECT_NE(plays[0].find(c.loop ? "\"loop\":true" : "\"loop\":false"), std::string::npos) << plays[0];
            EXPECT_NE(plays[0].find("\"volume\":1"), std::string::npos) << plays[0];
        }
    }
    // A file that cannot be played gives no id either.
    Util::getInstance()->isBackSound = true;
    EXPECT_EQ(sound::playEffect("sound/no_such_file.mp3"), AudioPlayer::INVALID_AUDIO_ID);
}

}  // namespace
