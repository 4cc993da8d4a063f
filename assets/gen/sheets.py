"""Packing pictures into one texture: plist sprite sheets and Spine atlas pages.

Frames are trimmed to their opaque pixels; tall frames are laid on their side
(plist: turned 90° clockwise, atlas: counter-clockwise), so the loaders' trim
and rotation paths are exercised by real data.
"""
from PIL import Image

PAD = 2


def _fmt(v):
    """Number text without a needless '.0'."""
    if abs(v - round(v)) < 1e-6:
        return str(int(round(v)))
    return ("%.1f" % v).rstrip("0").rstrip(".")


def trim(im):
    bb = im.getchannel("A").getbbox()
    if bb is None:
        bb = (0, 0, 1, 1)
    return im.crop(bb), bb


def pack(items, rotate_tall=True):
    """items: list of (name, trimmed image). Returns (page size, {name: (x, y, rotated)})."""
    boxes = []
    for name, im in items:
        w, h = im.size
        rot = rotate_tall and h > w * 1.15 and h > 24
        bw, bh = (h, w) if rot else (w, h)
        boxes.append((name, bw, bh, rot))
    area = sum((b[1] + PAD) * (b[2] + PAD) for b in boxes)
    widest = max(b[1] for b in boxes) + 2 * PAD
    width = 64
    while width < widest or width * width < area * 1.15:
        width *= 2
    # Shelf packing, tallest first.
    order = sorted(boxes, key=lambda b: (-b[2], -b[1], b[0]))
    placed = {}
    x = y = PAD
    shelf_h = 0
    for name, bw, bh, rot in order:
        if x + bw + PAD > width:
            x = PAD
            y += shelf_h + PAD
            shelf_h = 0
        placed[name] = (x, y, rot)
        x += bw + PAD
        shelf_h = max(shelf_h, bh)
    height = y + shelf_h + PAD
    height += height % 2
    return (width, height), placed


def build_page(items, placed, size, ccw):
    page = Image.new("RGBA", size, (0, 0, 0, 0))
    for name, im in items:
        x, y, rot = placed[name]
        if rot:
            im = im.transpose(Image.ROTATE_90 if ccw else Image.ROTATE_270)
        page.alpha_composite(im, (x, y))
    return page


def write_plist(path, png_name, frames, fmt):
    """frames: {name: original RGBA image}. Writes the plist and returns the packed page image."""
    trimmed = {}
    for name, im in frames.items():
        t, bb = trim(im)
        trimmed[name] = (t, bb, im.size)
    items = [(n, trimmed[n][0]) for n in frames]
    size, placed = pack(items)
    page = build_page(items, placed, size, ccw=False)
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
           '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0">', "    <dict>", "        <key>frames</key>", "        <dict>"]
    for name in sorted(frames):
        t, bb, (W, H) = trimmed[name]
        x, y, rot = placed[name]
        w, h = t.size
        cx, cy = bb[0], bb[1]
        ox = cx + w / 2 - W / 2
        oy = H / 2 - (cy + h / 2)
        rect = "{{%d,%d},{%d,%d}}" % (x, y, w, h)
        off = "{%s,%s}" % (_fmt(ox), _fmt(oy))
        src = "{%d,%d}" % (W, H)
        color = "{{%d,%d},{%d,%d}}" % (cx, cy, w, h)
        rotated = "<true/>" if rot else "<false/>"
        out.append("            <key>%s</key>" % name)
        out.append("            <dict>")
        if fmt == 2:
            out += ["                <key>frame</key>", "                <string>%s</string>" % rect,
                    "                <key>offset</key>", "                <string>%s</string>" % off,
                    "                <key>rotated</key>", "                %s" % rotated,
                    "                <key>sourceColorRect</key>", "                <string>%s</string>" % color,
                    "                <key>sourceSize</key>", "                <string>%s</string>" % src]
        else:
            out += ["                <key>aliases</key>", "                <array/>",
                    "                <key>spriteOffset</key>", "                <string>%s</string>" % off,
                    "                <key>spriteSize</key>", "                <string>{%d,%d}</string>" % (w, h),
                    "                <key>spriteSourceSize</key>", "                <string>%s</string>" % src,
                    "                <key>textureRect</key>", "                <string>%s</string>" % rect,
                    "                <key>textureRotated</key>", "                %s" % rotated]
        out.append("            </dict>")
    out += ["        </dict>", "        <key>metadata</key>", "        <dict>",
            "            <key>format</key>", "            <integer>%d</integer>" % fmt,
            "            <key>pixelFormat</key>", "            <string>RGBA8888</string>",
            "            <key>premultiplyAlpha</key>", "            <false/>",
            "            <key>realTextureFileName</key>", "            <string>%s</string>" % png_name,
            "            <key>size</key>", "            <string>{%d,%d}</string>" % size,
            "            <key>textureFileName</key>", "            <string>%s</string>" % png_name,
            "        </dict>", "    </dict>", "</plist>", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    return page


def write_atlas(path, png_name, regions, whole=()):
    """regions: {name: original RGBA image}. Writes a 3.x .atlas and returns the page image.

    The regions named in whole keep their transparent border, as the editor packs the images of meshes.
    """
    trimmed = {}
    for name, im in regions.items():
        t, bb = (im, (0, 0) + im.size) if name in whole else trim(im)
        trimmed[name] = (t, bb, im.size)
    items = [(n, trimmed[n][0]) for n in regions]
    size, placed = pack(items)
    page = build_page(items, placed, size, ccw=True)
    lines = ["", png_name, "size: %d,%d" % size, "format: RGBA8888", "filter: Linear,Linear", "repeat: none"]
    for name in sorted(regions):
        t, bb, (W, H) = trimmed[name]
        x, y, rot = placed[name]
        w, h = t.size
        off_x = bb[0]
        off_y = H - bb[3]   # stripped at the bottom, y up
        lines += [name, "  rotate: %s" % ("true" if rot else "false"), "  xy: %d, %d" % (x, y),
                  "  size: %d, %d" % (w, h), "  orig: %d, %d" % (W, H), "  offset: %d, %d" % (off_x, off_y),
                  "  index: -1"]
    lines.append("")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    return page
