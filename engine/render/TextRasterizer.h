#pragma once
// Text to pixels with SDL2_ttf (FreeType), no GL needed: lay out UTF-8 text
// in lines (explicit newlines, and word wrapping at a maximum width), measure
// it, and render it as one premultiplied RGBA picture with fill colour, an
// outline around the glyphs and a soft drop shadow. Labels measure on every
// change and render only when they are drawn after a change.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

/// How text looks. Zero values mean "none" (no outline, no wrapping width, size fitted to the text).
struct TextStyle {
    std::string fontFile;  // the font's asset name
    int fontSize = 12;     // pixels per em (= points at the design scale)
    Color4B textColor{255, 255, 255, 255};
    int outlineSize = 0;
    Color4B outlineColor{0, 0, 0, 255};
    bool shadow = false;
    Color4B shadowColor{0, 0, 0, 255};
    Vec2 shadowOffset{2, -2};  // y up
    int shadowBlur = 0;
    TextHAlignment hAlign = TextHAlignment::LEFT;
    TextVAlignment vAlign = TextVAlignment::TOP;
    float maxLineWidth = 0;  // wrap lines wider than this (outline included); 0 = only at newlines
    bool wrap = true;        // false: never break lines except at newlines
    Size dimensions;         // a fixed box; a zero side fits the text
};

/// Lines and sizes of a text in a style, without pixels.
struct TextLayout {
    bool valid = false;  // the font could be opened
    std::vector<std::string> lines;
    std::vector<int> lineWidths;  // fill width of each line, pixels
    int lineSkip = 0, fontHeight = 0;
    Size textSize;              // the lines' block, outline included
    Size boxSize;               // the label's content size
    bool brokeAtWidth = false;  // some line was broken because it was too wide
};

/// A rendered text: premultiplied RGBA8, first row = top. The content box lies inside it at boxOrigin
/// (pixels from the picture's bottom-left); a shadow may extend the picture beyond the box.
struct TextImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    Vec2 boxOrigin;
};

class TextRasterizer {
public:
    /// Lays text out; an unreadable font gives an invalid, empty layout (logged once per file).
    static TextLayout layout(const std::string& text, const TextStyle& style);
    /// Renders a layout made with the same style; false when there is nothing to draw.
    static bool render(const TextLayout& layout, const TextStyle& style, TextImage& out);
    /// Closes every cached font (fonts reopen on next use).
    static void purgeFonts();
};

}  // namespace engine
