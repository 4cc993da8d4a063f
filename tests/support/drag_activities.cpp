/*
 * Builds the two drag activities from picture files and hands each back as a layer pointer. For
 * the sticker layer, index i means one sticker throughout: entry i of the spot table and the
 * frames numbered i + 1 go into parallel lists, which the layer's create call takes together.
 */
#include "tests/support/drag_activities.h"

#include <string>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace formattest {

namespace {
// Table heights are written as distances from the top of a 614-high picture and turned over here:
// the icon row at 552 gives y = 614 - 552 = 62, near the bottom.
constexpr float kH = 614;
constexpr const char* kParkFolder = "game_Tamiro03_03/";
}  // namespace

const std::vector<StickerSpot>& stickerSpots() {
    static const std::vector<StickerSpot> spots = {
        {{107, kH - 552}, {231, kH - 165}}, {{248, kH - 552}, {512, kH - 343}},
        {{389, kH - 552}, {338, kH - 329}}, {{520, kH - 552}, {680, kH - 328}},
        {{627, kH - 552}, {787, kH - 165}}, {{823, kH - 552}, {508, kH - 144}},
    };
    return spots;
}

StickerLayer* makeParkStickers() {
    const std::string folder = kParkFolder;
    // The loop looks its frames up by name, so the sheet has to be loaded first; on failure
    // nothing has been created yet.
    if (!SpriteFrameCache::getInstance().addSpriteFramesWithFile(folder + "data_item.plist")) return nullptr;
    Sprite* bg = Sprite::create(folder + "sticker_bg.jpg");
    StickerLayer::Sprites icons, stickers, marks;
    PointList iconPoints, markPoints;
    for (size_t i = 0; i < stickerSpots().size(); ++i) {
        // The table counts from 0 and the frame names from 1, so entry 0 uses sticker_a_1.png,
        // sticker_f_1.png and sticker_b_1.png.
        const std::string n = std::to_string(i + 1) + ".png";
        icons.push_back(Sprite::createWithSpriteFrameName("sticker_a_" + n));
        stickers.push_back(Sprite::createWithSpriteFrameName("sticker_f_" + n));
        marks.push_back(Sprite::createWithSpriteFrameName("sticker_b_" + n));
        iconPoints.emplace_back(PointNode::createWithPoint(stickerSpots()[i].icon));
        markPoints.emplace_back(PointNode::createWithPoint(stickerSpots()[i].mark));
    }
    return StickerLayer::create(bg, Color4B{246, 87, 117, 255}, icons, stickers, marks, iconPoints,
                                markPoints);
}

Jigsaw_PuzzleLayer* makePartyJigsaw() {
    return Jigsaw_PuzzleLayer::create(Sprite::create("game_Tamiro03_04/puzzle_bg.jpg"),
                                      Sprite::create("game_Tamiro03_04/puzzle_b_1.jpg"));
}

}  // namespace formattest
