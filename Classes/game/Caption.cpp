/*
 * Configures one label for its callers, who then only position it and add it to a layer.
 */
#include "Classes/game/Caption.h"

#include "engine/scene/Label.h"

using namespace engine;

namespace {

constexpr float kFontSize = 45;
constexpr int kOutline = 5;
constexpr float kSideMargin = 50;

}  // namespace

Node* createCaption(const std::string& text, float screenWidth) {
    const TTFConfig font{"myfont.ttf", kFontSize, kOutline};
    // The margin counts on both sides: a 480-point screen leaves 480 - 2 * 50 = 380 points for a
    // line.
    Label* label =
        Label::createWithTTF(font, text, TextHAlignment::CENTER, int(screenWidth - 2 * kSideMargin));
    label->setTextColor(Color4B{255, 255, 255, 255});
    label->enableOutline(Color4B{0, 0, 0, 255}, kOutline);
    label->enableShadow(Color4B{0, 0, 0, 255}, Size{0, -3}, 1);
    label->enableWrap(true);
    return label;
}
