"""Backgrounds and game pictures, laid out on the coordinates the games use.

Positions given by the games as (x, H - y) are y-from-top here; y-up values are
turned with 614 - y. Pictures whose targets must lie on the drawing check that
they do (sketch targets on opaque pixels).
"""
import math
import random

from PIL import Image

import characters
import layout
import objects
from draw import Canvas, OUT, fit_into, rgba, shade, silhouette, dashed_outline
from recipes import recipe

SCREEN_H = 614

THEMES = {
    "park": {"sky": ((110, 190, 255), (200, 236, 255)), "hill": (150, 220, 110), "ground": (120, 206, 96)},
    "party": {"wall": (255, 226, 200), "floor": (214, 170, 112)},
    "garden": {"sky": ((120, 200, 255), (215, 240, 255)), "hill": (170, 226, 120), "ground": (110, 196, 90)},
    "zoo": {"sky": ((120, 205, 250), (225, 245, 255)), "hill": (190, 226, 120), "ground": (226, 206, 140)},
    "forest": {"sky": ((140, 210, 240), (220, 245, 230)), "hill": (110, 180, 100), "ground": (96, 170, 80)},
    "candy": {"sky": ((255, 190, 230), (255, 236, 250)), "hill": (255, 210, 150), "ground": (250, 170, 210)},
    "room": {"wall": (200, 230, 255), "floor": (230, 190, 140)},
}


def _rng(seed):
    return random.Random(seed)


def landscape(w, h, theme, seed=1, horizon=0.62, periodic=False, deco=True, ss=2):
    t = THEMES[theme]
    cv = Canvas(w, h, ss=ss)
    if "wall" in t:
        return room(cv, w, h, t, seed)
    cv.vgrad(0, 0, w, h * horizon + 40, t["sky"][0], t["sky"][1])
    r = _rng(seed)
    hy = h * horizon
    period = w if periodic else w * 1.7

    def hills(base, amp, col, k, ph):
        pts = [(0, h)]
        for i in range(0, w + 9, 8):
            x = min(i, w)
            y = base - amp * (0.6 * math.sin(2 * math.pi * k * x / period + ph) +
                              0.4 * math.sin(2 * math.pi * (k + 1) * x / period + ph * 1.7))
            pts.append((x, y))
        pts.append((w, h))
        cv.poly(pts, col, None, 0)
    if deco:
        if not periodic:
            cv.circle(w * 0.88, h * 0.14, 46, (255, 226, 90), (255, 190, 60), 5)
        for i in range(max(3, w // 260)):
            cx = (i + 0.5) * w / max(3, w // 260) + r.randint(-60, 60)
            cv.cloud(cx, h * (0.1 + 0.16 * r.random()), 120 + r.randint(0, 60), "white", (255, 255, 255, 0), 0)
    hills(hy - 10, 40, shade(t["hill"], 1.12), 2, r.random() * 6)
    hills(hy + 30, 28, t["hill"], 3, r.random() * 6)
    cv.rect(0, hy + 55, w, h, t["ground"], None, 0)
    hills(hy + 60, 10, t["ground"], 5, r.random() * 6)
    if deco:
        for i in range(int(w / 30)):
            x = r.uniform(0, w)
            y = r.uniform(hy + 80, h - 10)
            if r.random() < 0.5:
                cv.line([(x, y), (x - 4, y - 10)], shade(t["ground"], 0.8), 3)
                cv.line([(x, y), (x + 4, y - 11)], shade(t["ground"], 0.8), 3)
            else:
                col = r.choice([(255, 255, 255), (255, 230, 90), (255, 150, 190)])
                cv.circle(x, y, 4, col, None, 0)
    return cv.finish()


def room(cv, w, h, t, seed):
    floor_y = h * 0.66
    cv.rect(0, 0, w, floor_y, t["wall"], None, 0)
    for i in range(0, w, 64):   # wallpaper stripes
        cv.rect(i, 0, i + 26, floor_y, shade(t["wall"], 1.08), None, 0)
    cv.rect(0, floor_y, w, h, t["floor"], None, 0)
    for i in range(0, w, 120):
        cv.line([(i, floor_y), (i - 60, h)], shade(t["floor"], 0.9), 3)
    cv.rect(0, floor_y - 8, w, floor_y + 6, shade(t["floor"], 0.8), OUT, 2)
    return cv.finish()


def decorate(im, things, seed=3):
    """Pastes (object name, size, x, y-from-top) onto a background."""
    for name, size, x, y in things:
        if name in characters.KINDS:
            o = characters.figure_cropped(name, size)
        else:
            o = objects.item(name, size)
        im.alpha_composite(o, (int(x - o.width / 2), int(y - o.height / 2)))
    return im


# --- main menu ---------------------------------------------------------------------------------

@recipe("menu_back")
def menu_back(w, h):
    im = landscape(w, h, "park", seed=11, horizon=0.5)
    cv = Canvas(w, h, ss=2)
    cv.img = im.resize((w * 2, h * 2))
    from PIL import ImageDraw
    cv.d = ImageDraw.Draw(cv.img)
    # A winding path through the village, under the two rows of game icons: one filled shape
    # between its two edges (a wide line leaves hairline cracks where its segments join).
    xs = range(-20, w + 21, 10)
    middle = [(x, h - 170 + 40 * math.sin(x / 260)) for x in xs]
    cv.poly([(x, y - 35) for x, y in middle] + [(x, y + 35) for x, y in reversed(middle)],
            (240, 214, 160), None, 0)
    for x, sc, col in ((330, 150, (255, 230, 170)), (900, 130, (200, 230, 255)), (1460, 160, (255, 210, 220))):
        _house(cv, x, h * 0.5 + 10, sc, col)
    im = cv.finish()
    decorate(im, [("tree", 170, 60, 250), ("tree", 150, 620, 230), ("tree", 160, 1180, 240),
                  ("tree", 170, 1800, 250), ("flower", 60, 250, 520), ("flower", 50, 700, 560),
                  ("flower", 60, 1500, 530), ("mushroom", 60, 1880, 560), ("balloon", 80, 1600, 90),
                  ("kite", 90, 300, 90), ("butterfly", 50, 1050, 120)])
    return im


def _house(cv, x, base, s, col):
    cv.rect(x - s * 0.5, base - s * 0.6, x + s * 0.5, base, col, OUT, 3)
    cv.poly([(x - s * 0.62, base - s * 0.56), (x, base - s * 1.05), (x + s * 0.62, base - s * 0.56)],
            (230, 90, 80), OUT, 3)
    cv.rect(x - s * 0.12, base - s * 0.3, x + s * 0.12, base, (170, 110, 60), OUT, 3)
    cv.rect(x + s * 0.2, base - s * 0.45, x + s * 0.4, base - s * 0.28, (190, 230, 255), OUT, 2)


# --- stickers --------------------------------------------------------------------------------------

def _sticker_art(name, size):
    if name in characters.KINDS:
        return fit_into(characters.figure_cropped(name, size), size, size, 4)
    return objects.item(name, size)


@recipe("sticker")
def sticker(w, h, thing="star"):
    name = thing
    """A glossy sticker: the object with a thick white rim and a soft shadow."""
    art = _sticker_art(name, min(w, h) - 16)
    base = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    art_full = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    art_full.alpha_composite(art, ((w - art.width) // 2, (h - art.height) // 2))
    from PIL import ImageFilter
    a = art_full.getchannel("A").point(lambda v: 255 if v > 60 else 0).filter(ImageFilter.MaxFilter(11))
    a = a.filter(ImageFilter.GaussianBlur(1.2))
    shadow = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    shadow.paste(Image.new("RGBA", (w, h), (0, 0, 0, 70)), (3, 4), a)
    base.alpha_composite(shadow)
    rim = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    rim.paste(Image.new("RGBA", (w, h), (255, 255, 255, 255)), (0, 0), a)
    base.alpha_composite(rim)
    base.alpha_composite(art_full)
    return base


@recipe("sticker_mark")
def sticker_mark(w, h, thing="star"):
    """Where a sticker goes: a pale ghost of the same sticker inside a dashed white ring."""
    s = sticker(w, h, thing)
    grey = s.convert("L").point(lambda v: 150 + v * 100 // 255)
    a = s.getchannel("A").point(lambda v: v * 150 // 255)
    ghost = Image.merge("RGBA", (grey, grey, grey.point(lambda v: min(255, v + 12)), a))
    ring = dashed_outline(s, (255, 255, 255, 240), 3, 12)
    ghost.alpha_composite(ring)
    return ghost


@recipe("scene")
def scene(w, h, theme="park", seed=1, horizon=0.62, things=(), props=(), avoid=()):
    """A landscape with props along the horizon that keep clear of the given points (sticker places)."""
    im = landscape(w, h, theme, seed=seed, horizon=horizon)
    r = _rng(seed * 13)
    hy = h * horizon
    cv = Canvas(w, h, ss=2)

    def free(x, y, d=95):
        return all(math.hypot(x - ax, y - ay) > d for ax, ay in avoid)
    for prop in props:
        if prop == "fence":
            y = hy + 70
            cv.rect(0, y - 34, w, y - 26, (230, 190, 140), OUT, 2)
            cv.rect(0, y - 14, w, y - 6, (230, 190, 140), OUT, 2)
            for x in range(20, w, 60):
                cv.rect(x - 7, y - 48, x + 7, y + 6, (245, 215, 170), OUT, 2, r=4)
        elif prop == "lollipops":
            for i in range(7):
                x, y = r.uniform(40, w - 40), hy + r.uniform(20, 80)
                if free(x, y - 100, 120):
                    cv.line([(x, y), (x, y - 90)], (255, 255, 255), 8)
                    cv.circle(x, y - 100, 30, r.choice([(255, 120, 170), (120, 200, 255), (255, 200, 80)]), OUT, 3)
                    cv.arc(x, y - 100, 16, 16, 0, 300, (255, 255, 255), 5)
        elif prop == "bushes":
            for i in range(9):
                x, y = r.uniform(0, w), hy + r.uniform(40, 70)
                if free(x, y):
                    cv.blob(x, y, r.uniform(34, 50), shade(THEMES[theme]["hill"], 0.85), OUT, 3, bumps=7, amp=0.15)
    im.alpha_composite(cv.finish())
    trees = [p for p in props if p == "trees"]
    if trees:
        for i in range(10):
            x, y = r.uniform(30, w - 30), hy + r.uniform(-20, 30)
            if free(x, y - 40, 110):
                o = objects.item("tree", r.randint(90, 130))
                im.alpha_composite(o, (int(x - o.width / 2), int(y - o.height * 0.75)))
    return decorate(im, things)


@recipe("party_room")
def party_room(w, h):
    cv = Canvas(w, h, ss=2)
    im = room(cv, w, h, THEMES["party"], 4)
    cv = Canvas(w, h, ss=2)
    cv.img = im.resize((w * 2, h * 2))
    from PIL import ImageDraw
    cv.d = ImageDraw.Draw(cv.img)
    # Bunting across the top and a table for the cake.
    for i in range(14):
        x = 20 + i * 75
        cv.poly([(x, 30), (x + 60, 30), (x + 30, 80)],
                [(255, 110, 90), (255, 214, 60), (110, 200, 90), (90, 160, 250)][i % 4], OUT, 2)
    cv.line([(0, 30), (w, 30)], OUT, 3)
    cv.rect(560, 430, 790, 450, (255, 255, 255), OUT, 3, r=6)
    cv.rect(580, 450, 600, 560, (196, 138, 80), OUT, 3)
    cv.rect(750, 450, 770, 560, (196, 138, 80), OUT, 3)
    cv.rect(300, 120, 420, 230, (190, 230, 255), OUT, 4, r=8)   # window
    cv.line([(360, 120), (360, 230)], OUT, 3)
    cv.line([(300, 175), (420, 175)], OUT, 3)
    return cv.finish()


# --- hidden objects -------------------------------------------------------------------------------

@recipe("hidden_scene")
def hidden_scene(w, h, theme="garden", seed=5, objects_at=(), clutter=()):
    """A scene with the objects to find drawn inside their hit circles (x, y up, radius)."""
    im = landscape(w, h, theme, seed=seed, horizon=0.45)
    decorate(im, clutter)
    r_ = _rng(seed * 7)
    taken = [(x, SCREEN_H - y, r) for _, (x, y, r) in objects_at]
    fillers = ["flower", "mushroom", "butterfly", "ball", "star", "heart", "bird", "candy"]
    skip = {n for n, _ in objects_at}
    fillers = [f for f in fillers if f not in skip]
    placed = 0
    for _ in range(400):
        if placed >= 9:
            break
        fx, fy = r_.uniform(40, w - 40), r_.uniform(60, h - 160)
        if all(math.hypot(fx - tx, fy - ty) > tr + 60 for tx, ty, tr in taken):
            o = objects.item(r_.choice(fillers), r_.randint(44, 64))
            im.alpha_composite(o, (int(fx - o.width / 2), int(fy - o.height / 2)))
            taken.append((fx, fy, 30))
            placed += 1
    for name, (x, y, r) in objects_at:
        size = int(min(r * 1.55, 112))
        o = objects.item(name, size)
        o = o.rotate(_rng(x + y).choice([-15, -8, 8, 15]), resample=Image.BICUBIC)
        yt = SCREEN_H - y
        # Keep the whole object on screen, still inside its circle.
        cx = min(max(x, size / 2 + 4), w - size / 2 - 4)
        cy = min(max(yt, size / 2 + 4), h - 124 - size / 2)
        if math.hypot(cx - x, cy - yt) > r * 0.5:
            raise ValueError("%s cannot be drawn inside its circle %s" % (name, (x, y, r)))
        if cy < h * 0.45 - 30:   # up in the sky: the object rests on a little cloud
            c = Canvas(int(size * 1.9), int(size * 1.1), ss=2)
            c.cloud(size * 0.95, size * 0.62, size * 1.5, "white", (180, 200, 230), 2)
            ci = c.finish()
            im.alpha_composite(ci, (int(cx - ci.width / 2), int(cy + size * 0.05 - ci.height / 2)))
        im.alpha_composite(o, (int(cx - o.width / 2), int(cy - o.height / 2)))
    return im


# --- spot the difference --------------------------------------------------------------------------

@recipe("wrong_scene")
def wrong_scene(w, h, variant=1, circles=()):
    """A forest picture; the second variant changes one thing inside each difference circle."""
    im = landscape(w, h, "forest", seed=21, horizon=0.4, deco=False)
    cv = Canvas(w, h, ss=2)
    cv.img = im.resize((w * 2, h * 2))
    from PIL import ImageDraw
    cv.d = ImageDraw.Draw(cv.img)
    cv.cloud(300, 90, 130, "white", (0, 0, 0, 0), 0)
    im = cv.finish()
    base = [("tree", 200, 380, 300), ("tree", 150, 90, 260), ("flower", 60, 200, 470), ("flower", 50, 420, 500),
            ("tumbo", 170, 250, 385)]
    decorate(im, base)
    # The things that differ: (circle index) → what is drawn in picture 1 and picture 2. The sky's
    # things float there by nature (the one sun of the first picture is behind a cloud in the second).
    diffs = [("bird", "bird_red"), ("balloon", "none"), ("sun", "cloud"), ("mushroom", "mushroom_big"),
             ("ball", "star"), ("butterfly", "none")]
    for i, (x, y, r) in enumerate(circles):
        what = diffs[i % len(diffs)][0 if variant == 1 else 1]
        yt = SCREEN_H - y
        size = int(r * 1.4)
        if what == "none":
            continue
        if what == "bird_red":
            o = objects.item("bird", size, col=(240, 80, 80))
        elif what == "mushroom_big":
            o = objects.item("mushroom", int(size * 1.35))
        else:
            o = objects.item(what, size)
        im.alpha_composite(o, (int(x - o.width / 2), int(yt - o.height / 2)))
    return im


# --- jigsaw ---------------------------------------------------------------------------------------

@recipe("puzzle_bg")
def puzzle_bg(w, h, theme="park", seed=7):
    im = landscape(w, h, theme, seed=seed, horizon=0.55, deco=True)
    cv = Canvas(w, h, ss=2)
    cv.img = im.resize((w * 2, h * 2))
    from PIL import ImageDraw
    cv.d = ImageDraw.Draw(cv.img)
    # A board under the picture (centred at 652, 307) and a shelf for the tray (centred at 200, 307).
    cv.rect(652 - 295, 307 - 295, 652 + 295, 307 + 295, (160, 104, 60), OUT, 4, r=24)
    cv.rect(652 - 280, 307 - 280, 652 + 280, 307 + 280, (255, 248, 230), None, 0, r=16)
    cv.rect(200 - 140, 307 - 296, 200 + 140, 307 + 296, (255, 255, 255, 120), None, 0, r=30)
    return cv.finish()


@recipe("puzzle_picture")
def puzzle_picture(w, h, story="party"):
    if story == "party":
        im = party_room(1024, 614).crop((300, 40, 300 + 546, 40 + 546)).resize((w, h))
        decorate(im, [("cake", 170, 270, 360), ("gadi", 220, 120, 330), ("nilo", 220, 430, 320),
                      ("balloon", 110, 80, 110), ("balloon", 100, 470, 100), ("present", 90, 375, 490)])  # present under the table
    elif story == "zoo":
        im = landscape(w, h, "zoo", seed=31, horizon=0.45)
        decorate(im, [("tree", 200, 90, 230), ("tamiro", 240, 300, 380), ("balloon", 120, 440, 150),
                      ("ball", 90, 140, 470), ("flower", 70, 480, 470), ("bird", 90, 120, 80)])  # the sky has its sun
    else:   # forest
        im = landscape(w, h, "forest", seed=41, horizon=0.45)
        decorate(im, [("tree", 230, 110, 220), ("tree", 200, 440, 210), ("tumbo", 200, 180, 400),
                      ("tamiro", 220, 380, 390), ("mushroom", 80, 60, 480), ("butterfly", 70, 280, 120)])
    return im


# --- colouring ------------------------------------------------------------------------------------



def _bus(cv):
    col = (255, 196, 50)
    cv.rect(8, 236, 792, 412, col, OUT, 4, r=30)                       # lower body, full width
    cv.rect(60, 12, 740, 262, col, OUT, 4, r=60)                       # upper body
    cv.rect(150, 400, 650, 448, (90, 90, 100), OUT, 4, r=16)           # chassis
    for i in range(5):                                                  # windows with friends
        x0 = 96 + i * 126
        cv.rect(x0, 46, x0 + 104, 200, (190, 230, 255), OUT, 4, r=18)
    cv.rect(20, 300, 780, 326, (240, 90, 80), OUT, 3)
    for x in (230, 570):
        cv.circle(x, 420, 58, (70, 70, 80), OUT, 4)
        cv.circle(x, 420, 24, (210, 210, 220), OUT, 3)
    cv.circle(40, 360, 22, (255, 250, 200), OUT, 3)
    cv.circle(760, 360, 22, (255, 120, 80), OUT, 3)
    cv.text(400, 366, "타미로 버스", 40, (240, 90, 80), stroke=3, stroke_fill="white")


def _paste_fit(im, art, box):
    x0, y0, x1, y1 = box
    a = fit_into(art, int(x1 - x0), int(y1 - y0))
    im.alpha_composite(a, (int(x0), int(y0)))


def sketch_art(game):
    """A game's colouring drawing on its picture's canvas, placed as layout.drawing_fit says (drawn smaller
    where the whole picture would reach over the paper's outline)."""
    im = _sketch_drawing(game)
    scale, (fx, fy) = layout.drawing_fit(game)
    if scale == 1.0:
        return im
    (pw, ph), (cx, cy) = layout.sketch_layout(game)
    small = im.resize((round(pw * scale), round(ph * scale)), Image.LANCZOS)
    out = Image.new("RGBA", (pw, ph), (0, 0, 0, 0))
    out.alpha_composite(small, (round(fx - small.width / 2 - (cx - pw / 2)), round(fy - small.height / 2 - (cy - ph / 2))))
    return out


def _sketch_drawing(game):
    """The drawing over the whole picture, in the coordinates its targets are written in."""
    (pw, ph), (cx, cy) = layout.sketch_layout(game)
    ox, oy = cx - pw / 2, cy - ph / 2
    if game == "03_03":
        cv = Canvas(pw, ph, ss=2)
        _bus(cv)
        im = cv.finish()
        heads = ["tamiro", "nilo", "gadi", "tumbo", "wubo"]
        for i, k in enumerate(heads):
            head = characters.draw_head(k, 150)[0]
            face = characters.draw_face(k, 150, "happy")[0]
            head.alpha_composite(face)
            hb = head.getbbox()
            head = fit_into(head.crop(hb), 96, 110)
            x0 = 96 + i * 126
            im.alpha_composite(head.crop((0, 0, 96, 96)), (x0 + 4, 100))
        return im
    im = Image.new("RGBA", (pw, ph), (0, 0, 0, 0))

    def L(x, y):
        return x - ox, y - oy
    if game == "03_05":
        _five_things(im, L)
    elif game == "03_07":
        _elephant(im, L)
    elif game == "03_11":
        _three_friends(im, L)
    elif game == "03_20":
        _big_wubo(im, L)
    return im


def _elephant(im, L):
    cv = Canvas(im.width, im.height, ss=2)
    col = (150, 180, 230)
    x, y = L(0, 0)
    def P(px, py):
        return px + x, py + y
    # Body to the lower right, legs, tail; big head top left with ears and a trunk down the left.
    cv.ellipse(*P(560, 420), 290, 175, col, OUT, 4)
    # Feet and tail stay inside the page (x 173 … 873, y 15 … 605), so no outline is cut.
    for lx in (340, 470, 650, 760):
        cv.rect(*P(lx - 50, 470), *P(lx + 50, 590), col, OUT, 4, r=30)
        cv.ellipse(*P(lx, 582), 48, 14, shade(col, 1.2), OUT, 3)
    cv.line([P(846, 398), P(862, 418), P(866, 448)], OUT, 6)
    cv.ellipse(*P(275, 200), 95, 140, shade(col, 1.1), OUT, 4)     # ear
    cv.ellipse(*P(430, 172), 212, 152, col, OUT, 4)                 # head
    cv.ellipse(*P(650, 180), 85, 115, shade(col, 1.1), OUT, 4)     # far ear
    cv.ellipse(*P(430, 172), 212, 152, col, OUT, 4)
    trunk = [P(330, 230), P(270, 270), P(240, 320), P(238, 360)]
    cv.line(trunk, OUT, 74)
    cv.line(trunk, col, 66)
    cv.circle(*P(238, 360), 38, col, OUT, 4)
    cv.circle(*P(400, 140), 16, (40, 30, 30), None, 0)
    cv.circle(*P(505, 140), 16, (40, 30, 30), None, 0)
    cv.circle(*P(395, 134), 5, "white", None, 0)
    cv.circle(*P(500, 134), 5, "white", None, 0)
    cv.arc(*P(455, 200), 40, 24, 20, 160, OUT, 4)
    cv.ellipse(*P(360, 200), 20, 12, (255, 150, 170), None, 0)
    cv.ellipse(*P(545, 200), 20, 12, (255, 150, 170), None, 0)
    cv.star(*P(600, 400), 40, 18, (255, 214, 60), OUT, 3)
    im.alpha_composite(cv.finish())


def _canvas_at(im, L):
    cv = Canvas(im.width, im.height, ss=2)
    x, y = L(0, 0)

    def P(px, py):
        return px + x, py + y
    return cv, P


def _five_things(im, L):
    """Sun, cloud, apple, house and a big tree, each over one group of colouring targets."""
    cv, P = _canvas_at(im, L)
    # The sun sits near the page's left edge: short rays, so the leftmost ends inside the picture.
    sx, sy = P(135, 190)
    for i in range(12):
        a = math.radians(i * 30)
        cv.poly([(sx + math.cos(a - 0.17) * 62, sy + math.sin(a - 0.17) * 62), (sx + math.cos(a) * 86, sy + math.sin(a) * 86),
                 (sx + math.cos(a + 0.17) * 62, sy + math.sin(a + 0.17) * 62)], (255, 170, 40), OUT, 4)
    cv.circle(sx, sy, 66, (255, 214, 60), OUT, 4)
    for ex in (-1, 1):
        cv.circle(sx + ex * 25, sy - 10, 9, OUT, None, 0)
    cv.arc(sx, sy + 12, 30, 20, 20, 160, OUT, 4)
    cv.cloud(*P(462, 146), 200, "white", OUT, 4)
    im.alpha_composite(objects.item("apple", 300), tuple(int(v) for v in P(270 - 150, 398 - 150 - 12)))
    house = objects.item("house", 345)
    im.alpha_composite(house, tuple(int(v) for v in P(470 - 172, 365 - 172)))
    # The tree: a wide trunk with roots, and a crown made of overlapping circles.
    col = (100, 196, 80)
    cv.poly([P(700, 400), P(790, 400), P(800, 465), P(850, 525), P(630, 525), P(680, 465)], (160, 104, 60), OUT, 4)
    for cx, cy, r in ((650, 240, 85), (760, 200, 80), (860, 240, 75), (700, 330, 90), (820, 330, 95),
                      (880, 330, 60), (760, 300, 100), (740, 400, 60), (840, 400, 60)):
        cv.circle(*P(cx, cy), r + 4, OUT, None, 0)
    for cx, cy, r in ((650, 240, 85), (760, 200, 80), (860, 240, 75), (700, 330, 90), (820, 330, 95),
                      (880, 330, 60), (760, 300, 100), (740, 400, 60), (840, 400, 60)):
        cv.circle(*P(cx, cy), r, col, None, 0)
    for cx, cy in ((700, 230), (800, 260), (860, 330), (720, 360), (790, 400)):
        cv.circle(*P(cx, cy), 14, (240, 70, 70), OUT, 3)
    cv.ellipse(*P(690, 210), 30, 16, shade(col, 1.3), None, 0)
    im.alpha_composite(cv.finish())


def _friend(cv, P, kind, head, body, expr="happy"):
    """A friend drawn with a full, squarish head and body, so a grid of targets lies on it."""
    k = characters.KINDS[kind]
    col, belly = k["col"], k["belly"]
    (hx, hy, ha, hb), (bx, by, ba, bb) = head, body
    w = 4
    for sx in (-1, 1):   # feet and arms
        cv.ellipse(*P(bx + sx * ba * 0.5, by + bb + 12), ba * 0.32, 22,
                   (255, 140, 40) if k.get("beak") else shade(col, 0.85), OUT, w)
        cv.ellipse(*P(bx + sx * (ba + 8), by - bb * 0.1), 26, 52, col, OUT, w)
    cv.squircle(*P(bx, by), ba, bb, col, OUT, w, n=4.0)
    cv.squircle(*P(bx, by + bb * 0.1), ba * 0.62, bb * 0.68, belly, None, 0)
    ears = k["ears"]
    if ears == "round":
        for sx in (-1, 1):
            cv.circle(*P(hx + sx * ha * 0.8, hy - hb * 0.7), 34, col, OUT, w)
            cv.circle(*P(hx + sx * ha * 0.8, hy - hb * 0.7), 18, (255, 170, 170), None, 0)
    elif ears == "bumps":
        for sx in (-1, 1):
            cv.circle(*P(hx + sx * ha * 0.5, hy - hb * 0.85), 46, col, OUT, w)
    elif ears == "tuft":
        for dx, r in ((-18, 16), (0, 20), (18, 15)):
            cv.ellipse(*P(hx + dx, hy - hb - 8), r * 0.8, r * 1.4, shade(col, 0.9), OUT, w)
    cv.squircle(*P(hx, hy), ha, hb, col, OUT, w, n=4.0)
    if kind == "tamiro":
        cv.rect(*P(bx - 62, hy + hb - 8), *P(bx + 62, by - bb + 16), k["scarf"], OUT, w, r=16)
        cv.star(*P(bx, by + bb * 0.15), 34, 15, (255, 226, 70), OUT, 3)
    if ears == "round":
        cv.ellipse(*P(hx, hy + hb * 0.4), ha * 0.45, hb * 0.35, belly, None, 0)
    ex = ha * 0.38
    ey = hy - hb * (0.85 if ears == "bumps" else 0.1)
    for sx in (-1, 1):
        if ears == "bumps":
            cv.circle(*P(hx + sx * ha * 0.5, ey), 26, "white", OUT, 3)
        if expr == "happy":
            cv.arc(*P(hx + sx * ex, ey + 6), 18, 16, 200, 340, OUT, 5)
        else:
            cv.ellipse(*P(hx + sx * (ha * 0.5 if ears == "bumps" else ex), ey), 11, 15, (40, 30, 30), None, 0)
        cv.ellipse(*P(hx + sx * ha * 0.66, hy + hb * 0.3), 20, 12, (255, 120, 130, 170), None, 0)
    if k.get("beak"):
        cv.ellipse(*P(hx, hy + hb * 0.35), 40, 18, (255, 140, 40), OUT, w)
    else:
        cv.arc(*P(hx, hy + hb * 0.3), 34, 26, 20, 160, OUT, 5)


def _three_friends(im, L):
    cv, P = _canvas_at(im, L)
    _friend(cv, P, "gadi", (195, 232, 138, 108), (251, 456, 136, 108))
    _friend(cv, P, "tumbo", (830, 262, 132, 88), (800, 440, 142, 112), expr="smile")
    _friend(cv, P, "tamiro", (519, 150, 172, 136), (519, 456, 172, 106))
    im.alpha_composite(cv.finish())


def _big_wubo(im, L):
    cv, P = _canvas_at(im, L)
    col = (176, 126, 234)
    # Everything stays a few points inside the page (x 173 … 873, y 30 … 590), so no outline is cut.
    for fx, fy in ((330, 550), (480, 554), (730, 515)):
        cv.ellipse(*P(fx, fy), 70, 28, shade(col, 0.85), OUT, 4)
    cv.ellipse(*P(228, 420), 44, 110, col, OUT, 4)                   # arm on the left
    cv.ellipse(*P(826, 380), 45, 100, col, OUT, 4)                   # arm on the right
    cv.squircle(*P(512, 302), 328, 262, col, OUT, 4, n=2.6)
    cv.ellipse(*P(510, 390), 210, 130, (226, 200, 255), None, 0)
    for sx in (-1, 1):
        cv.ellipse(*P(510 + sx * 95, 230), 24, 32, (40, 30, 30), None, 0)
        cv.circle(*P(503 + sx * 95, 220), 9, "white", None, 0)
        cv.ellipse(*P(510 + sx * 160, 285), 28, 15, (255, 130, 150), None, 0)
    cv.arc(*P(510, 285), 54, 36, 20, 160, OUT, 5)
    cv.heart(*P(510, 410), 52, (255, 120, 160), OUT, 3)
    im.alpha_composite(cv.finish())


def sketch_check(game, im, targets):
    """What is wrong with a colouring picture: targets (screen, y from top) that do not lie on the drawing,
    and a drawing that reaches beyond the paper's room (as the box of its visible pixels on the screen)."""
    (pw, ph), (cx, cy) = layout.sketch_layout(game)
    ox, oy = cx - pw / 2, cy - ph / 2
    a = im.getchannel("A")
    bad = []
    for x, y in targets:
        lx, ly = int(x - ox), int(y - oy)
        if not (0 <= lx < pw and 0 <= ly < ph) or a.getpixel((lx, ly)) < 128:
            bad.append((x, y))
    seen = a.point(lambda v: 255 if v >= 16 else 0).getbbox()
    rx0, ry0, rx1, ry1 = layout.paper_room()
    if seen:
        box = (seen[0] + ox, seen[1] + oy, seen[2] + ox, seen[3] + oy)
        if box[0] < rx0 or box[1] < ry0 or box[2] > rx1 or box[3] > ry1:
            bad.append(("drawing beyond the paper", tuple(round(v) for v in box)))
    return bad


@recipe("sketch_picture")
def sketch_picture(w, h, game="03_03"):
    return sketch_art(game)


@recipe("sketch_cover")
def sketch_cover(w, h, game="03_03"):
    """The same drawing as a colouring page: outlines kept, colours turned to paper white."""
    im = sketch_art(game)
    lum = im.convert("L")
    alpha = im.getchannel("A")
    r, g, b, _ = im.split()
    from PIL import ImageChops
    brightest = ImageChops.lighter(ImageChops.lighter(r, g), b)
    dark = brightest.point(lambda v: 255 if v < 100 else 0)
    paper = lum.point(lambda v: 252 if v > 40 else 235)
    out = Image.merge("RGBA", (paper, paper, paper, alpha))
    out.paste(Image.new("RGBA", im.size, (70, 60, 60, 255)), (0, 0), dark)
    out.putalpha(alpha)
    return out


@recipe("sketch_bg")
def sketch_bg(w, h, theme="park", seed=9):
    im = landscape(w, h, theme, seed=seed, horizon=0.7, deco=True)
    cv = Canvas(w, h, ss=2)
    cv.img = im.resize((w * 2, h * 2))
    from PIL import ImageDraw
    cv.d = ImageDraw.Draw(cv.img)
    paper = layout.tables()["paper"]
    cv.rect(*paper["box"], (255, 253, 245, 235), (196, 138, 80), paper["border"], r=24)
    return cv.finish()


# --- hide and seek (03_05) --------------------------------------------------------------------------

@recipe("hiding_scenery")
def hiding_scenery(w, h):
    """Bushes, a tree crown, a box and a rock standing in front of the four hiding places.

    The frame reaches the screen's right and bottom edges, so the rock and the bushes end there."""
    cv = Canvas(w, h, ss=2)
    ox, oy = 462 - w / 2, 328 - h / 2

    def P(x, y):
        return x - ox, y - oy
    cv.blob(*P(211, 520), 120, (90, 186, 80), OUT, 4, bumps=9, amp=0.14)      # place 0: bush
    cv.rect(*P(455, 300), *P(505, 468), (160, 104, 60), OUT, 4)                 # place 1: tree, Tamiro before it
    cv.blob(*P(470, 260), 125, (100, 196, 80), OUT, 4, bumps=8, amp=0.12)
    cv.rect(*P(505, 238), *P(682, 418), (220, 160, 90), OUT, 4, r=10)            # place 2: box
    cv.line([P(505, 290), P(682, 290)], OUT, 3)
    cv.rect(*P(575, 280), *P(612, 300), (255, 220, 120), OUT, 2, r=4)
    # place 3: a boulder whose slanted right side lies across the short, tilted peek, so it shows the head only
    cv.poly([P(758, 575), P(766, 430), P(800, 372), P(846, 350), P(1012, 534), P(1000, 575)], (170, 170, 185), OUT, 4)
    cv.blob(*P(850, 548), 70, (90, 186, 80), OUT, 4, bumps=7, amp=0.14)
    im = cv.finish()
    decorate(im, [("flower", 40, P(160, 470)[0], P(160, 470)[1]), ("flower", 36, P(260, 480)[0], P(260, 480)[1]),
                  ("apple", 30, P(430, 240)[0], P(430, 240)[1]), ("apple", 30, P(395, 300)[0], P(395, 300)[1])])
    return im


@recipe("peek_friend")
def peek_friend(w, h, expr="smile"):
    im = characters.figure_cropped("tumbo", 220, expr, "wave" if expr == "wink" else "cheer")
    return fit_into(im, w, h, 2)


# --- flying game (03_06) ----------------------------------------------------------------------------

# The flying game cuts each scenery picture into two 1024-point halves and leapfrogs them with one
# point of overlap, so the scenery repeats every 2046 points: the second half's first column always
# covers the first half's last one, and at the wrap its last column covers the first half's first.
FLY_HALF = 1024
FLY_PERIOD = 2 * FLY_HALF - 2
_FLY_MARGIN = 200   # drawn beyond both ends of the period, so outlines end outside it


def _fly_picture(strip):
    """The 2048-wide picture whose halves, placed the way the game places them, show `strip`
    (FLY_PERIOD wide, drawn periodic) without a seam: the first half holds strip columns -1 … 1022,
    the second 1022 … 2045; the two columns that the game always hides repeat their neighbours."""
    h = strip.height
    pic = Image.new(strip.mode, (2 * FLY_HALF, h))
    pic.paste(strip.crop((FLY_PERIOD - 1, 0, FLY_PERIOD, h)), (0, 0))
    pic.paste(strip.crop((0, 0, FLY_HALF - 1, h)), (1, 0))
    pic.paste(strip.crop((FLY_HALF - 2, 0, FLY_PERIOD, h)), (FLY_HALF, 0))
    return pic


def fly_scroll_check(pic, strip):
    """Columns of the screen where the scrolled picture differs from the endless strip, for scroll
    distances around both joins (the game's own placement of the halves)."""
    bad = []
    first, second = pic.crop((0, 0, FLY_HALF, pic.height)), pic.crop((FLY_HALF, 0, 2 * FLY_HALF, pic.height))
    for d in (0, 1, 2, 500, 1021, 1022, 1023, 1024, 1025, 1700, 2044, 2045, 2046, 2047, 3069):
        screen = Image.new(pic.mode, (FLY_HALF, pic.height))
        # Drawn in the game's order: the second half lies above the first.
        screen.paste(first, (1023 - (d + 1023) % FLY_PERIOD, 0))
        screen.paste(second, (1023 - d % FLY_PERIOD, 0))
        # Screen column x shows strip column x + d - 1 (the picture's column 0 is strip column -1).
        want = Image.new(pic.mode, (FLY_HALF, pic.height))
        for k in (-1, 0, 1):
            want.paste(strip, (1 - d % FLY_PERIOD + k * FLY_PERIOD, 0))
        if screen.tobytes() != want.tobytes():
            bad.append(d)
    return bad


def _fly_canvas(h, ss=1):
    """A canvas for one period of scenery plus margins; x = 0 is the period's start."""
    cv = Canvas(FLY_PERIOD + 2 * _FLY_MARGIN, h, ss=ss)
    return cv, _FLY_MARGIN


def _fly_strip(cv, h):
    """One period of the drawing; fails if the period's end does not run on into its start (what
    was drawn just before the start must be what the end shows)."""
    im = cv.finish()
    m, k = _FLY_MARGIN, _FLY_MARGIN // 2
    before = im.crop((m - k, 0, m, h)).tobytes()
    end = im.crop((m + FLY_PERIOD - k, 0, m + FLY_PERIOD, h)).tobytes()
    if max(abs(a - b) for a, b in zip(before, end)) > 2:
        raise ValueError("the scenery does not repeat after %d points" % FLY_PERIOD)
    return im.crop((m, 0, m + FLY_PERIOD, h))


def _repeats(x):
    """x and its copies one period away: things near either end reappear across the join."""
    return (x - FLY_PERIOD, x, x + FLY_PERIOD)


def fly_sky_strip(h):
    cv, m = _fly_canvas(h)
    cv.vgrad(0, 0, cv.w, h, (100, 180, 255), (215, 242, 255))
    for i in range(8):
        x = i * FLY_PERIOD / 8 + 60
        y = 80 + (i * 53) % 160
        for rx in _repeats(x):
            cv.cloud(m + rx, y, 120 + (i % 3) * 30, (255, 255, 255, 170), None, 0)
    # Distant hills from sines with whole periods over the period.
    pts = [(0, h + 10)]
    for x in range(-m, FLY_PERIOD + m + 1, 6):
        t = 2 * math.pi * x / FLY_PERIOD
        pts.append((m + x, h - 190 - 40 * math.sin(2 * t) - 20 * math.sin(5 * t + 1)))
    pts.append((cv.w, h + 10))
    cv.poly(pts, (160, 214, 170), None, 0)
    return _fly_strip(cv, h)


def fly_ground_strip(h):
    cv, m = _fly_canvas(h, ss=2)
    pts = [(0, h + 10)]
    for x in range(-m, FLY_PERIOD + m + 1, 6):
        t = 2 * math.pi * x / FLY_PERIOD
        pts.append((m + x, 40 + 18 * math.sin(3 * t) + 8 * math.sin(7 * t)))
    pts.append((cv.w, h + 10))
    cv.poly(pts, (110, 196, 90), OUT, 3)
    r = _rng(3)
    for i in range(60):
        x = (i + 0.5) * FLY_PERIOD / 60
        y = r.uniform(90, h - 15)
        col = r.choice([(255, 255, 255), (255, 220, 70), (255, 140, 180)])
        for rx in _repeats(x):
            cv.circle(m + rx, y, 6, col, OUT, 1.5)
    for i in range(8):
        x = (i + 0.5) * FLY_PERIOD / 8
        for rx in _repeats(x):
            cv.blob(m + rx, 70, 40, (90, 176, 76), OUT, 3, bumps=7, amp=0.15)
    return _fly_strip(cv, h)


def _fly_recipe(strip_of, w, h):
    if w != 2 * FLY_HALF:
        raise ValueError("the flying game's scenery is %d wide, not %d" % (2 * FLY_HALF, w))
    strip = strip_of(h)
    pic = _fly_picture(strip)
    bad = fly_scroll_check(pic, strip)
    if bad:
        raise ValueError("scenery shows a seam at scroll distances %s" % bad)
    return pic


@recipe("fly_sky")
def fly_sky(w, h):
    """Sky and far hills that scroll without a seam."""
    return _fly_recipe(fly_sky_strip, w, h)


@recipe("fly_ground")
def fly_ground(w, h):
    """Grass, flowers and bushes that scroll without a seam."""
    return _fly_recipe(fly_ground_strip, w, h)


# --- squeeze game (03_20) ---------------------------------------------------------------------------

@recipe("wubo_pedestal")
def wubo_pedestal(w, h):
    cv = Canvas(w, h, ss=2)
    cv.ellipse(w / 2, h * 0.62, w / 2 - 6, h * 0.32, (255, 200, 230), OUT, 4)
    cv.ellipse(w / 2, h * 0.45, w / 2 - 6, h * 0.32, (255, 226, 244), OUT, 4)
    for i in range(7):
        a = 2 * math.pi * i / 7
        cv.star(w / 2 + math.cos(a) * w * 0.32, h * 0.45 + math.sin(a) * h * 0.16, 9, 4, (255, 214, 60), None, 0)
    return cv.finish()


# --- opening and ending pictures ----------------------------------------------------------------------

# Per game: theme, friends (left to right) and the things around them, each in a place where it
# belongs: in the sky at the left or right, or standing on the ground at the left or right edge,
# clear of the friends in the middle, of the title at the top and of the caption at the bottom.
STORY = {
    "03_03": ("park", ["nilo", "tamiro", "gadi"], [("car", "ground_left"), ("flower", "ground_right"),
                                                   ("butterfly", "sky_left")]),
    "03_04": ("party", ["gadi", "tamiro", "nilo"], [("balloon", "sky_left"), ("present", "ground_right"),
                                                    ("balloon", "sky_right")]),
    "03_05": ("garden", ["tumbo", "tamiro"], [("tree", "ground_left"), ("flower", "ground_right"),
                                              ("butterfly", "sky_left")]),
    "03_06": ("park", ["tamiro", "tumbo"], [("apple", "sky_left"), ("flower", "ground_left"),
                                            ("apple", "sky_right")]),
    "03_07": ("zoo", ["tamiro", "nilo", "gadi"], [("balloon", "sky_left"), ("bird", "sky_right"),
                                                  ("flower", "ground_right")]),
    "03_11": ("forest", ["tamiro", "tumbo", "nilo"], [("mushroom", "ground_left"), ("tree", "ground_right"),
                                                      ("bird", "sky_left")]),
    "03_20": ("candy", ["wubo", "tamiro", "wubo3"], [("candy", "sky_left"), ("heart", "sky_right")]),
}
STORY_THING = 110
# Centres (x as a share of the width, y from the top) of the places for things.
STORY_PLACES = {"sky_left": (0.1, 120), "sky_right": (0.91, 262), "ground_left": (0.09, 462),
                "ground_right": (0.91, 462)}
STORY_FEET = 120     # the friends stand this far above the bottom edge
TITLE_Y = 90         # centre of the title line


def _overlaps(a, b, gap=0):
    return a[0] - gap < b[2] and b[0] - gap < a[2] and a[1] - gap < b[3] and b[1] - gap < a[3]


def _story_title(im, title):
    """Draws the title at the top; returns its box."""
    w = im.width
    cv = Canvas(w, 180, ss=2)
    cv.text(w / 2 + 4, TITLE_Y + 4, title, 72, (0, 0, 0, 80))
    cv.text(w / 2, TITLE_Y, title, 72, (255, 214, 60), stroke=7, stroke_fill=OUT)
    layer = cv.finish()
    im.alpha_composite(layer)
    return layer.getbbox()


@recipe("story_picture")
def story_picture(w, h, game="03_03", ending=False, title=""):
    """A game's opening or ending picture: its friends in their world, the title on top; the
    ending adds falling stars in the free sky."""
    theme, friends, things = STORY[game]
    if theme == "party":
        im = party_room(w, h)
    else:
        im = landscape(w, h, theme, seed=int(game.replace("_", "")) % 100 + (7 if ending else 0), horizon=0.55)
    taken = []   # boxes the stars keep off
    if theme != "party":
        taken.append((w * 0.88 - 50, h * 0.14 - 50, w * 0.88 + 50, h * 0.14 + 50))   # the landscape's sun
    # In the flying game's opening Tamiro is up in his plane, so only his friends stand below.
    flying = game == "03_06" and not ending
    standing = [k for k in friends if not (flying and k == "tamiro")]
    n = len(friends)
    for i, k in enumerate(friends):
        if k not in standing:
            continue
        x = w * (0.3 + 0.4 * i / max(1, n - 1)) if n > 1 else w / 2
        if flying:
            x = w * 0.3
        fig = characters.figure_cropped(k, 260 if i == 0 else 230, "happy" if ending or i == 0 else "smile",
                                        "cheer" if ending else ("wave" if i == 0 or flying else "stand"))
        at = (int(x - fig.width / 2), int(h - STORY_FEET - fig.height))
        im.alpha_composite(fig, at)
        taken.append((at[0], at[1], at[0] + fig.width, at[1] + fig.height))
    for t, place in things:
        o = objects.item(t, STORY_THING)
        fx, cy = STORY_PLACES[place]
        at = (int(w * fx - STORY_THING / 2), int(cy - STORY_THING / 2))
        im.alpha_composite(o, at)
        taken.append((at[0], at[1], at[0] + STORY_THING, at[1] + STORY_THING))
    if flying:
        from ui import plane_image
        p = plane_image(1, False, 340, 204)
        at = (int(w * 0.5), 150)
        im.alpha_composite(p, at)
        taken.append((at[0], at[1], at[0] + p.width, at[1] + p.height))
    if title:
        taken.append(_story_title(im, title))
    if ending:
        # Stars fall through the free sky: none on the title, a friend or a thing.
        cv = Canvas(w, h, ss=2)
        r = _rng(30)
        placed = 0
        for _ in range(2000):
            if placed == 30:
                break
            x, y = r.uniform(20, w - 20), r.uniform(20, h * 0.5)
            box = (x - 16, y - 16, x + 16, y + 16)
            if any(_overlaps(box, b, 6) for b in taken):
                continue
            cv.star(x, y, 14, 6, r.choice([(255, 214, 60), (255, 130, 170), (120, 200, 255)]), OUT, 2)
            taken.append(box)
            placed += 1
        im.alpha_composite(cv.finish())
    return im
