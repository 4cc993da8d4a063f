"""Things: stickers, hidden objects, items of the flying game, UI pictures.

item(name, size) draws one object centred on a transparent size × size picture.
"""
import math

from draw import Canvas, OUT, rgba, shade

_ITEMS = {}


def _reg(name):
    def wrap(fn):
        _ITEMS[name] = fn
        return fn
    return wrap


def names():
    return sorted(_ITEMS)


def item(name, size, **kw):
    cv = Canvas(size, size, ss=3)
    _ITEMS[name](cv, size / 2, size / 2, size, **kw)
    return cv.finish()


def lw(s):
    return max(2.0, s / 40)


@_reg("apple")
def apple(cv, cx, cy, s, col=(236, 52, 52), leaf=(90, 190, 70)):
    w = lw(s)
    cv.line([(cx, cy - s * 0.28), (cx + s * 0.04, cy - s * 0.42)], (120, 80, 40), w * 1.6)
    cv.ellipse(cx + s * 0.14, cy - s * 0.36, s * 0.12, s * 0.06, leaf, OUT, w)
    cv.circle(cx - s * 0.12, cy + s * 0.04, s * 0.28, col, None, 0)
    cv.circle(cx + s * 0.12, cy + s * 0.04, s * 0.28, col, None, 0)
    cv.ellipse(cx, cy + s * 0.05, s * 0.40, s * 0.33, col, OUT, w)
    cv.ellipse(cx - s * 0.17, cy - s * 0.07, s * 0.07, s * 0.11, shade(col, 1.6), None, 0)


@_reg("poison_apple")
def poison_apple(cv, cx, cy, s):
    apple(cv, cx, cy, s, col=(150, 70, 200), leaf=(60, 60, 60))
    w = lw(s)
    # A dizzy swirl face: clearly "do not eat".
    for sx in (-1, 1):
        x, y = cx + sx * s * 0.13, cy + s * 0.02
        cv.line([(x - s * 0.06, y - s * 0.06), (x + s * 0.06, y + s * 0.06)], "white", w)
        cv.line([(x - s * 0.06, y + s * 0.06), (x + s * 0.06, y - s * 0.06)], "white", w)
    cv.arc(cx, cy + s * 0.22, s * 0.12, s * 0.05, 200, 340, "white", w)


@_reg("golden_apple")
def golden_apple(cv, cx, cy, s, glow=0):
    if glow:
        for i in range(8):
            a = math.radians(i * 45 + 22 * glow)
            cv.line([(cx + math.cos(a) * s * 0.36, cy + math.sin(a) * s * 0.36),
                     (cx + math.cos(a) * s * 0.48, cy + math.sin(a) * s * 0.48)], (255, 240, 120), lw(s) * 1.5)
    apple(cv, cx, cy, s * 0.85, col=(255, 200, 30), leaf=(90, 190, 70))
    cv.star(cx, cy + s * 0.05, s * 0.13, s * 0.06, "white", OUT, lw(s) * 0.6)


@_reg("sun")
def sun(cv, cx, cy, s):
    w = lw(s)
    for i in range(12):
        a = math.radians(i * 30)
        cv.poly([(cx + math.cos(a - 0.12) * s * 0.3, cy + math.sin(a - 0.12) * s * 0.3),
                 (cx + math.cos(a) * s * 0.47, cy + math.sin(a) * s * 0.47),
                 (cx + math.cos(a + 0.12) * s * 0.3, cy + math.sin(a + 0.12) * s * 0.3)], (255, 170, 40), OUT, w)
    cv.circle(cx, cy, s * 0.3, (255, 214, 60), OUT, w)
    for sx in (-1, 1):
        cv.circle(cx + sx * s * 0.1, cy - s * 0.04, s * 0.035, OUT, None, 0)
    cv.arc(cx, cy + s * 0.05, s * 0.12, s * 0.08, 20, 160, OUT, w)


@_reg("flower")
def flower(cv, cx, cy, s, col=(255, 110, 160)):
    w = lw(s)
    cv.line([(cx, cy + s * 0.05), (cx, cy + s * 0.46)], (80, 170, 70), w * 2.2)
    cv.ellipse(cx + s * 0.12, cy + s * 0.32, s * 0.12, s * 0.05, (100, 190, 80), OUT, w)
    for i in range(6):
        a = math.radians(i * 60)
        cv.circle(cx + math.cos(a) * s * 0.18, cy - s * 0.1 + math.sin(a) * s * 0.18, s * 0.13, col, OUT, w)
    cv.circle(cx, cy - s * 0.1, s * 0.12, (255, 214, 60), OUT, w)


@_reg("butterfly")
def butterfly(cv, cx, cy, s):
    w = lw(s)
    for sx in (-1, 1):
        cv.ellipse(cx + sx * s * 0.22, cy - s * 0.12, s * 0.22, s * 0.2, (120, 180, 255), OUT, w)
        cv.ellipse(cx + sx * s * 0.18, cy + s * 0.18, s * 0.15, s * 0.14, (255, 150, 200), OUT, w)
        cv.circle(cx + sx * s * 0.22, cy - s * 0.12, s * 0.07, "white", None, 0)
        cv.line([(cx, cy - s * 0.2), (cx + sx * s * 0.12, cy - s * 0.42)], OUT, w)
    cv.ellipse(cx, cy, s * 0.06, s * 0.26, (90, 60, 50), OUT, w)


@_reg("ball")
def ball(cv, cx, cy, s):
    w = lw(s)
    cv.circle(cx, cy, s * 0.42, (255, 90, 90), OUT, w)
    cv.ellipse(cx, cy, s * 0.42, s * 0.14, (255, 255, 255), None, 0)
    cv.ellipse(cx, cy, s * 0.14, s * 0.42, (80, 150, 240), None, 0)
    cv.circle(cx, cy, s * 0.42, None, OUT, w)
    cv.ellipse(cx - s * 0.18, cy - s * 0.2, s * 0.08, s * 0.05, (255, 255, 255, 200), None, 0)


@_reg("bird")
def bird(cv, cx, cy, s, col=(90, 170, 250)):
    w = lw(s)
    cv.ellipse(cx, cy + s * 0.05, s * 0.34, s * 0.26, col, OUT, w)
    cv.ellipse(cx - s * 0.04, cy + s * 0.06, s * 0.18, s * 0.12, shade(col, 0.8), OUT, w)
    cv.poly([(cx + s * 0.3, cy - s * 0.04), (cx + s * 0.46, cy + s * 0.02), (cx + s * 0.3, cy + s * 0.08)],
            (255, 170, 40), OUT, w)
    cv.circle(cx + s * 0.16, cy - s * 0.06, s * 0.045, OUT, None, 0)
    cv.poly([(cx - s * 0.3, cy), (cx - s * 0.46, cy - s * 0.12), (cx - s * 0.42, cy + s * 0.1)], col, OUT, w)


@_reg("star")
def star(cv, cx, cy, s, col=(255, 214, 60)):
    cv.star(cx, cy + s * 0.03, s * 0.46, s * 0.22, col, OUT, lw(s))
    cv.star(cx - s * 0.06, cy - s * 0.04, s * 0.12, s * 0.06, shade(col, 1.5), None, 0)


@_reg("heart")
def heart(cv, cx, cy, s, col=(255, 90, 130)):
    cv.heart(cx, cy, s * 0.44, col, OUT, lw(s))
    cv.ellipse(cx - s * 0.16, cy - s * 0.14, s * 0.07, s * 0.05, shade(col, 1.6), None, 0)


@_reg("balloon")
def balloon(cv, cx, cy, s, col=(255, 100, 120)):
    w = lw(s)
    cv.line([(cx, cy + s * 0.22), (cx - s * 0.05, cy + s * 0.34), (cx + s * 0.04, cy + s * 0.47)], OUT, w * 0.7)
    cv.poly([(cx - s * 0.05, cy + s * 0.24), (cx + s * 0.05, cy + s * 0.24), (cx, cy + s * 0.18)], col, OUT, w)
    cv.ellipse(cx, cy - s * 0.08, s * 0.28, s * 0.33, col, OUT, w)
    cv.ellipse(cx - s * 0.1, cy - s * 0.2, s * 0.06, s * 0.1, shade(col, 1.6), None, 0)


@_reg("present")
def present(cv, cx, cy, s, col=(90, 160, 250), rib=(255, 90, 110)):
    w = lw(s)
    cv.rect(cx - s * 0.36, cy - s * 0.12, cx + s * 0.36, cy + s * 0.4, col, OUT, w, r=s * 0.03)
    cv.rect(cx - s * 0.42, cy - s * 0.26, cx + s * 0.42, cy - s * 0.1, shade(col, 1.2), OUT, w, r=s * 0.03)
    cv.rect(cx - s * 0.07, cy - s * 0.26, cx + s * 0.07, cy + s * 0.4, rib, OUT, w)
    for sx in (-1, 1):
        cv.ellipse(cx + sx * s * 0.14, cy - s * 0.34, s * 0.13, s * 0.08, rib, OUT, w)
    cv.circle(cx, cy - s * 0.31, s * 0.06, shade(rib, 0.85), OUT, w)


@_reg("tree")
def tree(cv, cx, cy, s):
    w = lw(s)
    cv.rect(cx - s * 0.07, cy + s * 0.05, cx + s * 0.07, cy + s * 0.47, (160, 104, 60), OUT, w)
    cv.blob(cx, cy - s * 0.12, s * 0.32, (100, 196, 80), OUT, w, bumps=7, amp=0.15)
    for dx, dy in ((-0.12, -0.18), (0.1, -0.05), (0.15, -0.25)):
        cv.circle(cx + dx * s, cy + dy * s, s * 0.04, (240, 70, 70), OUT, w * 0.6)


@_reg("car")
def car(cv, cx, cy, s, col=(240, 80, 80)):
    w = lw(s)
    cv.rect(cx - s * 0.24, cy - s * 0.24, cx + s * 0.18, cy, shade(col, 1.1), OUT, w, r=s * 0.08)
    cv.rect(cx - s * 0.17, cy - s * 0.18, cx - s * 0.04, cy - s * 0.03, (190, 230, 255), OUT, w * 0.7, r=s * 0.02)
    cv.rect(cx + s * 0.0, cy - s * 0.18, cx + s * 0.12, cy - s * 0.03, (190, 230, 255), OUT, w * 0.7, r=s * 0.02)
    cv.rect(cx - s * 0.44, cy - s * 0.04, cx + s * 0.44, cy + s * 0.2, col, OUT, w, r=s * 0.08)
    cv.circle(cx + s * 0.38, cy + s * 0.04, s * 0.04, (255, 240, 120), OUT, w * 0.6)
    for sx in (-1, 1):
        cv.circle(cx + sx * s * 0.25, cy + s * 0.22, s * 0.11, (60, 60, 70), OUT, w)
        cv.circle(cx + sx * s * 0.25, cy + s * 0.22, s * 0.045, (200, 200, 210), None, 0)


@_reg("boat")
def boat(cv, cx, cy, s):
    w = lw(s)
    cv.line([(cx, cy - s * 0.42), (cx, cy + s * 0.1)], (120, 80, 40), w * 1.5)
    cv.poly([(cx + s * 0.03, cy - s * 0.4), (cx + s * 0.36, cy + s * 0.02), (cx + s * 0.03, cy + s * 0.02)],
            "white", OUT, w)
    cv.poly([(cx - s * 0.03, cy - s * 0.3), (cx - s * 0.28, cy + s * 0.02), (cx - s * 0.03, cy + s * 0.02)],
            (255, 214, 60), OUT, w)
    cv.poly([(cx - s * 0.44, cy + s * 0.08), (cx + s * 0.44, cy + s * 0.08), (cx + s * 0.3, cy + s * 0.34),
             (cx - s * 0.3, cy + s * 0.34)], (240, 90, 80), OUT, w)


@_reg("fish")
def fish(cv, cx, cy, s, col=(255, 150, 50)):
    w = lw(s)
    cv.poly([(cx + s * 0.2, cy), (cx + s * 0.46, cy - s * 0.2), (cx + s * 0.42, cy), (cx + s * 0.46, cy + s * 0.2)],
            shade(col, 0.9), OUT, w)
    cv.ellipse(cx - s * 0.06, cy, s * 0.32, s * 0.22, col, OUT, w)
    cv.circle(cx - s * 0.2, cy - s * 0.04, s * 0.05, "white", OUT, w * 0.6)
    cv.arc(cx + s * 0.02, cy, s * 0.06, s * 0.14, -70, 70, OUT, w * 0.8)


@_reg("cake")
def cake(cv, cx, cy, s):
    w = lw(s)
    cv.rect(cx - s * 0.36, cy - s * 0.02, cx + s * 0.36, cy + s * 0.36, (255, 210, 160), OUT, w, r=s * 0.04)
    cv.rect(cx - s * 0.36, cy - s * 0.1, cx + s * 0.36, cy + s * 0.06, (255, 140, 180), OUT, w, r=s * 0.04)
    cv.rect(cx - s * 0.03, cy - s * 0.34, cx + s * 0.03, cy - s * 0.1, (120, 180, 255), OUT, w * 0.7)
    cv.ellipse(cx, cy - s * 0.4, s * 0.04, s * 0.07, (255, 170, 40), OUT, w * 0.6)
    cv.circle(cx + s * 0.2, cy - s * 0.14, s * 0.05, (240, 60, 60), OUT, w * 0.6)


@_reg("icecream")
def icecream(cv, cx, cy, s):
    w = lw(s)
    cv.poly([(cx - s * 0.2, cy - s * 0.02), (cx + s * 0.2, cy - s * 0.02), (cx, cy + s * 0.46)], (230, 170, 90),
            OUT, w)
    cv.circle(cx, cy - s * 0.14, s * 0.22, (255, 170, 200), OUT, w)
    cv.circle(cx, cy - s * 0.34, s * 0.14, (160, 110, 80), OUT, w)
    cv.circle(cx + s * 0.04, cy - s * 0.48, s * 0.05, (240, 60, 60), OUT, w * 0.6)


@_reg("kite")
def kite(cv, cx, cy, s):
    w = lw(s)
    cv.line([(cx, cy + s * 0.2), (cx - s * 0.1, cy + s * 0.34), (cx + s * 0.06, cy + s * 0.46)], OUT, w * 0.7)
    cv.poly([(cx, cy - s * 0.44), (cx + s * 0.28, cy - s * 0.1), (cx, cy + s * 0.22), (cx - s * 0.28, cy - s * 0.1)],
            (255, 214, 60), OUT, w)
    cv.poly([(cx, cy - s * 0.44), (cx + s * 0.28, cy - s * 0.1), (cx, cy - s * 0.1)], (255, 100, 100), OUT, w)
    cv.poly([(cx, cy + s * 0.22), (cx - s * 0.28, cy - s * 0.1), (cx, cy - s * 0.1)], (255, 100, 100), OUT, w)


@_reg("rainbow")
def rainbow(cv, cx, cy, s):
    cols = [(240, 70, 70), (255, 160, 50), (255, 220, 60), (110, 200, 90), (80, 150, 240), (150, 110, 220)]
    w = s * 0.05
    for i, c in enumerate(cols):
        r = s * 0.44 - i * w
        cv.arc(cx, cy + s * 0.18, r, r, 180, 360, c, w)
    cv.cloud(cx - s * 0.34, cy + s * 0.2, s * 0.3)
    cv.cloud(cx + s * 0.34, cy + s * 0.2, s * 0.3)


@_reg("mushroom")
def mushroom(cv, cx, cy, s):
    w = lw(s)
    cv.rect(cx - s * 0.12, cy - s * 0.02, cx + s * 0.12, cy + s * 0.38, (255, 240, 210), OUT, w, r=s * 0.06)
    cv.poly([(cx - s * 0.42, cy + s * 0.04)] + [(cx + math.cos(math.radians(a)) * s * 0.42,
             cy + s * 0.04 - math.sin(math.radians(a)) * s * 0.38) for a in range(180, -1, -10)], (240, 70, 70),
            OUT, w)
    for dx, dy, r in ((-0.2, -0.08, 0.06), (0.05, -0.22, 0.07), (0.24, -0.05, 0.05)):
        cv.circle(cx + dx * s, cy + dy * s, r * s, "white", None, 0)


@_reg("house")
def house(cv, cx, cy, s, col=(255, 230, 170), roof=(230, 80, 70)):
    w = lw(s)
    cv.rect(cx - s * 0.32, cy - s * 0.06, cx + s * 0.32, cy + s * 0.42, col, OUT, w)
    cv.poly([(cx - s * 0.42, cy - s * 0.02), (cx, cy - s * 0.42), (cx + s * 0.42, cy - s * 0.02)], roof, OUT, w)
    cv.rect(cx - s * 0.08, cy + s * 0.16, cx + s * 0.08, cy + s * 0.42, (160, 104, 60), OUT, w)
    cv.rect(cx + s * 0.14, cy + s * 0.04, cx + s * 0.26, cy + s * 0.16, (190, 230, 255), OUT, w * 0.7)
    cv.rect(cx - s * 0.26, cy + s * 0.04, cx - s * 0.14, cy + s * 0.16, (190, 230, 255), OUT, w * 0.7)


@_reg("key")
def key(cv, cx, cy, s):
    w = lw(s)
    cv.rect(cx - s * 0.06, cy - s * 0.05, cx + s * 0.42, cy + s * 0.05, (255, 200, 50), OUT, w)
    cv.rect(cx + s * 0.26, cy + s * 0.04, cx + s * 0.32, cy + s * 0.16, (255, 200, 50), OUT, w)
    cv.rect(cx + s * 0.36, cy + s * 0.04, cx + s * 0.42, cy + s * 0.2, (255, 200, 50), OUT, w)
    cv.circle(cx - s * 0.2, cy, s * 0.2, (255, 200, 50), OUT, w)
    cv.circle(cx - s * 0.2, cy, s * 0.08, (255, 255, 255, 0), OUT, w)


@_reg("shoe")
def shoe(cv, cx, cy, s):
    w = lw(s)
    cv.poly([(cx - s * 0.3, cy - s * 0.28), (cx - s * 0.05, cy - s * 0.28), (cx, cy - s * 0.02),
             (cx + s * 0.4, cy + s * 0.06), (cx + s * 0.42, cy + s * 0.22), (cx - s * 0.34, cy + s * 0.22)],
            (240, 80, 80), OUT, w)
    cv.rect(cx - s * 0.36, cy + s * 0.16, cx + s * 0.44, cy + s * 0.28, "white", OUT, w, r=s * 0.05)
    for i in range(3):
        cv.line([(cx - s * 0.12 + i * s * 0.06, cy - s * 0.14 + i * s * 0.04),
                 (cx - s * 0.02 + i * s * 0.06, cy - s * 0.18 + i * s * 0.04)], "white", w)


@_reg("cup")
def cup(cv, cx, cy, s):
    w = lw(s)
    cv.arc(cx + s * 0.26, cy + s * 0.02, s * 0.14, s * 0.14, -90, 90, OUT, w * 3)
    cv.arc(cx + s * 0.26, cy + s * 0.02, s * 0.14, s * 0.14, -90, 90, (120, 200, 255), w * 1.4)
    cv.rect(cx - s * 0.3, cy - s * 0.22, cx + s * 0.28, cy + s * 0.3, (120, 200, 255), OUT, w, r=s * 0.1)
    cv.heart(cx - s * 0.01, cy + s * 0.04, s * 0.12, (255, 110, 150), OUT, w * 0.6)


@_reg("umbrella")
def umbrella(cv, cx, cy, s):
    w = lw(s)
    cv.line([(cx, cy - s * 0.1), (cx, cy + s * 0.34)], OUT, w * 1.4)
    cv.arc(cx + s * 0.07, cy + s * 0.34, s * 0.07, s * 0.07, 0, 180, OUT, w * 1.4)
    pts = [(cx - s * 0.44, cy)] + [(cx + math.cos(math.radians(a)) * s * 0.44,
                                    cy - math.sin(math.radians(a)) * s * 0.4) for a in range(180, -1, -10)]
    cv.poly(pts, (150, 110, 230), OUT, w)
    cv.poly([(cx - s * 0.15, cy), (cx, cy - s * 0.4), (cx + s * 0.15, cy)], (255, 214, 60), OUT, w * 0.7)


@_reg("clock")
def clock(cv, cx, cy, s):
    w = lw(s)
    for sx in (-1, 1):
        cv.circle(cx + sx * s * 0.26, cy - s * 0.32, s * 0.1, (255, 200, 50), OUT, w)
    cv.circle(cx, cy + s * 0.04, s * 0.38, (255, 110, 110), OUT, w)
    cv.circle(cx, cy + s * 0.04, s * 0.3, "white", OUT, w * 0.7)
    cv.line([(cx, cy + s * 0.04), (cx, cy - s * 0.18)], OUT, w * 1.2)
    cv.line([(cx, cy + s * 0.04), (cx + s * 0.14, cy + s * 0.1)], OUT, w * 1.2)


@_reg("book")
def book(cv, cx, cy, s):
    w = lw(s)
    cv.rect(cx - s * 0.34, cy - s * 0.4, cx + s * 0.34, cy + s * 0.4, (90, 150, 240), OUT, w, r=s * 0.04)
    cv.rect(cx - s * 0.34, cy - s * 0.4, cx - s * 0.22, cy + s * 0.4, (60, 110, 200), OUT, w)
    cv.star(cx + s * 0.06, cy - s * 0.05, s * 0.16, s * 0.08, (255, 214, 60), OUT, w * 0.7)


@_reg("pencil")
def pencil(cv, cx, cy, s):
    w = lw(s)
    cv.poly([(cx - s * 0.3, cy + s * 0.3), (cx + s * 0.22, cy - s * 0.22), (cx + s * 0.32, cy - s * 0.12),
             (cx - s * 0.2, cy + s * 0.4)], (255, 200, 50), OUT, w)
    cv.poly([(cx - s * 0.3, cy + s * 0.3), (cx - s * 0.2, cy + s * 0.4), (cx - s * 0.42, cy + s * 0.44)],
            (250, 220, 180), OUT, w)
    cv.poly([(cx + s * 0.22, cy - s * 0.22), (cx + s * 0.32, cy - s * 0.12), (cx + s * 0.4, cy - s * 0.2),
             (cx + s * 0.3, cy - s * 0.3)], (255, 140, 170), OUT, w)


@_reg("glasses")
def glasses(cv, cx, cy, s):
    w = lw(s)
    for sx in (-1, 1):
        cv.circle(cx + sx * s * 0.22, cy, s * 0.17, (200, 235, 255), OUT, w * 1.6)
    cv.arc(cx, cy, s * 0.06, s * 0.05, 200, 340, OUT, w * 1.4)
    cv.line([(cx - s * 0.39, cy - s * 0.03), (cx - s * 0.46, cy - s * 0.1)], OUT, w * 1.4)
    cv.line([(cx + s * 0.39, cy - s * 0.03), (cx + s * 0.46, cy - s * 0.1)], OUT, w * 1.4)


@_reg("hat")
def hat(cv, cx, cy, s):
    w = lw(s)
    cv.ellipse(cx, cy + s * 0.18, s * 0.44, s * 0.12, (90, 150, 240), OUT, w)
    cv.poly([(cx - s * 0.24, cy + s * 0.18)] + [(cx + math.cos(math.radians(a)) * s * 0.24,
             cy + s * 0.18 - math.sin(math.radians(a)) * s * 0.4) for a in range(180, -1, -10)], (90, 150, 240),
            OUT, w)
    cv.rect(cx - s * 0.24, cy + s * 0.04, cx + s * 0.24, cy + s * 0.13, (255, 214, 60), OUT, w * 0.7)


@_reg("sock")
def sock(cv, cx, cy, s):
    w = lw(s)
    cv.poly([(cx - s * 0.16, cy - s * 0.4), (cx + s * 0.12, cy - s * 0.4), (cx + s * 0.12, cy + s * 0.1),
             (cx + s * 0.38, cy + s * 0.2), (cx + s * 0.36, cy + s * 0.4), (cx - s * 0.12, cy + s * 0.4),
             (cx - s * 0.16, cy + s * 0.2)], (110, 200, 90), OUT, w)
    cv.rect(cx - s * 0.16, cy - s * 0.4, cx + s * 0.12, cy - s * 0.28, "white", OUT, w)
    cv.rect(cx - s * 0.16, cy - s * 0.12, cx + s * 0.12, cy - s * 0.04, (255, 214, 60), None, 0)


@_reg("spoon")
def spoon(cv, cx, cy, s):
    w = lw(s)
    cv.capsule(cx - s * 0.34, cy + s * 0.34, cx + s * 0.08, cy - s * 0.08, s * 0.05, (200, 200, 215), OUT, w)
    cv.ellipse(cx + s * 0.18, cy - s * 0.18, s * 0.17, s * 0.22, (210, 210, 225), OUT, w)


@_reg("bell")
def bell(cv, cx, cy, s):
    w = lw(s)
    cv.circle(cx, cy + s * 0.3, s * 0.08, (230, 160, 40), OUT, w)
    pts = [(cx - s * 0.36, cy + s * 0.26)] + [(cx + math.cos(math.radians(a)) * s * 0.28,
             cy - s * 0.04 - math.sin(math.radians(a)) * s * 0.34) for a in range(180, -1, -10)] + \
          [(cx + s * 0.36, cy + s * 0.26)]
    cv.poly(pts, (255, 200, 50), OUT, w)
    cv.circle(cx, cy - s * 0.4, s * 0.05, (255, 200, 50), OUT, w)


@_reg("candy")
def candy(cv, cx, cy, s):
    w = lw(s)
    for sx in (-1, 1):
        cv.poly([(cx + sx * s * 0.2, cy), (cx + sx * s * 0.44, cy - s * 0.18), (cx + sx * s * 0.44, cy + s * 0.18)],
                (255, 120, 170), OUT, w)
    cv.circle(cx, cy, s * 0.22, (255, 160, 200), OUT, w)
    cv.arc(cx, cy, s * 0.12, s * 0.12, 0, 300, "white", w * 1.2)


@_reg("bomb")
def bomb(cv, cx, cy, s, lit=0):
    w = lw(s)
    cv.line([(cx + s * 0.16, cy - s * 0.22), (cx + s * 0.3, cy - s * 0.36)], (150, 110, 70), w * 1.6)
    cv.circle(cx - s * 0.02, cy + s * 0.08, s * 0.34, (60, 60, 80), OUT, w)
    cv.rect(cx + s * 0.06, cy - s * 0.3, cx + s * 0.22, cy - s * 0.16, (120, 120, 140), OUT, w)
    cv.ellipse(cx - s * 0.14, cy - s * 0.04, s * 0.08, s * 0.05, (140, 140, 170), None, 0)
    col = (255, 220, 60) if lit == 0 else (255, 120, 40)
    cv.star(cx + s * 0.32, cy - s * 0.4, s * (0.12 if lit == 0 else 0.16), s * 0.05, col, OUT, w * 0.6, n=6)


@_reg("boom")
def boom(cv, cx, cy, s, big=0):
    w = lw(s)
    r = 0.46 if big else 0.36
    cv.star(cx, cy, s * r, s * r * 0.55, (255, 150, 40), OUT, w, n=10)
    cv.star(cx, cy, s * r * 0.65, s * r * 0.35, (255, 230, 80), None, 0, n=10, rot=-72)
    cv.circle(cx, cy, s * r * 0.22, "white", None, 0)


@_reg("cloud")
def cloud(cv, cx, cy, s):
    cv.cloud(cx, cy + s * 0.05, s * 0.86, "white", OUT, lw(s) * 0.8)


@_reg("sparkle")
def sparkle(cv, cx, cy, s, col=(255, 236, 120)):
    cv.star(cx, cy, s * 0.48, s * 0.12, col, OUT, lw(s) * 0.7, n=4)
    cv.circle(cx, cy, s * 0.08, "white", None, 0)


@_reg("acorn")
def acorn(cv, cx, cy, s):
    w = lw(s)
    cv.ellipse(cx, cy + s * 0.1, s * 0.24, s * 0.3, (200, 140, 70), OUT, w)
    cv.ellipse(cx, cy - s * 0.16, s * 0.3, s * 0.14, (140, 90, 50), OUT, w)
    cv.line([(cx, cy - s * 0.28), (cx + s * 0.06, cy - s * 0.4)], (120, 80, 40), w * 1.4)


@_reg("carrot")
def carrot(cv, cx, cy, s):
    w = lw(s)
    for a in (-30, 0, 30):
        r = math.radians(a - 90)
        cv.ellipse(cx + math.cos(r) * s * 0.24, cy - s * 0.2 + math.sin(r) * s * 0.16, s * 0.06, s * 0.14,
                   (100, 190, 80), OUT, w)
    cv.poly([(cx - s * 0.16, cy - s * 0.24), (cx + s * 0.16, cy - s * 0.24), (cx, cy + s * 0.46)],
            (255, 140, 40), OUT, w)


@_reg("toy_block")
def toy_block(cv, cx, cy, s):
    w = lw(s)
    cv.rect(cx - s * 0.36, cy - s * 0.36, cx + s * 0.36, cy + s * 0.36, (255, 214, 60), OUT, w, r=s * 0.06)
    cv.text(cx, cy + s * 0.02, "가", s * 0.5, (240, 80, 80))


@_reg("shell")
def shell(cv, cx, cy, s):
    w = lw(s)
    pts = [(cx, cy + s * 0.36)] + [(cx + math.cos(math.radians(a)) * s * 0.42,
             cy + s * 0.1 - math.sin(math.radians(a)) * s * 0.36) for a in range(170, 9, -10)]
    cv.poly(pts, (255, 190, 200), OUT, w)
    for a in (150, 120, 90, 60, 30):
        r = math.radians(a)
        cv.line([(cx, cy + s * 0.34), (cx + math.cos(r) * s * 0.36, cy + s * 0.1 - math.sin(r) * s * 0.3)],
                shade((255, 190, 200), 0.8), w * 0.8)


@_reg("lamp")
def lamp(cv, cx, cy, s):
    w = lw(s)
    cv.line([(cx, cy - s * 0.05), (cx, cy + s * 0.36)], OUT, w * 1.5)
    cv.ellipse(cx, cy + s * 0.4, s * 0.2, s * 0.05, (160, 104, 60), OUT, w)
    cv.poly([(cx - s * 0.16, cy - s * 0.38), (cx + s * 0.16, cy - s * 0.38), (cx + s * 0.3, cy - s * 0.02),
             (cx - s * 0.3, cy - s * 0.02)], (255, 230, 120), OUT, w)


@_reg("teddy")
def teddy(cv, cx, cy, s):
    w = lw(s)
    col = (200, 140, 90)
    for sx in (-1, 1):
        cv.circle(cx + sx * s * 0.2, cy - s * 0.36, s * 0.1, col, OUT, w)
        cv.circle(cx + sx * s * 0.22, cy + s * 0.34, s * 0.11, col, OUT, w)
    cv.ellipse(cx, cy + s * 0.16, s * 0.24, s * 0.24, col, OUT, w)
    cv.circle(cx, cy - s * 0.18, s * 0.22, col, OUT, w)
    cv.ellipse(cx, cy - s * 0.12, s * 0.09, s * 0.07, (240, 210, 170), None, 0)
    for sx in (-1, 1):
        cv.circle(cx + sx * s * 0.08, cy - s * 0.23, s * 0.025, OUT, None, 0)
