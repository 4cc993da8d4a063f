/*
 * Generates replacement files for the game framework tests under one root folder: packed sprite
 * sheets with their plists, gradient pictures, copied tones, a font and a small data file.
 * writeStandIns drives it all; sheets and pictures are painted into an in-memory RGBA canvas and
 * saved as PNG, while the rest goes out as plain bytes. Shared files are written only if the file
 * lookup misses them, the test game's own folder on every call.
 */
#include "tests/support/game_assets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/render/ImageWriter.h"

namespace fs = std::filesystem;

namespace gametest {

// Both captions are pasted into the JSON text without escaping, so they must not contain double
// quotes, backslashes or line breaks.
const char* const GameAssets::kOpText = "타미로와 친구들이 숲으로 소풍을 가요. 화면을 눌러 시작해요!";
const char* const GameAssets::kEdText = "참 잘했어요! 또 만나요.";

namespace {

struct StandInFrame {
    std::string name;
    int w, h;
    unsigned colour;  // 0xRRGGBB
    char glyph;       // drawn in the middle: '1'..'3', '*', or 0 for none
};

// Sheet kinds: 0 img_game (buttons, box), 1 data_game (countdown), 2 img_effect (stars).
std::vector<StandInFrame> framesOf(int kind) {
    switch (kind) {
        case 0:
            return {{"option.png", 64, 64, 0x3d8bfd, '='},   {"edit_box.png", 303, 200, 0xf3e2b3, 0},
                    {"home.png", 84, 84, 0x6cc24a, 'H'},     {"edit_1.png", 64, 64, 0xffb020, 'S'},
                    {"edit_1_1.png", 64, 64, 0x9a9a9a, 'S'}, {"cancel.png", 84, 84, 0xe5484d, '>'}};
        case 1:
            return {{"icon_start_1.png", 160, 160, 0xff6b6b, '1'},
                    {"icon_start_2.png", 160, 160, 0xffd93d, '2'},
                    {"icon_start_3.png", 160, 160, 0x6bcb77, '3'},
                    {"icon_start_4.png", 240, 120, 0x4d96ff, '*'}};
        default: {
            std::vector<StandInFrame> stars;
            for (int i = 0; i < 10; ++i)
                stars.push_back({"effectStar" + std::to_string(i) + ".png", 96, 96, 0xfff27a, '*'});
            return stars;
        }
    }
}

// 3x5 glyphs, row by row from the top, for the few marks the stand-ins carry.
const char* glyphRows(char c) {
    // Each string is five rows of three cells joined together: '1' reads .#. ##. .#. .#. ### from
    // top to bottom.
    switch (c) {
        case '1':
            return ".#.##..#..#.###";
        case '2':
            return "###..#####..###";
        case '3':
            return "###..####..####";
        case 'H':
            return "#.##.#####.##.#";
        case 'S':
            return "####...#...####";
        case '>':
            return "#...#...#.#.#..";
        case '=':
            return "......###...###";
        case '*':
            return "#.#.#.###.#.#.#";
        default:
            // A glyph of 0 ends up here, and frame() then draws the box without a mark.
            return nullptr;
    }
}

struct Canvas {
    int w, h;
    std::vector<uint8_t> px;
    // Pixels start at zero, alpha included, so whatever is not painted, such as the gaps between
    // frames, stays transparent. The size_t cast makes the product be computed in the wider type.
    Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_ * 4, 0) {}
    // The rectangle is clipped to the canvas, so one that is partly or wholly outside paints only
    // what fits and never writes past the buffer.
    void fill(int x0, int y0, int fw, int fh, unsigned rgb, uint8_t a = 255) {
        for (int y = std::max(0, y0); y < std::min(h, y0 + fh); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x0 + fw); ++x) {
                uint8_t* p = &px[(size_t(y) * w + x) * 4];
                p[0] = uint8_t(rgb >> 16), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb), p[3] = a;
            }
    }
    void frame(int x0, int y0, const StandInFrame& f) {
        // Halves all three channels in one shift; the mask drops the bit that slides in from the
        // channel above. For 0xff6b6b the shift gives 0x7fb5b5 and the mask 0x7f3535.
        const unsigned dark = (f.colour >> 1) & 0x7f7f7f;
        fill(x0, y0, f.w, f.h, dark);
        // Painted over the dark box, this leaves a border 4 px wide on each side.
        fill(x0 + 4, y0 + 4, f.w - 8, f.h - 8, f.colour);
        if (const char* rows = glyphRows(f.glyph)) {
            // The glyph scales with the shorter side and is centred. A 160 x 160 frame gets cells
            // of 160 / 8 = 20 px, so a 60 x 100 mark placed 50 px in and 30 px down; the minimum
            // of 2 keeps it visible on tiny frames.
            const int cell = std::max(2, std::min(f.w, f.h) / 8);
            const int gx = x0 + (f.w - 3 * cell) / 2, gy = y0 + (f.h - 5 * cell) / 2;
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 3; ++c)
                    if (rows[r * 3 + c] == '#') fill(gx + c * cell, gy + r * cell, cell, cell, 0x222222);
        }
    }
};

// A file that cannot be opened gives an empty string, not an error.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

GameAssets::GameAssets(std::string root, std::string toneDir)
    : root_(std::move(root)), toneDir_(std::move(toneDir)) {
    fs::create_directories(root_);
}

bool GameAssets::missing(const std::string& name) const {
    return !engine::FileUtils::getInstance().isFileExist(name);
}

// Name may contain folders, as in sound/end.mp3; they are created first because opening a stream
// does not create them. An existing file is replaced.
void GameAssets::write(const std::string& name, const std::string& bytes) const {
    const fs::path path = fs::path(root_) / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void GameAssets::writeTone(const std::string& name, bool longTone) const {
    write(name, readAll(toneDir_ + (longTone ? "/one_second.mp3" : "/quarter_second.mp3")));
}

void GameAssets::writePicture(const std::string& name, int width, int height, unsigned top,
                              unsigned bottom) const {
    Canvas c(width, height);
    for (int y = 0; y < height; ++y) {
        // Runs from 0 on the top row to 1 on the last; a picture one row high takes the top colour
        // and avoids dividing by zero.
        const float t = height > 1 ? float(y) / float(height - 1) : 0;
        auto mix = [t](unsigned a, unsigned b, int shift) {
            // Blends one channel and shifts it back into place, so the three results can be joined
            // with OR. Halfway from 135 to 60 is 97.5, cut to 97.
            return unsigned(float((a >> shift) & 0xff) * (1 - t) + float((b >> shift) & 0xff) * t) << shift;
        };
        c.fill(0, y, width, 1, mix(top, bottom, 16) | mix(top, bottom, 8) | mix(top, bottom, 0));
    }
    const fs::path path = fs::path(root_) / name;
    fs::create_directories(path.parent_path());
    engine::writePng(path.string(), width, height, c.px.data(), false);
}

void GameAssets::writeSheet(const std::string& plist, const std::string& png, int kind) const {
    const std::vector<StandInFrame> frames = framesOf(kind);
    // Shelf packing, 2 px apart.
    const int sheetW = 1024;
    int x = 0, y = 0, shelf = 0;
    std::vector<std::pair<int, int>> at;
    for (const StandInFrame& f : frames) {
        // A frame that would cross the right edge opens a new shelf below the tallest frame of the
        // current one. The ten 96 px stars step by 98, so the last spans 882 to 978 and all share
        // one row.
        if (x + f.w > sheetW) x = 0, y += shelf + 2, shelf = 0;
        at.emplace_back(x, y);
        x += f.w + 2;
        shelf = std::max(shelf, f.h);
    }
    // The last shelf adds its height without a gap, so a single row of stars gives a sheet 96 px
    // high.
    const int sheetH = y + shelf;
    Canvas c(sheetW, sheetH);
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
           "version=\"1.0\">\n<dict>\n<key>frames</key>\n<dict>\n";
    for (size_t i = 0; i < frames.size(); ++i) {
        const StandInFrame& f = frames[i];
        // Painting and the plist entry use the same position, which keeps each named rectangle on
        // its picture.
        c.frame(at[i].first, at[i].second, f);
        xml << "<key>" << f.name << "</key>\n<dict>\n"
            << "<key>frame</key><string>{{" << at[i].first << "," << at[i].second << "},{" << f.w << ","
            << f.h << "}}</string>\n<key>offset</key><string>{0,0}</string>\n<key>rotated</key><false/>\n"
            << "<key>sourceColorRect</key><string>{{0,0},{" << f.w << "," << f.h << "}}</string>\n"
            << "<key>sourceSize</key><string>{" << f.w << "," << f.h << "}</string>\n</dict>\n";
    }
    xml << "</dict>\n<key>metadata</key>\n<dict>\n<key>format</key><integer>2</integer>\n"
        << "<key>textureFileName</key><string>" << png << "</string>\n"
        << "<key>size</key><string>{" << sheetW << "," << sheetH
        << "}</string>\n</dict>\n</dict>\n</plist>\n";
    write(plist, xml.str());
    engine::writePng((fs::path(root_) / png).string(), sheetW, sheetH, c.px.data(), false);
}

void GameAssets::writeStandIns() {
    const char* sheets[][2] = {{"img_game.plist", "img_game.png"},
                               {"data_game.plist", "data_game.png"},
                               {"img_effect.plist", "img_effect.png"}};
    // The row number in sheets is also the kind given to framesOf, so both orders must agree.
    // Plist and picture are written as a pair.
    for (int kind = 0; kind < 3; ++kind)
        if (missing(sheets[kind][0])) writeSheet(sheets[kind][0], sheets[kind][1], kind);

    for (const char* sound : {"sound/game_base_1.mp3", "sound/game_base_4.mp3", "sound/game_base_5.mp3",
                              "sound/ui_base_1.mp3", "sound/ui_base_2.mp3", "sound/ui_base_10.mp3"})
        if (missing(sound)) writeTone(sound, false);
    for (const char* music : {"sound/game_intro.mp3", "sound/play0.mp3", "sound/end.mp3", "sound/back.mp3"})
        if (missing(music)) writeTone(music, true);

    if (missing("myfont.ttf")) {
        // The first font that exists is copied and the search stops; with neither installed, no
        // font file is written.
        for (const char* font : {"/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
            if (fs::exists(font)) {
                write("myfont.ttf", readAll(font));
                break;
            }
        }
    }

    // The test game's own folder: a 1 s and a 0.25 s narration of each kind, so the order shows in time.
    const std::string game = kGamePath;
    // From here on nothing is looked up first, so these files are rewritten on each call.
    write(game + "strings.json",
          std::string("{\"opText\":\"") + kOpText + "\",\"edText\":\"" + kEdText + "\"}");
    writePicture(game + "op.jpg", 1024, 614, 0x87ceeb, 0x3c8d2f);
    writePicture(game + "ed.jpg", 800, 480, 0xffc371, 0xff5f6d);
    writeTone(game + "narr_op.mp3", true);
    writeTone(game + "narr_op_2.mp3", false);
    writeTone(game + "narr_ed.mp3", true);
    writeTone(game + "narr_ed_2.mp3", false);
    for (const char* music : {"bgm_op.mp3", "bgm_main.mp3", "bgm_ed.mp3"}) writeTone(game + music, true);
}

}  // namespace gametest
