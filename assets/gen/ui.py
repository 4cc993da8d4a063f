"""Buttons, panels, marks and effect frames shared by the menus, popups and activities."""
import math

from PIL import Image

import characters
import jigsaw
import objects
from draw import Canvas, OUT, fit_into, font, rgba, shade
from recipes import recipe

BROWN_TEXT = (73, 42, 21)


def _panel(cv, x0, y0, x1, y1, col, r=28, border=(255, 255, 255), w=4):
    cv.rect(x0 + 4, y0 + 8, x1 + 4, y1 + 8, (0, 0, 0, 60), None, 0, r=r)
    cv.rect(x0, y0, x1, y1, border, OUT, w, r=r)
    cv.rect(x0 + 10, y0 + 10, x1 - 10, y1 - 10, col, None, 0, r=max(4, r - 8))


@recipe("panel")
def panel(w, h, col=(255, 246, 226), header=None, r=30, header_bottom=70, icon=None):
    """A rounded cream panel; `header` colours a band along its top down to `header_bottom`,
    which a panel whose title sits lower sets so the title lies inside the band. `icon` names
    what the band shows when no title text is laid over it (the same in every language)."""
    cv = Canvas(w, h, ss=2)
    _panel(cv, 4, 4, w - 10, h - 12, col, r=r)
    if header:
        cv.rect(14, 14, w - 20, header_bottom, rgba(header), None, 0, r=r - 10)
        if icon:
            _icon(cv, icon, w / 2, (14 + header_bottom) / 2, (header_bottom - 14) * 0.85)
    return cv.finish()


@recipe("button")
def button(w, h, col=(255, 150, 48), text=None, size=26, icon=None):
    cv = Canvas(w, h, ss=3)
    cv.rect(3, 7, w - 3, h - 2, shade(col, 0.7), OUT, 3, r=h * 0.4)
    cv.rect(3, 3, w - 3, h - 7, col, OUT, 3, r=h * 0.4)
    cv.rect(w * 0.12, 8, w * 0.88, h * 0.38, shade(col, 1.35), None, 0, r=h * 0.18)
    if text:
        cv.text(w / 2, h / 2 - 2, text, size, "white", stroke=2.5, stroke_fill=shade(col, 0.55))
    if icon:
        _icon(cv, icon, w / 2, h / 2 - 2, min(w, h) * 0.6)
    return cv.finish()


def _icon(cv, name, cx, cy, s):
    w = max(2.5, s / 14)
    if name == "home":
        cv.poly([(cx - s * 0.45, cy), (cx, cy - s * 0.45), (cx + s * 0.45, cy)], "white", OUT, w)
        cv.rect(cx - s * 0.3, cy - s * 0.02, cx + s * 0.3, cy + s * 0.4, "white", OUT, w)
        cv.rect(cx - s * 0.1, cy + s * 0.14, cx + s * 0.1, cy + s * 0.4, (255, 170, 60), OUT, w * 0.8)
    elif name in ("sound", "mute"):
        cv.poly([(cx - s * 0.4, cy - s * 0.14), (cx - s * 0.2, cy - s * 0.14), (cx + s * 0.05, cy - s * 0.38),
                 (cx + s * 0.05, cy + s * 0.38), (cx - s * 0.2, cy + s * 0.14), (cx - s * 0.4, cy + s * 0.14)],
                "white", OUT, w)
        if name == "sound":
            cv.arc(cx + s * 0.1, cy, s * 0.16, s * 0.2, -50, 50, "white", w * 1.1)
            cv.arc(cx + s * 0.1, cy, s * 0.3, s * 0.36, -50, 50, "white", w * 1.1)
        else:
            cv.line([(cx + s * 0.15, cy - s * 0.18), (cx + s * 0.42, cy + s * 0.18)], (240, 60, 60), w * 1.5)
            cv.line([(cx + s * 0.15, cy + s * 0.18), (cx + s * 0.42, cy - s * 0.18)], (240, 60, 60), w * 1.5)
    elif name == "play":
        cv.poly([(cx - s * 0.25, cy - s * 0.35), (cx + s * 0.38, cy), (cx - s * 0.25, cy + s * 0.35)], "white",
                OUT, w)
    elif name == "pause":
        cv.rect(cx - s * 0.28, cy - s * 0.32, cx - s * 0.06, cy + s * 0.32, "white", OUT, w, r=s * 0.05)
        cv.rect(cx + s * 0.06, cy - s * 0.32, cx + s * 0.28, cy + s * 0.32, "white", OUT, w, r=s * 0.05)
    elif name == "close":
        cv.line([(cx - s * 0.26, cy - s * 0.26), (cx + s * 0.26, cy + s * 0.26)], "white", w * 2.2)
        cv.line([(cx - s * 0.26, cy + s * 0.26), (cx + s * 0.26, cy - s * 0.26)], "white", w * 2.2)
    elif name == "gear":
        for i in range(8):
            a = math.radians(i * 45)
            cv.capsule(cx, cy, cx + math.cos(a) * s * 0.4, cy + math.sin(a) * s * 0.4, s * 0.1, "white", None, 0)
        cv.circle(cx, cy, s * 0.3, "white", OUT, w)
        cv.circle(cx, cy, s * 0.12, (120, 120, 140), OUT, w)


@recipe("round_button")
def round_button(w, h, col=(255, 150, 48), icon="home"):
    cv = Canvas(w, h, ss=3)
    r = min(w, h) / 2 - 4
    cv.circle(w / 2, h / 2 + 3, r, shade(col, 0.7), OUT, 3)
    cv.circle(w / 2, h / 2, r, col, OUT, 3)
    cv.ellipse(w / 2, h / 2 - r * 0.5, r * 0.6, r * 0.3, shade(col, 1.35), None, 0)
    _icon(cv, icon, w / 2, h / 2, r * 1.2)
    return cv.finish()


@recipe("check_box")
def check_box(w, h):
    cv = Canvas(w, h, ss=3)
    cv.rect(3, 3, w - 3, h - 3, "white", BROWN_TEXT, 3, r=6)
    return cv.finish()


@recipe("check_mark")
def check_mark(w, h):
    cv = Canvas(w, h, ss=3)
    cv.line([(w * 0.16, h * 0.52), (w * 0.42, h * 0.78), (w * 0.9, h * 0.18)], OUT, w * 0.2)
    cv.line([(w * 0.16, h * 0.52), (w * 0.42, h * 0.78), (w * 0.9, h * 0.18)], (240, 80, 80), w * 0.12)
    return cv.finish()


@recipe("form_row")
def form_row(w, h, selected=False):
    """A consent row. The plain frame is drawn over the highlight, so it keeps its inside clear."""
    cv = Canvas(w, h, ss=2)
    if selected:
        cv.rect(2, 2, w - 2, h - 2, (255, 226, 120), (255, 160, 40), 4, r=h / 2)
    else:
        cv.rect(2, 2, w - 2, h - 2, (255, 255, 255, 70), (200, 160, 120), 3, r=h / 2)
    return cv.finish()


@recipe("privacy_background")
def privacy_background(w, h):
    cv = Canvas(w, h, ss=1)
    cv.vgrad(0, 0, w, h, (255, 224, 170), (255, 190, 200))
    for i in range(14):
        x = (i * 173) % w
        y = (i * 97) % h
        cv.star(x, y, 26, 11, (255, 255, 255, 110), None, 0)
    im = cv.finish()
    fig = characters.figure_cropped("tamiro", 220, "happy", "wave")
    im.alpha_composite(fig, (30, h - fig.height - 10))
    fig2 = characters.figure_cropped("tumbo", 200, "smile", "stand")
    im.alpha_composite(fig2, (w - fig2.width - 30, h - fig2.height - 10))
    return im


@recipe("header_board")
def header_board(w, h):
    cv = Canvas(w, h, ss=2)
    cv.rect(4, 10, w - 4, h - 4, (255, 255, 255, 200), OUT, 3, r=22)
    cv.rect(14, 20, w - 14, h - 14, (120, 200, 255, 120), None, 0, r=16)
    return cv.finish()


@recipe("title")
def title(w, h, text="타미로와 친구들"):
    cv = Canvas(w, h, ss=2)
    cols = [(255, 110, 90), (255, 170, 40), (255, 214, 60), (110, 200, 90), (80, 160, 240), (170, 120, 230),
            (255, 120, 170)]
    # Letters bob up and down in turn, set at their own widths so the words read as words: a
    # little air between letters, a narrow gap between words, the whole line centred.
    size, stroke, air = h * 0.58, 6, 7
    f = font(int(size * cv.ss))
    widths = [size * 0.3 if ch == " " else f.getlength(ch) / cv.ss + air for ch in text]
    x = (w - sum(widths)) / 2
    letter = 0
    for ch, cw in zip(text, widths):
        if ch != " ":
            cx, cy = x + cw / 2, h / 2 + (5 if letter % 2 else -5)
            cv.text(cx + 3, cy + 4, ch, size, (0, 0, 0, 70))
            cv.text(cx, cy, ch, size, cols[letter % len(cols)], stroke=stroke, stroke_fill="white")
            letter += 1
        x += cw
    return cv.finish()


GAME_ICON_ART = {
    "03_03": ("스티커 버스", (255, 180, 60)),
    "03_04": ("생일 파티", (255, 120, 170)),
    "03_05": ("숨바꼭질", (110, 200, 90)),
    "03_06": ("사과 비행기", (90, 170, 250)),
    "03_07": ("동물원 나들이", (255, 200, 40)),
    "03_11": ("숲속 탐험", (80, 190, 130)),
    "03_20": ("말랑 우보", (170, 120, 230)),
}


@recipe("game_icon")
def game_icon(w, h, game="03_03"):
    label, col = GAME_ICON_ART[game]
    cv = Canvas(w, h, ss=2)
    cv.rect(4, 8, w - 4, h - 2, shade(col, 0.65), OUT, 4, r=26)
    cv.rect(4, 4, w - 4, h - 8, col, OUT, 4, r=26)
    cv.rect(14, 14, w - 14, h - 48, (255, 255, 255, 235), None, 0, r=18)
    cv.text(w / 2, h - 28, label, 24, "white", stroke=3, stroke_fill=shade(col, 0.5))
    im = cv.finish()
    art_w, art_h = w - 36, h - 70
    art = _icon_art(game, art_w, art_h)
    im.alpha_composite(art, (18, 18))
    return im


def _icon_art(game, w, h):
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))

    def put(im, cx, cy, hh):
        im = fit_into(im, int(hh * 1.6), int(hh))
        out.alpha_composite(im, (int(cx - im.width / 2), int(cy - im.height / 2)))

    if game == "03_03":
        import scenes
        put(scenes.sketch_art("03_03"), w * 0.64, h * 0.55, h * 0.75)
        put(characters.figure_cropped("nilo", 120, "happy", "cheer"), w * 0.2, h * 0.5, h * 0.95)
    elif game == "03_04":
        put(objects.item("cake", 120), w * 0.35, h * 0.55, h * 0.8)
        put(characters.figure_cropped("gadi", 120, "happy", "cheer"), w * 0.75, h * 0.5, h * 0.95)
    elif game == "03_05":
        put(objects.item("tree", 120), w * 0.3, h * 0.5, h * 0.95)
        put(characters.figure_cropped("tumbo", 120, "wink", "wave"), w * 0.7, h * 0.55, h * 0.85)
    elif game == "03_06":
        put(plane_image(0, False), w * 0.45, h * 0.5, h * 0.8)
        put(objects.item("apple", 80), w * 0.85, h * 0.3, h * 0.4)
    elif game == "03_07":
        import scenes
        put(scenes.sketch_art("03_07"), w * 0.38, h * 0.52, h * 0.9)
        put(characters.figure_cropped("tamiro", 120, "happy", "wave"), w * 0.82, h * 0.55, h * 0.8)
    elif game == "03_11":
        put(objects.item("mushroom", 100), w * 0.25, h * 0.6, h * 0.6)
        put(objects.item("tree", 100), w * 0.7, h * 0.5, h * 0.95)
    elif game == "03_20":
        put(characters.figure_cropped("wubo", 120, "happy", "cheer"), w * 0.5, h * 0.5, h * 0.95)
    return out


@recipe("loading")
def loading(w, h, step=1):
    cv = Canvas(w, h, ss=3)
    cols = [(255, 110, 90), (255, 200, 50), (110, 200, 90)]
    for i in range(3):
        up = 12 if i == step - 1 else 0
        cv.circle(w / 2 + (i - 1) * w * 0.3, h * 0.6 - up, h * 0.22, cols[i], OUT, 3)
    return cv.finish()


@recipe("toast_background")
def toast_background(w, h):
    cv = Canvas(w, h, ss=3)
    cv.rect(3, 3, w - 3, h - 3, (255, 252, 240), OUT, 4, r=28)
    cv.rect(12, 12, w - 12, h - 12, None, (255, 200, 120), 2, r=20)
    return cv.finish()


@recipe("icon_badge")
def icon_badge(w, h, badge="privacy"):
    kind = badge
    cv = Canvas(w, h, ss=3)
    cx, cy, s = w / 2, h / 2, min(w, h)
    if kind == "privacy":
        cv.poly([(cx, cy - s * 0.45), (cx + s * 0.38, cy - s * 0.3), (cx + s * 0.32, cy + s * 0.15),
                 (cx, cy + s * 0.45), (cx - s * 0.32, cy + s * 0.15), (cx - s * 0.38, cy - s * 0.3)],
                (90, 170, 250), OUT, 4)
        cv.rect(cx - s * 0.15, cy - s * 0.04, cx + s * 0.15, cy + s * 0.2, (255, 214, 60), OUT, 3, r=4)
        cv.arc(cx, cy - s * 0.05, s * 0.1, s * 0.12, 180, 360, OUT, 4)
    elif kind == "wifi":
        for i, r in enumerate((0.42, 0.3, 0.18)):
            cv.arc(cx, cy + s * 0.28, s * r, s * r, 225, 315, (90, 170, 250), s * 0.07)
        cv.circle(cx, cy + s * 0.28, s * 0.06, (90, 170, 250), OUT, 2)
        cv.circle(cx + s * 0.28, cy - s * 0.28, s * 0.14, (240, 80, 80), OUT, 3)
        cv.text(cx + s * 0.28, cy - s * 0.28, "!", s * 0.2, "white")
    elif kind == "maintenance":
        cv.poly([(cx, cy - s * 0.42), (cx + s * 0.3, cy + s * 0.36), (cx - s * 0.3, cy + s * 0.36)],
                (255, 150, 40), OUT, 4)
        cv.poly([(cx - s * 0.12, cy - s * 0.08), (cx + s * 0.12, cy - s * 0.08), (cx + s * 0.17, cy + s * 0.06),
                 (cx - s * 0.17, cy + s * 0.06)], "white", None, 0)
        cv.rect(cx - s * 0.42, cy + s * 0.34, cx + s * 0.42, cy + s * 0.44, (255, 150, 40), OUT, 4, r=4)
    return cv.finish()


@recipe("countdown")
def countdown(w, h, text="3", col=(255, 110, 90)):
    cv = Canvas(w, h, ss=2)
    cv.circle(w / 2, h / 2, min(w, h) * 0.46, (255, 255, 255, 230), OUT, 5) if len(text) == 1 else \
        cv.rect(6, 10, w - 6, h - 10, (255, 255, 255, 230), OUT, 5, r=h * 0.35)
    cv.text(w / 2, h / 2 + 4, text, h * (0.7 if len(text) == 1 else 0.5), col, stroke=6, stroke_fill=OUT)
    return cv.finish()


@recipe("effect_star")
def effect_star(w, h, step=0):
    """Frame step of ten: a ring of stars flying out and fading."""
    cv = Canvas(w, h, ss=2)
    t = step / 9.0
    cx, cy = w / 2, h / 2
    R = w * (0.1 + 0.36 * t)
    alpha = int(255 * (1 - max(0.0, t - 0.5) * 2)) if t > 0.5 else 255
    cols = [(255, 220, 60), (255, 130, 170), (120, 200, 255), (140, 230, 110)]
    for i in range(8):
        a = math.radians(i * 45 + step * 8)
        s = w * (0.12 - 0.05 * t)
        cv.star(cx + math.cos(a) * R, cy + math.sin(a) * R, s, s * 0.45, rgba(cols[i % 4], alpha),
                rgba(OUT, alpha), 2)
    if step < 4:
        cv.circle(cx, cy, w * (0.08 + 0.06 * step), (255, 255, 230, 220 - step * 50), None, 0)
    return cv.finish()


@recipe("twinkle")
def twinkle(w, h):
    cv = Canvas(w, h, ss=4)
    cv.star(w / 2, h / 2, w * 0.48, w * 0.1, (255, 255, 200), None, 0, n=4)
    cv.circle(w / 2, h / 2, w * 0.14, "white", None, 0)
    return cv.finish()


@recipe("blingbling")
def blingbling(w, h):
    cv = Canvas(w, h, ss=4)
    cv.star(w / 2, h / 2, w * 0.46, w * 0.22, (255, 220, 60), (255, 150, 40), 2)
    cv.star(w / 2 - w * 0.05, h / 2 - h * 0.06, w * 0.14, w * 0.07, (255, 255, 220), None, 0)
    return cv.finish()


@recipe("tap_hand")
def tap_hand(w, h):
    """A cartoon hand seen from above, its index finger pointing down at the spot to tap, with two short
    tap lines at the tip; a thick white edge keeps it clear on any picture."""
    skin, cuff = (255, 214, 170), (90, 170, 250)
    cx, tip = w * 0.44, h * 0.8

    def hand(cv, fill, ol, grow):
        g = grow
        # Three curled fingers under the palm's right side, the thumb on its left, the palm, the cuff, the
        # pointing finger last, over the palm.
        for dx in (0.16, 0.3, 0.44):
            cv.rect(cx + w * dx - w * 0.065 - g, h * 0.38 - g, cx + w * dx + w * 0.065 + g, h * 0.6 + g,
                    fill, ol, 3, r=w * 0.065 + g)
        cv.ellipse(cx - w * 0.19, h * 0.4, w * 0.11 + g, h * 0.065 + g, fill, ol, 3)
        cv.rect(cx - w * 0.2 - g, h * 0.16 - g, cx + w * 0.52 + g, h * 0.5 + g, fill, ol, 3, r=w * 0.15 + g)
        cv.rect(cx - w * 0.16 - g, h * 0.05 - g, cx + w * 0.48 + g, h * 0.18 + g, cuff if ol else fill, ol, 3,
                r=w * 0.05 + g)
        cv.rect(cx - w * 0.085 - g, h * 0.3 - g, cx + w * 0.085 + g, tip + g, fill, ol, 3, r=w * 0.085 + g)

    cv = Canvas(w, h, ss=4)
    hand(cv, "white", None, w * 0.05)
    hand(cv, skin, OUT, 0)
    for a in (-1, 1):   # the tap lines beside the tip
        ends = [(cx + a * w * 0.14, tip + h * 0.03), (cx + a * w * 0.26, tip + h * 0.11)]
        cv.line(ends, "white", w * 0.08)
        cv.line(ends, (255, 150, 40), w * 0.045)
    return cv.finish()


@recipe("o_mark")
def o_mark(w, h):
    cv = Canvas(w, h, ss=3)
    r = min(w, h) / 2 - 8
    cv.circle(w / 2, h / 2, r, None, "white", 16)
    cv.circle(w / 2, h / 2, r, None, (60, 200, 90), 10)
    return cv.finish()


@recipe("x_mark")
def x_mark(w, h):
    cv = Canvas(w, h, ss=3)
    for a, b in (((0.2, 0.2), (0.8, 0.8)), ((0.2, 0.8), (0.8, 0.2))):
        cv.line([(w * a[0], h * a[1]), (w * b[0], h * b[1])], "white", w * 0.22)
    for a, b in (((0.2, 0.2), (0.8, 0.8)), ((0.2, 0.8), (0.8, 0.2))):
        cv.line([(w * a[0], h * a[1]), (w * b[0], h * b[1])], (240, 60, 60), w * 0.14)
    return cv.finish()


@recipe("wrong_overlay")
def wrong_overlay(w, h):
    """Frame of the spot-the-difference screen: a divider and the bottom strip with the counter badge."""
    cv = Canvas(w, h, ss=2)
    cv.rect(0, h - 120, w, h, (255, 236, 200), None, 0)
    cv.rect(0, h - 124, w, h - 116, (210, 140, 80), None, 0)
    cv.rect(w / 2 - 5, 0, w / 2 + 5, h - 120, "white", OUT, 2)
    cv.rect(3, 3, w - 3, h - 120, None, "white", 8)
    cv.circle(224, h - 58, 50, "white", (232, 63, 130), 6)
    cv.text(90, h - 58, "남은\n그림", 24, (232, 63, 130))
    return cv.finish()


@recipe("timer_frame")
def timer_frame(w, h):
    cv = Canvas(w, h, ss=2)
    cv.rect(2, 2, w - 2, h - 2, (120, 90, 70), OUT, 3, r=h / 2)
    cv.rect(10, 8, w - 10, h - 8, (60, 40, 30), None, 0, r=(h - 16) / 2)
    return cv.finish()


@recipe("timer_fill")
def timer_fill(w, h):
    cv = Canvas(w, h, ss=2)
    for i in range(w):
        t = i / w
        c = (int(255 - 120 * t), int(90 + 130 * t), 70, 255)
        cv.d.line([(i * 2, 0), (i * 2, h * 2)], fill=c, width=2)
    cv.rect(0, 2, w, h * 0.4, (255, 255, 255, 90), None, 0, r=4)
    im = cv.finish()
    return im


@recipe("bomb")
def bomb(w, h, lit=0):
    return objects.item("bomb", w, lit=lit)


@recipe("boom")
def boom(w, h, big=0):
    return objects.item("boom", w, big=big)


@recipe("runner")
def runner(w, h, step=0):
    im = characters.figure_cropped("tamiro", 160, "happy" if step else "smile", "cheer" if step else "hold")
    return fit_into(im, w, h, 2)


@recipe("linebg")
def linebg(w, h):
    return jigsaw.guide_lines(w)


@recipe("scroll")
def scroll(w, h):
    cv = Canvas(w, h, ss=2)
    cv.rect(4, 4, w - 4, h - 4, (255, 236, 190), OUT, 4, r=30)
    cv.rect(16, 16, w - 16, h - 16, (255, 248, 226), (230, 190, 130), 3, r=22)
    for i in range(1, 4):
        y = h * i / 4
        cv.line([(30, y), (w - 30, y)], (240, 210, 160), 3)
    return cv.finish()


@recipe("piece_face")
def piece_face(w, h, n=1):
    return jigsaw.face(n)


@recipe("piece_mask")
def piece_mask(w, h, n=1):
    return jigsaw.mask(n)


def plane_image(step, poisoned, w=300, h=180):
    """Tamiro in his red propeller plane, flying right; step turns the propeller."""
    cv = Canvas(w, h, ss=3)
    body = (230, 70, 70) if not poisoned else (150, 170, 90)
    wing = (255, 200, 60) if not poisoned else (170, 150, 200)
    lw_ = 3
    cv.poly([(w * 0.08, h * 0.38), (w * 0.2, h * 0.52), (w * 0.08, h * 0.62)], wing, OUT, lw_)   # tail
    cv.ellipse(w * 0.48, h * 0.58, w * 0.36, h * 0.17, body, OUT, lw_)
    cv.ellipse(w * 0.5, h * 0.56, w * 0.26, h * 0.05, shade(body, 1.3), None, 0)
    fig = characters.figure_cropped("tamiro", 150, "dizzy" if poisoned else "happy", "fly")
    head = fig.crop((0, 0, fig.width, int(fig.height * 0.62)))
    head = fit_into(head, int(w * 0.42), int(h * 0.5))
    im = cv.finish()
    im.alpha_composite(head, (int(w * 0.3), int(h * 0.08)))
    cv2 = Canvas(w, h, ss=3)
    cv2.img.alpha_composite(im.resize((w * 3, h * 3)))
    cv2.ellipse(w * 0.46, h * 0.72, w * 0.22, h * 0.07, wing, OUT, lw_)   # lower wing
    cv2.circle(w * 0.84, h * 0.58, h * 0.06, (90, 90, 100), OUT, lw_)
    ang = [0, 60, 120][step % 3]
    for k in range(2):
        a = math.radians(ang + k * 180)
        cv2.ellipse(w * 0.88, h * 0.58 + math.sin(a) * h * 0.2, w * 0.025, h * 0.12 * abs(math.cos(a)) + h * 0.04,
                    (200, 200, 210), OUT, 2)
    if poisoned:
        for k in range(3):
            a = math.radians(step * 40 + k * 120)
            cv2.star(w * 0.5 + math.cos(a) * w * 0.14, h * 0.12 + math.sin(a) * h * 0.06, 12, 5,
                     (255, 230, 80), OUT, 2)
    return cv2.finish()


@recipe("plane")
def plane(w, h, step=0, poisoned=False):
    return plane_image(step, poisoned, w, h)


@recipe("booster_effect")
def booster_effect(w, h, step=0):
    cv = Canvas(w, h, ss=2)
    for i in range(6):
        y = h * (0.2 + 0.12 * i)
        L = w * (0.35 + 0.1 * ((i + step) % 3))
        cv.capsule(w * 0.05, y, w * 0.05 + L, y, 5, (255, 240, 150, 200), None, 0)
    cv.ellipse(w * 0.55, h / 2, w * 0.4, h * 0.42, None, (255, 220, 60, 230), 6 + step * 2)
    for i in range(5):
        a = math.radians(i * 72 + step * 30)
        cv.star(w * 0.55 + math.cos(a) * w * 0.38, h / 2 + math.sin(a) * h * 0.4, 12, 5, (255, 230, 80), OUT, 2)
    return cv.finish()


@recipe("poison_cloud")
def poison_cloud(w, h, step=0):
    cv = Canvas(w, h, ss=2)
    for i, (dx, dy, r) in enumerate(((-0.18, 0.05, 0.25), (0.12, -0.08, 0.28), (0.2, 0.15, 0.22),
                                     (-0.05, 0.2, 0.24))):
        rr = r * (1.0 + (0.08 if (i + step) % 2 else -0.04))
        cv.circle(w / 2 + dx * w, h / 2 + dy * h, rr * w, (180, 120, 220, 200), (110, 60, 150, 220), 3)
    for k in range(3):
        a = math.radians(k * 120 + step * 60)
        cv.star(w / 2 + math.cos(a) * w * 0.28, h / 2 + math.sin(a) * h * 0.28, 10, 4, (255, 240, 120), OUT, 2)
    return cv.finish()


@recipe("item")
def item(w, h, thing="apple", **kw):
    name = thing
    im = objects.item(name, max(w, h), **kw)
    if (w, h) != im.size:
        im = fit_into(im, w, h)
    return im


@recipe("gauge_frame")
def gauge_frame(w, h):
    cv = Canvas(w, h, ss=2)
    cv.rect(3, 3, w - 3, h - 3, (255, 255, 255), OUT, 4, r=h / 2)
    cv.rect(12, 10, w - 12, h - 10, (120, 90, 70), None, 0, r=(h - 20) / 2)
    return cv.finish()


@recipe("gauge_fill")
def gauge_fill(w, h):
    cv = Canvas(w, h, ss=2)
    cv.rect(0, 0, w, h, (240, 70, 70), None, 0, r=h / 2)
    cv.rect(6, 3, w - 6, h * 0.42, (255, 150, 150), None, 0, r=h / 4)
    return cv.finish()


@recipe("figure")
def figure(w, h, kind="tamiro", expr="smile", pose="stand", box=None):
    """The friend filling the frame, or standing on the bottom of its part box = [x0, y0, x1, y1]."""
    if box is None:
        return fit_into(characters.figure_cropped(kind, int(h * 1.1), expr, pose), w, h, 2)
    x0, y0, x1, y1 = box
    art = fit_into(characters.figure_cropped(kind, int((y1 - y0) * 1.1), expr, pose), x1 - x0, y1 - y0)
    bb = art.getbbox()
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    out.alpha_composite(art.crop(bb), (x0 + bb[0], y1 - (bb[3] - bb[1])))
    return out


@recipe("bubble")
def bubble(w, h, text="말랑!", side="left"):
    cv = Canvas(w, h, ss=2)
    tail_x = w - 20 if side == "left" else 20
    cv.poly([(tail_x, h * 0.5), (w * 0.5, h * 0.3), (w * 0.5, h * 0.7)], "white", OUT, 3)
    cv.ellipse(w / 2, h / 2, w / 2 - 24, h / 2 - 6, "white", OUT, 3)
    cv.text(w / 2, h / 2, text, h * 0.38, (170, 90, 230))
    return cv.finish()
