/*
 * Asks the file lookup for each picture and sound the sparkle and activity layers use, writes a
 * simple replacement for those not found, and keeps their names in one list shared by the whole
 * process.
 */
#include "tests/support/format_assets.h"

#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"

namespace formattest {

namespace {
std::vector<std::string> g_written;
}

void writeFormatStandIns(const gametest::GameAssets& assets) {
    // Starting afresh keeps names from an earlier test's call out of the list.
    g_written.clear();
    auto missing = [](const std::string& name) {
        return !engine::FileUtils::getInstance().isFileExist(name);
    };
    const std::pair<const char*, unsigned> pictures[] = {{"twinkle.png", 0xfff6a0},
                                                         {"blingbling.png", 0xffd84a}};
    for (const auto& [name, colour] : pictures)
        if (missing(name)) {
            // Passing one colour as both top and bottom makes the gradient a flat 32 x 32 square.
            assets.writePicture(name, 32, 32, colour, colour);
            g_written.push_back(name);
        }
    std::vector<std::string> sounds = {"sound/twinkle.mp3", "sound/ui_base_4.mp3",
                                       "minigame_assets/sound/game_base_7.mp3"};
    for (const char* kind : {"sketch", "hidden", "wrong", "sticker", "jigsaw"})
        sounds.push_back(std::string("minigame_assets/sound/narr/") + kind + ".mp3");
    for (const std::string& name : sounds)
        if (missing(name)) {
            // False picks the quarter-second tone, for the spoken instructions too.
            assets.writeTone(name, false);
            g_written.push_back(name);
        }
}

const std::vector<std::string>& writtenFormatStandIns() {
    return g_written;
}

}  // namespace formattest
