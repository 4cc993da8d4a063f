"""The layout tables of assets/layout.json, the one place where a game's colouring picture and targets and its
sticker places are written: the generator reads them here to draw and check the pictures, and the build runs
this file to write them as a C++ header that the games compile in.

    python3 layout.py --header OUT.h     (the build does this at configure time)
"""

import json
import os
import sys

LAYOUT_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "layout.json")

_tables = None


def tables():
    global _tables
    if _tables is None:
        with open(LAYOUT_FILE, encoding="utf-8") as f:
            _tables = json.load(f)
    return _tables


def colouring_games():
    return list(tables()["colouring"])


def sketch_layout(game):
    """((width, height), (centre x, centre y from the top)) of a game's colouring picture."""
    p = tables()["colouring"][game]["picture"]
    return tuple(p["size"]), tuple(p["centre"])


def paper_room():
    """(left, top, right, bottom) of where a colouring drawing may lie: inside the paper's outline, with the
    margin."""
    p = tables()["paper"]
    inset = p["border"] / 2 + p["margin"]
    x0, y0, x1, y1 = p["box"]
    return x0 + inset, y0 + inset, x1 - inset, y1 - inset


def drawing_fit(game):
    """How a game's drawing, written for its whole picture, is placed so that it stays on the paper:
    (scale, (x, y from the top)) - drawn at that scale about the picture's centre, then moved so that centre
    lands on the point. The room is where the picture and the paper overlap; a drawing that fits is left
    as it is."""
    (pw, ph), (cx, cy) = sketch_layout(game)
    rx0, ry0, rx1, ry1 = paper_room()
    x0, y0 = max(cx - pw / 2, rx0), max(cy - ph / 2, ry0)
    x1, y1 = min(cx + pw / 2, rx1), min(cy + ph / 2, ry1)
    scale = min(1.0, (x1 - x0) / pw, (y1 - y0) / ph)
    if scale == 1.0:
        return 1.0, (cx, cy)
    return scale, ((x0 + x1) / 2, (y0 + y1) / 2)


def _drawn_targets(game):
    entry = tables()["colouring"][game]
    if "grid" in entry:
        g = entry["grid"]
        return [(g["left"] + g["step"] * j, g["top"] + g["step"] * i)
                for i, row in enumerate(g["rows"]) for j, cell in enumerate(row) if cell == "1"]
    return [tuple(p) for p in entry["targets"]]


def colouring_targets(game):
    """A game's colouring targets as (x, y from the top) on the screen, where its drawing puts them (see
    drawing_fit), in the order the game hands them to its layer: a grid's cells row by row from the top,
    left to right, or the listed points."""
    (_, _), (cx, cy) = sketch_layout(game)
    scale, (fx, fy) = drawing_fit(game)
    return [(round(fx + scale * (x - cx), 1), round(fy + scale * (y - cy), 1)) for x, y in _drawn_targets(game)]


def sticker_games():
    return list(tables()["stickers"])


def stickers(game):
    """(bar colour RGBA, icon points, mark points) of a game's sticker activity, points from the top."""
    s = tables()["stickers"][game]
    return tuple(s["bar"]), [tuple(p) for p in s["icons"]], [tuple(p) for p in s["marks"]]


def _ident(game):
    return game.replace("_", "")


def header():
    out = ["// Made by assets/gen/layout.py from assets/layout.json at configure time: edit that file, not this.",
           "#pragma once", "", "#include <span>", "#include <string_view>", "", "namespace layout {", "",
           "/// A point as the table gives it: x, and the distance from the top edge of the design area.",
           "struct Point {", "    float x, fromTop;", "};", "",
           "struct Colouring {", "    std::string_view game;  // \"03_03\" ...",
           "    float width, height;    // the picture's size", "    Point centre;",
           "    std::span<const Point> targets;", "};", "",
           "struct Stickers {", "    std::string_view game;", "    unsigned char bar[4];  // RGBA",
           "    std::span<const Point> icons, marks;", "};", ""]

    def points(name, pts):
        out.append("inline constexpr Point %s[] = {" % name)
        for i in range(0, len(pts), 8):
            out.append("    " + " ".join("{%g, %g}," % p for p in pts[i:i + 8]))
        out.append("};")

    for g in colouring_games():
        points("kTargets%s" % _ident(g), colouring_targets(g))
    for g in sticker_games():
        _, icons, marks = stickers(g)
        points("kIcons%s" % _ident(g), icons)
        points("kMarks%s" % _ident(g), marks)
    out.append("")
    out.append("inline constexpr Colouring kColouring[] = {")
    for g in colouring_games():
        (w, h), (cx, cy) = sketch_layout(g)
        out.append("    {\"%s\", %g, %g, {%g, %g}, kTargets%s}," % (g, w, h, cx, cy, _ident(g)))
    out.append("};")
    out.append("inline constexpr Stickers kStickers[] = {")
    for g in sticker_games():
        bar, _, _ = stickers(g)
        out.append("    {\"%s\", {%d, %d, %d, %d}, kIcons%s, kMarks%s}," % ((g,) + bar + (_ident(g), _ident(g))))
    out.append("};")
    out += ["", "/// The colouring table of a game; the build fails when the game has none.",
            "consteval const Colouring& colouring(std::string_view game) {",
            "    for (const Colouring& c : kColouring)", "        if (c.game == game) return c;",
            "    throw \"no colouring table for this game in assets/layout.json\";", "}",
            "/// The sticker table of a game; the build fails when the game has none.",
            "consteval const Stickers& stickers(std::string_view game) {",
            "    for (const Stickers& s : kStickers)", "        if (s.game == game) return s;",
            "    throw \"no sticker table for this game in assets/layout.json\";", "}", "",
            "}  // namespace layout", ""]
    return "\n".join(out)


def main(argv):
    if len(argv) != 3 or argv[1] != "--header":
        sys.stderr.write("usage: layout.py --header OUT.h\n")
        return 2
    text = header()
    old = None
    if os.path.exists(argv[2]):
        with open(argv[2], encoding="utf-8") as f:
            old = f.read()
    if old != text:  # an unchanged table rebuilds nothing
        os.makedirs(os.path.dirname(os.path.abspath(argv[2])), exist_ok=True)
        with open(argv[2], "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
