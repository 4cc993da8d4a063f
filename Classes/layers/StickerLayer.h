#pragma once
// The sticker activity. A coloured bar along the bottom holds small icons;
// the picture above shows a mark where each sticker belongs. The child drags
// an icon up: the full sticker follows the finger, pulses near its own mark
// and, let go within 100 points of it, settles there with a bounce and a
// sparkle. Anywhere else it flies back to the bar as its icon. When every
// sticker is placed the bar fades and the common end sequence runs; a game
// that asked for it hears every placement, and the last one's end as an
// empty node tagged 8888, through actionFormat.
//
// A drag always ends in one of those two ways: a cancelled touch sends the
// sticker back like a drop beside its mark, a pick stops only the icons'
// pulses (an icon still flying home lands), and completion happens once.

#include <vector>

#include "Classes/layers/GameFormatLayer.h"
#include "Classes/layers/PointNode.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace engine {
class Touch;
}

class StickerLayer : public GameFormatLayer {
public:
    using Sprites = std::vector<engine::Sprite*>;

    /// Tag of the node handed to actionFormat once the last sticker has settled.
    static constexpr int kAllPlacedTag = 8888;
    /// Height of the bar; picks are taken only inside it.
    static constexpr float kBarHeight = 120;
    /// A sticker dropped at most this far from its mark is placed.
    static constexpr float kPlaceDistance = 100;

    /// A layer over bg with a bar of barColor; icons, stickers and marks are equally long lists (entry i of
    /// each is sticker i), iconPoints and markPoints the icons' homes and the marks' places. Null (with a log
    /// line) when the lists do not match or an entry is missing.
    static StickerLayer* create(engine::Sprite* bg, const engine::Color4B& barColor, const Sprites& icons,
                                const Sprites& stickers, const Sprites& marks, const PointList& iconPoints,
                                const PointList& markPoints);
    bool initWithInfo(engine::Sprite* bg, const engine::Color4B& barColor, const Sprites& icons,
                      const Sprites& stickers, const Sprites& marks, const PointList& iconPoints,
                      const PointList& markPoints);
    const char* getTypeName() const override { return "StickerLayer"; }

    /// The end of a sticker's animation: type 1 puts an icon that flew home back under the others; type 2
    /// restarts the pulses of the unplaced icons and checks for completion; other types do nothing.
    void callBack(engine::Node* node, int type);

    /// Index of the sticker being dragged, -1 when none.
    int getSelectIndex() const { return selectIndex; }
    /// Whether the dragged sticker's hint pulse runs.
    bool isHintRunning() const { return isHint; }
    engine::LayerColor* getBar() const { return bar.get(); }
    engine::Sprite* getIcon(size_t i) const { return icons[i].get(); }
    engine::Sprite* getSticker(size_t i) const { return stickers[i].get(); }
    engine::Sprite* getMark(size_t i) const { return marks[i].get(); }
    size_t getStickerCount() const { return icons.size(); }
    /// Whether icon i's pulse runs.
    bool isPulsing(size_t i) const;

    /// Icon tags: unplaced and placed.
    static constexpr int kUnplaced = 0;
    static constexpr int kPlaced = -1;

private:
    bool touchBegan(engine::Touch* touch);
    void touchMoved(engine::Touch* touch);
    void touchEnded(engine::Touch* touch, bool cancelled);
    engine::Vec2 toLayer(engine::Touch* touch) const;
    void place(int i);
    void sendBack(int i, const engine::Vec2& p);
    void restartPulses();
    void checkCompletion();

    int selectIndex = -1;
    bool isHint = false;
    engine::RefPtr<engine::LayerColor> bar;
    std::vector<engine::RefPtr<engine::Sprite>> icons;
    std::vector<engine::RefPtr<engine::Sprite>> stickers;
    std::vector<engine::RefPtr<engine::Sprite>> marks;
    PointList iconPoints;
    PointList markPoints;
    /// Set when the last sticker has settled, so completion runs once however the drops overlap.
    bool isComplete = false;
};
