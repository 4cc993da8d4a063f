/*
 * Turns styled text into a premultiplied RGBA image in two steps: layout() breaks the text into
 * lines and measures them, then render() draws those lines with outline and shadow. render()
 * relies on the line widths and sizes found by layout(), so both calls need the same style. The
 * two share a process-wide cache of open fonts, which purgeFonts() empties. Glyphs are first drawn
 * as coverage masks and take their colours only when the layers are combined.
 */
#include "engine/render/TextRasterizer.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "engine/assets/AssetStream.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

// Owns the open fonts, keyed by file, size and outline. Failures are kept by file alone, so one
// failed open blocks that file at sizes and outlines not yet cached, until close() forgets it.
struct FontCache {
    std::map<std::tuple<std::string, int, int>, TTF_Font*> fonts;
    std::set<std::string> failed;
    bool initialised = false;

    ~FontCache() { close(); }
    // Leaves initialised set, because the font library itself stays started and only the fonts go.
    // Pointers handed out by openFont() dangle afterwards.
    void close() {
        for (auto& [key, font] : fonts) TTF_CloseFont(font);
        fonts.clear();
        failed.clear();
    }
};

FontCache& cache() {
    static FontCache c;
    return c;
}

/// The font of an asset at a size, with an outline of `outline` pixels (0 = plain glyphs); null if
/// unreadable. The font library reads the asset's bytes through a stream for as long as the font is open.
TTF_Font* openFont(const std::string& file, int size, int outline) {
    FontCache& c = cache();
    if (!c.initialised) {
        if (TTF_Init() != 0) {
            log("Label: the font library cannot start: %s", TTF_GetError());
            return nullptr;
        }
        c.initialised = true;
    }
    const auto key = std::make_tuple(file, size, outline);
    auto it = c.fonts.find(key);
    if (it != c.fonts.end()) return it->second;
    if (file.empty() || size <= 0 || c.failed.count(file)) return nullptr;
    SDL_RWops* stream = openAssetStream(file);
    // The 1 hands the stream to the font library, which closes it with the font or when opening
    // fails, so it must not be freed here.
    TTF_Font* font = stream ? TTF_OpenFontRW(stream, 1, size) : nullptr;
    if (!font) {
        c.failed.insert(file);
        log("Label: cannot open font \"%s\": %s", file.c_str(), stream ? TTF_GetError() : "no such asset");
        return nullptr;
    }
    // The outline is state of the font object, which is why outlined and plain glyphs of one size
    // need separate cache entries.
    if (outline > 0) TTF_SetFontOutline(font, outline);
    c.fonts.emplace(key, font);
    return font;
}

int textWidth(TTF_Font* font, const std::string& s) {
    if (s.empty()) return 0;
    int w = 0, h = 0;
    // A failed measurement counts as width 0, so such text is taken to fit.
    if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

std::string trimRight(const std::string& s) {
    size_t end = s.size();
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r')) --end;
    return s.substr(0, end);
}

/// Byte length of the UTF-8 sequence starting with lead (1 for stray bytes, so bad input still advances).
size_t utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

/// Words with their trailing spaces: "a bc  d" -> "a ", "bc  ", "d".
std::vector<std::string> splitWords(const std::string& s) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = i;
        while (j < s.size() && s[j] != ' ') ++j;
        while (j < s.size() && s[j] == ' ') ++j;
        words.push_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

/// Greedy line breaking of one paragraph at avail pixels: at spaces, inside a word only when it alone is
/// too wide (Korean text often has long runs).
void wrapParagraph(TTF_Font* font, const std::string& para, int avail, std::vector<std::string>& lines,
                   bool& broke) {
    // An avail of 0 means no wrapping. An empty paragraph also ends here and adds an empty line,
    // which keeps blank lines in the text.
    if (avail <= 0 || textWidth(font, trimRight(para)) <= avail) {
        lines.push_back(trimRight(para));
        return;
    }
    std::string line;
    for (const std::string& word : splitWords(para)) {
        // Measured without trailing spaces, so a space after the last word that fits does not
        // force a break.
        if (textWidth(font, trimRight(line + word)) <= avail) {
            line += word;
            continue;
        }
        // A line holding only spaces is dropped rather than output as a blank line.
        if (!trimRight(line).empty()) {
            lines.push_back(trimRight(line));
            broke = true;
        }
        line.clear();
        if (textWidth(font, trimRight(word)) <= avail) {
            line = word;
            continue;
        }
        for (size_t i = 0; i < word.size();) {
            // Clamped to the bytes left, so a sequence cut off at the end of the word is not
            // counted past it.
            const size_t n = std::min(utf8Length(static_cast<unsigned char>(word[i])), word.size() - i);
            const std::string ch = word.substr(i, n);
            // The empty check lets a character wider than avail take a line of its own instead of
            // adding an empty one before it. The rest of the word stays in line, and following
            // words may join it.
            if (!line.empty() && textWidth(font, trimRight(line + ch)) > avail) {
                lines.push_back(trimRight(line));
                broke = true;
                line.clear();
            }
            line += ch;
            i += n;
        }
    }
    if (!trimRight(line).empty() || lines.empty()) lines.push_back(trimRight(line));
}

/// Max-combines the alpha of an SDL surface into mask (w x h) at (x0, y0), y down.
void blitAlpha(SDL_Surface* s, std::vector<uint8_t>& mask, int w, int h, int x0, int y0) {
    if (!s) return;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    const SDL_PixelFormat* f = s->format;
    for (int y = 0; y < s->h; ++y) {
        const int ty = y0 + y;
        if (ty < 0 || ty >= h) continue;
        const auto* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            const int tx = x0 + x;
            if (tx < 0 || tx >= w) continue;
            // Copied with memcpy to avoid an unaligned or aliased read. Pixels are taken as 4
            // bytes each, and rows are stepped by pitch because they may be padded.
            uint32_t px;
            std::memcpy(&px, row + size_t(x) * 4, 4);
            const auto a = uint8_t((px & f->Amask) >> f->Ashift);
            uint8_t& m = mask[size_t(ty) * w + tx];
            // Lines can overlap when the line skip is smaller than the glyph height; taking the
            // maximum stops the empty part of one surface from erasing its neighbour.
            m = std::max(m, a);
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

/// One pass of a box blur of radius r along x (dx = 1) or y, in place, on a w x h float mask.
void boxBlur(std::vector<float>& m, int w, int h, int r, bool alongX) {
    if (r <= 0) return;
    // A copy of the row or column is needed, since the running sum still subtracts original values
    // after their places in m have been overwritten.
    std::vector<float> line(size_t(std::max(w, h)));
    const int n = alongX ? w : h, lines = alongX ? h : w;
    const float scale = 1.f / float(2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> float& { return alongX ? m[size_t(l) * w + i] : m[size_t(i) * w + l]; };
        for (int i = 0; i < n; ++i) line[i] = at(i);
        float sum = 0;
        for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? line[i] : 0.f;
        for (int i = 0; i < n; ++i) {
            at(i) = sum * scale;
            const int out = i - r, in = i + r + 1;
            if (out >= 0) sum -= line[out];
            if (in < n) sum += line[in];
        }
    }
}

}  // namespace

TextLayout TextRasterizer::layout(const std::string& text, const TextStyle& style) {
    TextLayout out;
    TTF_Font* font = openFont(style.fontFile, style.fontSize, 0);
    // Without a font the result keeps valid unset, and render() then refuses it.
    if (!font) return out;
    out.valid = true;
    out.lineSkip = TTF_FontLineSkip(font);
    out.fontHeight = TTF_FontHeight(font);
    const int o = std::max(0, style.outlineSize);

    float wrapWidth = style.maxLineWidth > 0 ? style.maxLineWidth : style.dimensions.width;
    if (!style.wrap) wrapWidth = 0;
    // The outline takes o pixels on both sides: width 100.5 with outline 3 leaves 94. The minimum
    // is 1 because 0 would switch wrapping off.
    const int avail = wrapWidth > 0 ? std::max(1, int(std::floor(wrapWidth)) - 2 * o) : 0;

    if (!text.empty()) {
        size_t start = 0;
        // Splits at every '\n', including a final one: "a\n" gives "a" and an empty line.
        while (true) {
            const size_t nl = text.find('\n', start);
            const std::string para =
                text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            wrapParagraph(font, para, avail, out.lines, out.brokeAtWidth);
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    int widest = 0;
    for (const std::string& line : out.lines) {
        out.lineWidths.push_back(textWidth(font, line));
        widest = std::max(widest, out.lineWidths.back());
    }
    if (!out.lines.empty()) {
        // The last line counts with its full font height, the others with the line skip. Three
        // lines of height 20 and skip 24 with outline 2 are 20 + 48 + 4 = 72 high.
        out.textSize = {float(widest + 2 * o),
                        float(out.fontHeight + (int(out.lines.size()) - 1) * out.lineSkip + 2 * o)};
    }
    out.boxSize = out.textSize;
    // The maximum width becomes the box width only if a line was really broken at it; shorter text
    // keeps a tight box. Explicit dimensions override both and may be smaller than the text.
    if (out.brokeAtWidth && style.maxLineWidth > 0) out.boxSize.width = style.maxLineWidth;
    if (style.dimensions.width > 0) out.boxSize.width = style.dimensions.width;
    if (style.dimensions.height > 0) out.boxSize.height = style.dimensions.height;
    return out;
}

bool TextRasterizer::render(const TextLayout& layout, const TextStyle& style, TextImage& out) {
    out = TextImage{};
    // Empty lines without an outline have width 0 and end here, with out already cleared.
    if (!layout.valid || layout.lines.empty() || layout.textSize.width <= 0) return false;
    TTF_Font* fill = openFont(style.fontFile, style.fontSize, 0);
    const int o = std::max(0, style.outlineSize);
    // If this font cannot be opened, the outline mask stays zero and the fill is drawn alone.
    TTF_Font* outline = o > 0 ? openFont(style.fontFile, style.fontSize, o) : nullptr;
    if (!fill) return false;

    // Everything in box coordinates, pixels, y down from the box's top-left.
    const int boxW = int(std::ceil(layout.boxSize.width)), boxH = int(std::ceil(layout.boxSize.height));
    const int textW = int(layout.textSize.width), textH = int(layout.textSize.height);
    int textY = 0;
    if (style.vAlign == TextVAlignment::CENTER) textY = (boxH - textH) / 2;
    // Negative when the text is taller than the box: 40 - 60 puts the top at -20.
    if (style.vAlign == TextVAlignment::BOTTOM) textY = boxH - textH;
    const int blur = style.shadow ? std::max(0, style.shadowBlur) : 0;
    const int sdx = style.shadow ? int(std::lround(style.shadowOffset.x)) : 0;
    // The style's offset has y up while image rows run down, hence the sign change.
    const int sdy = style.shadow ? int(std::lround(-style.shadowOffset.y)) : 0;

    int minX = 0, minY = std::min(0, textY), maxX = std::max(boxW, textW),
        maxY = std::max(boxH, textY + textH);
    if (style.shadow) {
        // The blur spreads the shadow by its radius on each side. An offset of -5 with blur 3
        // moves the left edge to -8.
        minX = std::min(minX, sdx - blur);
        minY = std::min(minY, textY + sdy - blur);
        maxX = std::max(maxX, textW + sdx + blur);
        maxY = std::max(maxY, textY + textH + sdy + blur);
    }
    const int w = maxX - minX, h = maxY - minY;
    if (w <= 0 || h <= 0) return false;

    std::vector<uint8_t> fillMask(size_t(w) * h), outlineMask(o > 0 ? size_t(w) * h : 0);
    const SDL_Color white{255, 255, 255, 255};
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const std::string& line = layout.lines[i];
        // Skipped for drawing only; the line still takes its vertical place through i.
        if (line.empty()) continue;
        const int full = layout.lineWidths[i] + 2 * o;
        int x = 0;
        if (style.hAlign == TextHAlignment::CENTER) x = (boxW - full) / 2;
        if (style.hAlign == TextHAlignment::RIGHT) x = boxW - full;
        const int y = textY + int(i) * layout.lineSkip;
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(fill, line.c_str(), white)) {
            // Outlined glyphs extend o pixels further on each side, so the fill is shifted by o to
            // sit centred in them. Subtracting minX and minY converts box coordinates to mask
            // coordinates.
            blitAlpha(s, fillMask, w, h, x + o - minX, y + o - minY);
            SDL_FreeSurface(s);
        }
        if (outline) {
            if (SDL_Surface* s = TTF_RenderUTF8_Blended(outline, line.c_str(), white)) {
                blitAlpha(s, outlineMask, w, h, x - minX, y - minY);
                SDL_FreeSurface(s);
            }
        }
    }

    // Fill over outline, premultiplied, as floats 0..1.
    const size_t n = size_t(w) * h;
    std::vector<float> r(n), g(n), b(n), a(n);
    const Color4F tc(style.textColor), oc(style.outlineColor);
    for (size_t i = 0; i < n; ++i) {
        const float af = fillMask[i] / 255.f * tc.a;
        const float ao = o > 0 ? outlineMask[i] / 255.f * oc.a : 0.f;
        // The outline shows only through what the fill leaves open: fill 0.5 over an opaque
        // outline gives 0.5 + 0.5 = 1 alpha.
        const float under = ao * (1 - af);
        r[i] = tc.r * af + oc.r * under;
        g[i] = tc.g * af + oc.g * under;
        b[i] = tc.b * af + oc.b * under;
        a[i] = af + under;
    }
    if (style.shadow) {
        // The text's own shape, shifted and softened, under the text.
        std::vector<float> s(n, 0.f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Each pixel fetches its source from the unshifted text alpha; sources outside the
                // image leave it at 0.
                const int fx = x - sdx, fy = y - sdy;
                if (fx >= 0 && fx < w && fy >= 0 && fy < h) s[size_t(y) * w + x] = a[size_t(fy) * w + fx];
            }
        boxBlur(s, w, h, blur, true);
        boxBlur(s, w, h, blur, false);
        const Color4F sc(style.shadowColor);
        for (size_t i = 0; i < n; ++i) {
            const float as = s[i] * sc.a * (1 - a[i]);
            r[i] += sc.r * as;
            g[i] += sc.g * as;
            b[i] += sc.b * as;
            a[i] += as;
        }
    }

    out.width = w;
    out.height = h;
    out.rgba.resize(n * 4);
    // Clamping guards the conversion against float sums slightly outside 0..1.
    const auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    for (size_t i = 0; i < n; ++i) {
        out.rgba[i * 4] = byte(r[i]);
        out.rgba[i * 4 + 1] = byte(g[i]);
        out.rgba[i * 4 + 2] = byte(b[i]);
        out.rgba[i * 4 + 3] = byte(a[i]);
    }
    // The y value is the number of image rows below the box, so the origin is the box's
    // bottom-left corner measured upwards from the image's. With maxY 45 and boxH 40 it is 5.
    out.boxOrigin = {float(-minX), float(maxY - boxH)};
    return true;
}

void TextRasterizer::purgeFonts() {
    // Failed files are forgotten too, so the next layout() or render() tries them again.
    cache().close();
}

}  // namespace engine
