#pragma once
// Shared pages for the pictures of labels: a screen's texts sit side by side
// on one texture, so labels among other pictures draw in one call (the
// renderer joins them past what they do not overlap) instead of one each.
//
// Each text is kept on its page with a border of its own edge pixels, so
// sampling it near its edges gives what a texture of its own would. A page
// keeps no copy of its pixels on the CPU: a new text is rendered and uploaded
// into its place, and the whole page is rendered again from the texts on it
// whenever all its pixels are wanted (a new GL context). A text too big for a
// page, or one that finds no room, is left to a texture of its own.

#include <cstdint>

#include "engine/assets/Texture2D.h"
#include "engine/base/RefPtr.h"
#include "engine/render/TextRasterizer.h"

namespace engine {

class LabelAtlas {
public:
    /// Page side in pixels.
    static constexpr int kSide = 512;
    /// The biggest text a page takes (its border included).
    static constexpr int kMaxWidth = kSide, kMaxHeight = kSide / 4;

    /// Where a text lies: its page and its pixels there (without the border).
    struct Slot {
        RefPtr<Texture2D> page;
        int x = 0, y = 0, width = 0, height = 0;
        uint32_t id = 0;
        explicit operator bool() const { return bool(page); }
    };

    /// Puts image (rendered from layout in style, which render it again) on a page; an empty slot when it
    /// does not go on one.
    static Slot place(const TextLayout& layout, const TextStyle& style, const TextImage& image);
    /// Gives the slot's place back; the slot is empty after.
    static void release(Slot& slot);

    /// Whether texts go on shared pages (on by default); off, every label has a texture of its own.
    static void setEnabled(bool on);
    static bool isEnabled();
    /// Pages holding at least one text.
    static int getPageCount();
};

}  // namespace engine
