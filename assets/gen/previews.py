"""Mock screens built from the generated files, to see that the layouts fit.

Frames are read back from the written sheets (plist + png, untrimmed and
unrotated as a loader would), so the previews also show that the sheets hold
what they should. Each preview puts things where the games put them.
"""
import json
import math
import os
import re

from PIL import Image, ImageDraw

import layout
import spine
from draw import font

H = 614


class Tree:
    def __init__(self, root):
        self.root = root
        self.frames = {}

    def image(self, path):
        return Image.open(os.path.join(self.root, path)).convert("RGBA")

    def load_sheet(self, plist):
        text = open(os.path.join(self.root, plist), encoding="utf-8").read()
        tex = re.search(r"<key>textureFileName</key>\s*<string>([^<]+)</string>", text).group(1)
        page = self.image(os.path.join(os.path.dirname(plist), tex))
        body = text.split("<key>metadata</key>")[0]
        for m in re.finditer(r"<key>([^<]+\.png)</key>\s*<dict>(.*?)</dict>", body, re.S):
            name, d = m.group(1), m.group(2)

            def get(key):
                mm = re.search(r"<key>%s</key>\s*<(string|true|false)/?>([^<]*)" % key, d)
                return None if mm is None else (mm.group(1) if mm.group(1) != "string" else mm.group(2))
            nums = lambda s: [float(v) for v in re.findall(r"-?[\d.]+", s)]
            if get("textureRect") is not None:
                x, y, _, _ = nums(get("textureRect"))
                w, h = nums(get("spriteSize"))
                W, Hh = nums(get("spriteSourceSize"))
                ox, oy = nums(get("spriteOffset"))
                rot = get("textureRotated") == "true"
            else:
                x, y, w, h = nums(get("frame"))
                W, Hh = nums(get("sourceSize"))
                ox, oy = nums(get("offset"))
                rot = get("rotated") == "true"
            x, y, w, h, W, Hh = (int(round(v)) for v in (x, y, w, h, W, Hh))
            box = page.crop((x, y, x + (h if rot else w), y + (w if rot else h)))
            if rot:   # stored turned clockwise: turn it back
                box = box.transpose(Image.ROTATE_90)
            full = Image.new("RGBA", (W, Hh), (0, 0, 0, 0))
            left = (W - w) / 2 + ox
            top = Hh - ((Hh - h) / 2 + oy) - h
            full.alpha_composite(box, (int(round(left)), int(round(top))))
            self.frames[name] = full

    def frame(self, name):
        return self.frames[name]


def put(screen, im, x, y_up, ax=0.5, ay=0.5, scale=1.0, rot=0.0):
    """Places an image like a sprite: position in y-up design points, anchor, scale, rotation (clockwise)."""
    if scale != 1.0:
        im = im.resize((max(1, int(im.width * scale)), max(1, int(im.height * scale))), Image.LANCZOS)
    if rot:
        im = im.rotate(-rot, expand=True, resample=Image.BICUBIC)
    px = int(x - im.width * ax)
    py = int((H - y_up) - im.height * (1 - ay))
    screen.alpha_composite(im, (max(px, 0), max(py, 0)), (max(-px, 0), max(-py, 0)))


def circles(screen, cs, col=(255, 0, 0, 255)):
    d = ImageDraw.Draw(screen)
    for x, y, r in cs:
        d.ellipse([x - r, H - y - r, x + r, H - y + r], outline=col, width=3)


def label(screen, text):
    d = ImageDraw.Draw(screen)
    d.rectangle([0, 0, 1024, 28], fill=(0, 0, 0, 160))
    d.text((8, 4), text, fill=(255, 255, 255), font=font(18))


def bar(screen, col):
    screen.alpha_composite(Image.new("RGBA", (1024, 120), tuple(col)), (0, H - 120))


def _read_atlas(tree, atlas_path):
    """The page and the regions of a one-page .atlas: name → {key: text}."""
    regions, page, cur = {}, None, None
    for ln in open(os.path.join(tree.root, atlas_path), encoding="utf-8").read().splitlines():
        if not ln.strip():
            continue
        if ":" not in ln:
            if page is None:
                page = tree.image(os.path.join(os.path.dirname(atlas_path), ln.strip()))
            else:
                cur = regions.setdefault(ln.strip(), {})
            continue
        if cur is None:
            continue
        k, v = ln.strip().split(":", 1)
        cur[k] = v.strip()
    return page, regions


def _region_image(page, r):
    """A region's picture at its original size, transparent where the packer stripped it."""
    x, y = (int(v) for v in r["xy"].split(","))
    w, h = (int(v) for v in r["size"].split(","))
    W, Hh = (int(v) for v in r["orig"].split(","))
    offx, offy = (int(v) for v in r["offset"].split(","))
    if r["rotate"] == "true":
        im = page.crop((x, y, x + h, y + w)).transpose(Image.ROTATE_270)
    else:
        im = page.crop((x, y, x + w, y + h))
    full = Image.new("RGBA", (W, Hh), (0, 0, 0, 0))
    full.alpha_composite(im, (offx, Hh - offy - h))
    return full


def _draw_triangles(out, tex, pts, uvs, triangles):
    """Draws the triangles of an attachment: each maps its part of tex (uvs, fractions of tex) onto its
    points on out. They go onto one layer first, so shared edges are not blended twice."""
    layer = Image.new("RGBA", out.size, (0, 0, 0, 0))
    tw, th = tex.size
    for tri in triangles:
        dst = [pts[i] for i in tri]
        src = [(uvs[i][0] * tw, uvs[i][1] * th) for i in tri]
        x0, y0 = int(math.floor(min(p[0] for p in dst))), int(math.floor(min(p[1] for p in dst)))
        x1, y1 = int(math.ceil(max(p[0] for p in dst))) + 1, int(math.ceil(max(p[1] for p in dst))) + 1
        (ax, ay), (bx, by), (cx, cy) = ((p[0] - x0, p[1] - y0) for p in dst)
        det = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay)
        if abs(det) < 1e-9 or x1 <= x0 or y1 <= y0:
            continue
        # The affine map from the box's pixels back into the texture.
        (su, sv), (tu, tv), (wu, wv) = src
        m = []
        for a, b, c in ((su, tu, wu), (sv, tv, wv)):
            kx = ((b - a) * (cy - ay) - (c - a) * (by - ay)) / det
            ky = ((c - a) * (bx - ax) - (b - a) * (cx - ax)) / det
            m += [kx, ky, a - kx * ax - ky * ay]
        piece = tex.transform((x1 - x0, y1 - y0), Image.AFFINE, m, resample=Image.BICUBIC)
        mask = Image.new("L", piece.size, 0)
        ImageDraw.Draw(mask).polygon([(ax, ay), (bx, by), (cx, cy)], fill=255)
        layer.paste(piece, (x0, y0), mask)
    out.alpha_composite(layer)


def skeleton_preview(tree, json_path):
    """The setup pose of a skeleton, drawn from its JSON, atlas and page: region and mesh attachments, the
    meshes weighted or not. Constraints are not solved: our rigs' setup poses already are what their IK
    makes of them (spine.check makes sure)."""
    sk = json.load(open(os.path.join(tree.root, json_path), encoding="utf-8"))
    page, regions = _read_atlas(tree, json_path[:-5] + ".atlas")
    world = spine.world_transforms(sk["bones"])
    parts = [(spine.attachment_geometry(a, s["bone"], sk["bones"], world), a.get("path", name))
             for s, name, a in spine.setup_attachments(sk)]
    # A canvas just around the drawing, wherever the origin lies.
    xs = [x for (pts, _, _), _ in parts for x, _ in pts]
    ys = [y for (pts, _, _), _ in parts for _, y in pts]
    ox, oy = 2 - math.floor(min(xs)), 2 + math.ceil(max(ys))
    out = Image.new("RGBA", (ox + math.ceil(max(xs)) + 2, oy - math.floor(min(ys)) + 2), (0, 0, 0, 0))
    for (pts, uvs, triangles), region in parts:
        tex = _region_image(page, regions[region])
        _draw_triangles(out, tex, [(ox + x, oy - y) for x, y in pts], uvs, triangles)
    return out, (ox, oy)


def put_skeleton(screen, tree, json_path, x, y_up, scale=1.0):
    im, (gx, gy) = skeleton_preview(tree, json_path)
    # The image's skeleton origin goes to (x, y_up).
    put(screen, im, x, y_up, ax=gx / im.width, ay=1 - gy / im.height, scale=scale)


def build(root, manifest):
    t = Tree(root)
    for e in manifest["entries"]:
        if e["kind"] == "sheet":
            t.load_sheet(e["path"])
    shots = []

    def screen(bg=None):
        s = Image.new("RGBA", (1024, 614), (60, 60, 60, 255))
        if bg:
            s.alpha_composite(t.image(bg).crop((0, 0, 1024, 614)))
        return s

    # Main menu (scrolled to the left and to the right end).
    for scroll in (0, 1024 - 1920):
        s = Image.new("RGBA", (1920, 614), (0, 0, 0, 255))
        s.alpha_composite(t.image("tamiro_3_back.jpg"))
        icons = [("tamiro_3_b_1.png", 472, 248), ("tamiro_3_b_2.png", 748, 248), ("tamiro_3_b_3.png", 1020, 248),
                 ("tamiro_3_b_5.png", 1297, 248), ("tamiro_3_b_7.png", 591, 425), ("tamiro_3_b_9.png", 863, 425),
                 ("tamiro_3_b_11.png", 1139, 425)]
        t.load_sheet("data_item.plist")
        for n, x, y in icons:
            put(s, t.frame(n), x, H - y)
        put_skeleton(s, t, "tamiro_3_a.json", 144, H - 395)
        put_skeleton(s, t, "tamiro_3_d.json", 1645, H - 399)
        v = s.crop((-scroll, 0, -scroll + 1024, 614))
        put(v, t.image("tamiro_title.png"), 602, H - 39)
        put(v, t.image("image/main/button_ad.png"), 145, H - 69)
        put(v, t.image("image/main/button_setup.png"), 967, H - 9, ay=1.0)
        label(v, "MainScene, scrolled to x = %d" % scroll)
        shots.append(v)

    # Sticker activities: marks at their places, icons in the bar, one sticker placed.
    # Places and bar colours come from the layout table the games read; the frame names are the previews' own.
    sticker_frames = {
        "03_03": (["sticker_a_%d.png", "sticker_f_%d.png", "sticker_b_%d.png"], [1, 2, 3, 4, 5, 6]),
        "03_04": (["sticker_d_%d.png", "sticker_b_%d.png", "sticker_c_%d.png"], [1, 2, 3, 4, 5, 6]),
        "03_07": (["sticker_%s_3.png", "sticker_%s_2.png", "sticker_%s_1.png"], list("cbda")),
        "03_11": (["sticker_%s_3.png", "sticker_%s_2.png", "sticker_%s_1.png"], list("badc")),
        "03_20": (["sticker_%s_3.png", "sticker_%s_2.png", "sticker_%s_1.png"], list("dcab")),
    }
    sticker_games = []
    for g in layout.sticker_games():
        col, icons, marks = layout.stickers(g)
        pats, keys = sticker_frames[g]
        sticker_games.append((g, col, [i + m for i, m in zip(icons, marks)], pats, keys))
    for g, col, pts, pats, keys in sticker_games:
        d = "game_Tamiro%s/" % g
        t.frames = {}
        t.load_sheet(d + "data_item.plist")
        s = screen(d + "sticker_bg.jpg")
        if g == "03_03":
            put_skeleton(s, t, d + "sticker_d.json", 118, H - 343)
            put_skeleton(s, t, d + "sticker_e.json", 893, H - 365)
        if g == "03_04":
            put(s, t.frame("sticker_a_1.png"), 885, H - 303)
        bar(s, col)
        for i, ((ix, iy, mx, my), k) in enumerate(zip(pts, keys)):
            put(s, t.frame(pats[2] % k), mx, H - my)
            if i == 0:
                put(s, t.frame(pats[1] % k), mx, H - my)
            else:
                put(s, t.frame(pats[0] % k), ix, H - iy)
        label(s, "%s stickers: marks, icons in the bar, the first sticker placed" % g)
        shots.append(s)

    # Hidden objects with their hit circles.
    hidden = [
        ("03_05", "bg_2.jpg", (71, 122, 243, 255), "hidden_2_a_%d.png",
         [(613, 164, 50), (131, 239, 70), (87, 483, 50), (472, 270, 50), (772, 455, 50)]),
        ("03_07", "hidden_bg.jpg", (255, 241, 59, 255), "hidden_a_%d.png",
         [(405, 182, 50), (967, 355, 100), (117, 352, 70), (745, 330, 50), (189, 544, 50), (631, 512, 50)]),
        ("03_11", "hidden_bg.jpg", (255, 98, 134, 255), "hidden_a_%d.png",
         [(218, H - 280, 50), (610, H - 341, 50), (88, H - 154, 50), (931, H - 174, 70), (368, H - 307, 50),
          (52, H - 392, 50)]),
    ]
    for g, bgname, col, pat, cs in hidden:
        d = "game_Tamiro%s/" % g
        t.frames = {}
        t.load_sheet(d + "data_item.plist")
        s = screen(d + bgname)
        bar(s, col)
        objs = [t.frame(pat % (i + 1)) for i in range(len(cs))]
        gap = (1024 - sum(o.width for o in objs)) / (len(objs) + 1)
        x = gap
        for o in objs:
            put(s, o, x, 60, ax=0.0)
            x += o.width + gap
        circles(s, cs)
        label(s, "%s hidden objects: hit circles in red, pictures in the bar" % g)
        shots.append(s)

    # Spot the difference.
    t.frames = {}
    t.load_sheet("item_etc.plist")
    d = "game_Tamiro03_11/"
    s = screen()
    s.alpha_composite(t.image(d + "wrong_bg_1.jpg"), (0, 0))
    s.alpha_composite(t.image(d + "wrong_bg_2.jpg"), (512, 0))
    put(s, t.frame("wrong_a.png"), 0, 0, ax=0, ay=0)
    put(s, t.frame("wrong_b_1.png"), 636, H - 571)
    put(s, t.frame("wrong_b_2.png"), 636, H - 571)
    fill = t.frame("wrong_b_2.png")
    put(s, t.frame("wrong_b_3.png"), 636 - fill.width / 2, H - 571 - fill.height / 2 + 45)
    put(s, t.frame("wrong_b_7.png"), 937, H - 557)
    cs = [(127, 562, 50), (276, 476, 70), (419, 421, 70), (210, 322, 50), (247, 211, 50), (54, 274, 50)]
    circles(s, cs)
    circles(s, [(x + 512, y, r) for x, y, r in cs], (0, 160, 255, 255))
    ImageDraw.Draw(s).text((224, H - 58), "6", fill=(232, 63, 130), font=font(80), anchor="mm",
                           stroke_width=5, stroke_fill=(255, 255, 255))
    label(s, "03_11 spot the difference: circles on both pictures, timer, bomb, runner, counter")
    shots.append(s)

    # Jigsaw: pieces cut from the picture at their homes, the tray on the left.
    for g, pic in (("03_04", "puzzle_b_1.jpg"), ("03_07", "puzzle_a.jpg"), ("03_11", "puzzle_a.jpg")):
        d = "game_Tamiro%s/" % g
        s = screen(d + "puzzle_bg.jpg")
        picture = t.image(d + pic)
        pw, ph = picture.size
        px0, py0 = 652 - pw / 2, 307 - ph / 2     # y-up lower left
        put(s, t.frame("scroll.png"), 200, H - 307)
        faded = picture.copy()
        faded.putalpha(90)
        put(s, faded, 652, H - 307)
        put(s, t.frame("linebg.png"), 652, H - 307)
        homes = [(128, ph - 104), (273, ph - 128.5), (418, ph - 104), (104, ph - 273), (273, ph - 273),
                 (442.5, ph - 273), (128, ph - 442), (273, ph - 418), (418, ph - 442)]
        for n, (hx, hy) in enumerate(homes, 1):
            face = t.frame("piece%d.png" % n)
            mask = t.frame("piece%d-2.png" % n)
            w, h = face.size
            # The picture under the piece, clipped by the mask: what the board piece shows.
            left = hx - w / 2
            top = ph - (hy + h / 2)
            cut = picture.crop((int(round(left)), int(round(top)), int(round(left)) + w, int(round(top)) + h))
            cut.putalpha(mask.getchannel("A"))
            cut.alpha_composite(face)
            if n in (1, 5, 9, 3, 7):
                put(s, cut, px0 + hx, py0 + hy)
            else:
                put(s, cut, 200 + (n % 2) * 30 - 15, H - 120 - 130 * ((n // 2) - 1), scale=0.45,
                    rot=20 if n % 3 else -20)
        label(s, "%s jigsaw: five pieces at their homes, others in the tray" % g)
        shots.append(s)

    # Colouring: half the cover wiped away.
    layouts = {"03_03": ("color_bg.jpg", "color_a_1.png", "color_a_2.png", (512, H - 368)),
               "03_05": ("bg_3.jpg", "sketch_3_a_1.png", "sketch_3_a_2.png", (523, H - 310)),
               "03_07": ("sketch_bg.jpg", "sketch_a_1.png", "sketch_a_2.png", (523, H - 310)),
               "03_11": ("sketch_bg.jpg", "sketch_a_1.png", "sketch_a_2.png", (523, H - 310)),
               "03_20": ("sketch_bg.jpg", "sketch_a_1.png", "sketch_a_2.png", (523, H - 310))}
    for g, (bgname, cover, pic, (x, y)) in layouts.items():
        d = "game_Tamiro%s/" % g
        t.frames = {}
        t.load_sheet(d + "data_item.plist")
        s = screen(d + bgname)
        put(s, t.frame(pic), x, y)
        c = t.frame(cover).copy()
        c.paste((0, 0, 0, 0), (0, 0, c.width // 2, c.height))
        put(s, c, x, y)
        label(s, "%s colouring: left half wiped, right half still covered" % g)
        shots.append(s)

    # Hide and seek: the friend hidden (left) and peeking (right) at every place.
    d = "game_Tamiro03_05/"
    t.frames = {}
    t.load_sheet(d + "data_item.plist")
    places = [((211, H - 499), (211, H - 412), 0), ((433, H - 275), (357, H - 168), -35),
              ((592, H - 325), (658, H - 269), 47), ((864, H - 470), (896, H - 439), 47)]
    for which in (0, 1):
        s = screen(d + "bg_1.jpg")
        for hidden_pt, peek_pt, rot in places:
            p = peek_pt if which else hidden_pt
            put(s, t.frame("hiding_1_a_1.png"), p[0], p[1], rot=rot)
        put(s, t.frame("hiding_1_b_1.png"), 462, H - 328)
        put_skeleton(s, t, d + "hiding_c.json", 465, H - 480)
        label(s, "03_05 hide and seek: Tumbo %s at the four places" % ("peeking" if which else "hidden"))
        shots.append(s)

    # The flying game.
    d = "game_Tamiro03_06/"
    t.frames = {}
    t.load_sheet(d + "data_item.plist")
    s = screen()
    s.alpha_composite(t.image(d + "apple_bg.jpg").crop((1024, 0, 2048, 614)), (0, 0))
    s.alpha_composite(t.image(d + "apple_bg.jpg").crop((0, 0, 1024, 614)).crop((0, 0, 24, 614)), (1000, 0))
    ground = t.image(d + "apple_a_1.png")
    put(s, ground.crop((1024, 0, 2048, 174)), 0, 0, ax=0, ay=0)
    put(s, t.frame("apple_a_3.png"), 300, 330)
    for i, x in enumerate((120, 520, 900)):
        put(s, t.frame("apple_a_2.png"), x, 490 - 30 * i * 3, scale=0.6 + 0.2 * i)
    put(s, t.frame("apple_c_1.png"), 520, 400)
    put(s, t.frame("apple_c_4.png"), 680, 200)
    put(s, t.frame("apple_c_3.png"), 860, 400)
    put(s, t.frame("apple_b_1.png"), 202, H - 321)
    put(s, t.frame("apple_b_7.png"), 202 - 150 + 150, H - 321 - 90 + 80)
    put(s, t.frame("apple_d_1.png"), 258, H - 82)
    put(s, t.frame("apple_d_2.png").crop((0, 0, 120, 32)), 258 - 150, H - 82, ax=0)
    put(s, t.frame("apple_d_3.png"), 80, H - 82)
    put(s, t.frame("apple_b_4.png"), 620, H - 200, scale=0.7)
    put(s, t.frame("apple_b_9.png"), 680, 200)
    label(s, "03_06 flying game: the seam of the sky (x 1000) and the items, gauge and plane")
    shots.append(s)

    # Squeeze: Wubo on its cushion with a bubble.
    d = "game_Tamiro03_20/"
    t.frames = {}
    t.load_sheet(d + "data_item.plist")
    s = screen(d + "wubo_bg.jpg")
    put(s, t.frame("wubo_a_1.png"), 512, 307)
    put_skeleton(s, t, d + "wubo_b.json", 512, H - 278)
    put(s, t.frame("wubo_e_1.png"), 512, (H - 278) - 0.91 * 230, ax=1.0)
    label(s, "03_20 squeeze: Wubo at (512, H - 278) on the cushion, the bubble below")
    shots.append(s)

    # Pause menu.
    t.frames = {}
    t.load_sheet("img_game.plist")
    t.load_sheet("data_game.plist")
    s = screen("game_Tamiro03_04/sticker_bg.jpg")
    s.alpha_composite(Image.new("RGBA", (1024, 614), (0, 0, 0, 150)))
    box = t.frame("edit_box.png").copy()
    b = box.height
    for name, x, y, sc in (("home.png", 59.5, b / 2, 1), ("edit_1.png", 150.5, b / 2 - 11.5, 1.3),
                           ("cancel.png", 243.5, b / 2, 1)):
        im = t.frame(name)
        im = im.resize((int(im.width * sc), int(im.height * sc)))
        box.alpha_composite(im, (int(x - im.width / 2), int(b - y - im.height / 2)))
    put(s, box, 512, 307)
    put(s, t.frame("option.png"), 1024 - 40, 614 - 40)
    put(s, t.frame("icon_start_4.png"), 512, 120, scale=1.2)
    label(s, "pause menu: home, sound, resume in the box; option button top right; countdown 'go'")
    shots.append(s)
    return shots


def pages(shots, out, start_index):
    names = []
    per = 4
    for p in range(0, len(shots), per):
        page = Image.new("RGB", (2048, 1228), (30, 30, 30))
        for i, s in enumerate(shots[p:p + per]):
            page.paste(s.convert("RGB"), ((i % 2) * 1024, (i // 2) * 614))
        n = start_index + p // per
        name = "contact_sheet_%d.png" % n
        page.save(os.path.join(out, name))
        names.append(name)
    return names
