"""The hero Tamiro and his friends, drawn from the same few parts everywhere.

A figure is made of a body (with feet), a head (with ears), a face and two
arms. Skeletons use the parts as regions; pictures use whole figures, so a
character looks the same in the menu, the stickers and the jigsaws.
"""
import math

from PIL import Image

from draw import Canvas, OUT, rgba, shade

# Colour and shape of each character.
KINDS = {
    "tamiro": {"col": (255, 150, 48), "belly": (255, 234, 196), "ears": "round", "scarf": (70, 140, 240),
               "label": "Tamiro, the orange hero with a blue scarf"},
    "tumbo": {"col": (118, 204, 88), "belly": (214, 244, 170), "ears": "bumps", "scarf": None,
              "label": "Tumbo, the green frog friend"},
    "nilo": {"col": (255, 156, 196), "belly": (255, 228, 240), "ears": "long", "scarf": (255, 220, 70),
             "label": "Nilo, the pink bunny friend"},
    "gadi": {"col": (255, 212, 60), "belly": (255, 244, 190), "ears": "tuft", "scarf": None, "beak": True,
             "label": "Gadi, the yellow duckling friend"},
    "wubo": {"col": (176, 126, 234), "belly": (226, 200, 255), "ears": "antenna", "scarf": None, "jelly": True,
             "label": "Wubo, the purple jelly friend"},
    "wubo2": {"col": (96, 176, 244), "belly": (200, 232, 255), "ears": "antenna", "scarf": None, "jelly": True,
              "label": "Wubo's second form, a blue jelly"},
    "wubo3": {"col": (255, 150, 120), "belly": (255, 222, 200), "ears": "crown", "scarf": None, "jelly": True,
              "label": "Wubo's third form, a small coral jelly with a crown"},
}


# The mouth's middle lies this many head radii below the head's centre.
MOUTH_BELOW_HEAD = 0.42


def mouth_height(kind, H):
    """How far above the feet the middle of the mouth of a figure of height H lies."""
    g = Geo(kind, H)
    return g.head_cy - MOUTH_BELOW_HEAD * g.R


class Geo:
    """Sizes of the parts of a figure of height H (feet at 0, y up)."""

    def __init__(self, kind, H):
        k = KINDS[kind]
        self.H = H
        jelly = k.get("jelly", False)
        self.R = H * (0.30 if jelly else 0.27)           # head radius
        self.body_rx = H * (0.27 if jelly else 0.20)
        self.body_ry = H * (0.21 if jelly else 0.20)
        self.body_cy = H * 0.24                            # body centre above ground
        self.head_cy = H * (0.56 if jelly else 0.66)     # head centre above ground
        self.shoulder_x = H * (0.21 if jelly else 0.17)
        self.shoulder_y = H * (0.30 if jelly else 0.38)
        self.arm_len = H * (0.13 if jelly else 0.17)
        self.arm_r = H * 0.048
        # Part canvases (width, height) and the pivot inside them (x from left, y from top).
        self.head_size = (int(self.R * 2.9), int(self.R * 3.6))
        self.head_pivot = (self.head_size[0] / 2, self.R * 2.2)
        self.body_size = (int(self.body_rx * 2 + H * 0.08), int(self.body_cy + self.body_ry + H * 0.05))
        self.body_pivot = (self.body_size[0] / 2, self.body_size[1])   # ground point
        self.arm_size = (int(self.arm_r * 2 + H * 0.07), int(self.arm_len + self.arm_r * 2 + H * 0.06))
        self.arm_pivot = (self.arm_size[0] / 2, self.arm_r + H * 0.02)  # shoulder


def _lw(H):
    return max(2.0, H / 70)


def draw_head(kind, H, ss=3):
    g = Geo(kind, H)
    k = KINDS[kind]
    cv = Canvas(*g.head_size, ss=ss)
    cx, cy, R = g.head_pivot[0], g.head_pivot[1], g.R
    w = _lw(H)
    col, belly = k["col"], k["belly"]
    ears = k["ears"]
    if ears == "round":
        for sx in (-1, 1):
            cv.circle(cx + sx * 0.72 * R, cy - 0.72 * R, 0.32 * R, col, OUT, w)
            cv.circle(cx + sx * 0.72 * R, cy - 0.72 * R, 0.17 * R, (255, 170, 170), None, 0)
    elif ears == "long":
        for sx in (-1, 1):
            cv.ellipse(cx + sx * 0.42 * R, cy - 1.25 * R, 0.24 * R, 0.66 * R, col, OUT, w)
            cv.ellipse(cx + sx * 0.42 * R, cy - 1.22 * R, 0.11 * R, 0.48 * R, (255, 206, 224), None, 0)
    elif ears == "bumps":
        for sx in (-1, 1):
            cv.circle(cx + sx * 0.46 * R, cy - 0.78 * R, 0.40 * R, col, OUT, w)
    elif ears == "tuft":
        for dx, dy, r in ((-0.16, -1.06, 0.16), (0.0, -1.14, 0.2), (0.17, -1.05, 0.15)):
            cv.ellipse(cx + dx * R, cy + dy * R, r * R * 0.8, r * R * 1.3, shade(col, 0.9), OUT, w)
    elif ears == "antenna":
        cv.line([(cx, cy - 0.9 * R), (cx + 0.15 * R, cy - 1.35 * R)], OUT, w * 1.2)
        cv.circle(cx + 0.15 * R, cy - 1.45 * R, 0.16 * R, (255, 230, 90), OUT, w)
    elif ears == "crown":
        pts = [(cx - 0.5 * R, cy - 0.8 * R), (cx - 0.55 * R, cy - 1.3 * R), (cx - 0.25 * R, cy - 1.05 * R),
               (cx, cy - 1.4 * R), (cx + 0.25 * R, cy - 1.05 * R), (cx + 0.55 * R, cy - 1.3 * R),
               (cx + 0.5 * R, cy - 0.8 * R)]
        cv.poly(pts, (255, 214, 60), OUT, w)
    cv.circle(cx, cy, R, col, OUT, w)
    # Highlight and muzzle.
    cv.ellipse(cx - 0.45 * R, cy - 0.5 * R, 0.22 * R, 0.13 * R, shade(col, 1.45), None, 0)
    if ears in ("round", "long"):
        cv.ellipse(cx, cy + 0.38 * R, 0.5 * R, 0.36 * R, belly, None, 0)
    return cv.finish(), g.head_pivot


def _eye_pos(kind, R):
    if KINDS[kind]["ears"] == "bumps":
        return 0.46 * R, -0.78 * R, 0.2 * R
    return 0.36 * R, -0.06 * R, 0.15 * R


def draw_face(kind, H, expr="smile", ss=3):
    """The face on a canvas of the head's size, so both share one position."""
    g = Geo(kind, H)
    k = KINDS[kind]
    cv = Canvas(*g.head_size, ss=ss)
    cx, cy, R = g.head_pivot[0], g.head_pivot[1], g.R
    w = _lw(H)
    ex, ey, er = _eye_pos(kind, R)
    bumps = k["ears"] == "bumps"
    for sx in (-1, 1):
        x, y = cx + sx * ex, cy + ey
        if expr in ("smile", "surprised"):
            if bumps:
                cv.circle(x, y, er * 1.25, "white", OUT, w * 0.7)
            cv.ellipse(x, y, er * 0.75, er, BLACKISH, None, 0)
            cv.circle(x - er * 0.25, y - er * 0.4, er * 0.3, "white", None, 0)
        elif expr == "blink":
            cv.arc(x, y - er * 0.2, er * 0.8, er * 0.5, 20, 160, OUT, w)
        elif expr == "happy":
            cv.arc(x, y + er * 0.4, er * 0.85, er * 0.9, 200, 340, OUT, w * 1.1)
        elif expr == "sad":
            cv.line([(x - sx * er * 0.9, y - er * 0.9), (x + sx * er * 0.6, y - er * 0.4)], OUT, w * 0.9)
            cv.ellipse(x, y + er * 0.1, er * 0.6, er * 0.7, BLACKISH, None, 0)
            cv.ellipse(x + sx * er * 0.2, y + er * 1.3, er * 0.28, er * 0.5, (120, 200, 255), OUT, w * 0.5)
        elif expr == "dizzy":
            pts = []
            for i in range(40):
                t = i / 39 * 4 * math.pi
                rr = er * (0.15 + 0.85 * i / 39)
                pts.append((x + rr * math.cos(t), y + rr * math.sin(t)))
            cv.line(pts, OUT, w * 0.7)
        elif expr == "wink":
            if sx < 0:
                cv.arc(x, y, er * 0.8, er * 0.5, 200, 340, OUT, w)
            else:
                cv.ellipse(x, y, er * 0.75, er, BLACKISH, None, 0)
                cv.circle(x - er * 0.25, y - er * 0.4, er * 0.3, "white", None, 0)
    # Cheeks.
    for sx in (-1, 1):
        cv.ellipse(cx + sx * 0.62 * R, cy + 0.25 * R, 0.14 * R, 0.09 * R, (255, 120, 130, 160), None, 0)
    my = cy + MOUTH_BELOW_HEAD * R
    if k.get("beak"):
        open_ = expr in ("happy", "surprised", "sad")
        cv.ellipse(cx, my - 0.05 * R, 0.32 * R, 0.14 * R, (255, 140, 40), OUT, w)
        if open_:
            cv.ellipse(cx, my + 0.14 * R, 0.26 * R, 0.12 * R, (240, 110, 30), OUT, w)
        return cv.finish(), g.head_pivot
    if expr in ("smile", "blink"):
        cv.arc(cx, my - 0.12 * R, 0.22 * R, 0.18 * R, 20, 160, OUT, w)
    elif expr == "happy":
        cv.poly([(cx - 0.28 * R, my - 0.1 * R), (cx + 0.28 * R, my - 0.1 * R), (cx + 0.18 * R, my + 0.15 * R),
                 (cx, my + 0.22 * R), (cx - 0.18 * R, my + 0.15 * R)], (200, 60, 70), OUT, w)
        cv.ellipse(cx, my + 0.12 * R, 0.12 * R, 0.06 * R, (255, 130, 140), None, 0)
    elif expr == "sad":
        cv.arc(cx, my + 0.12 * R, 0.2 * R, 0.14 * R, 200, 340, OUT, w)
    elif expr in ("surprised", "dizzy"):
        cv.ellipse(cx, my + 0.02 * R, 0.12 * R, 0.15 * R, (200, 60, 70), OUT, w)
    elif expr == "wink":
        cv.arc(cx, my - 0.12 * R, 0.22 * R, 0.18 * R, 20, 160, OUT, w)
        cv.ellipse(cx + 0.06 * R, my + 0.1 * R, 0.1 * R, 0.12 * R, (255, 110, 130), OUT, w * 0.8)
    if k["ears"] == "long":   # bunny tooth
        cv.rect(cx - 0.06 * R, my - 0.02 * R, cx + 0.06 * R, my + 0.1 * R, "white", OUT, w * 0.6)
    return cv.finish(), g.head_pivot


BLACKISH = (40, 30, 30)


def draw_body(kind, H, ss=3):
    g = Geo(kind, H)
    k = KINDS[kind]
    cv = Canvas(*g.body_size, ss=ss)
    gx, gy = g.body_pivot
    w = _lw(H)
    col, belly = k["col"], k["belly"]
    feet_col = (255, 140, 40) if k.get("beak") else shade(col, 0.85)
    for sx in (-1, 1):
        cv.ellipse(gx + sx * H * 0.1, gy - H * 0.045, H * 0.085, H * 0.04, feet_col, OUT, w)
    by = gy - g.body_cy
    cv.ellipse(gx, by, g.body_rx, g.body_ry, col, OUT, w)
    cv.ellipse(gx, by + g.body_ry * 0.15, g.body_rx * 0.62, g.body_ry * 0.65, belly, None, 0)
    if k.get("scarf"):
        sc = k["scarf"]
        cv.ellipse(gx, by - g.body_ry * 0.82, g.body_rx * 0.85, g.body_ry * 0.22, sc, OUT, w)
        cv.poly([(gx + g.body_rx * 0.3, by - g.body_ry * 0.75), (gx + g.body_rx * 0.62, by - g.body_ry * 0.1),
                 (gx + g.body_rx * 0.2, by - g.body_ry * 0.25)], sc, OUT, w)
    if kind == "tamiro":   # a star badge on the belly
        cv.star(gx, by + g.body_ry * 0.2, g.body_ry * 0.3, g.body_ry * 0.14, (255, 226, 70), OUT, w * 0.7)
    return cv.finish(), g.body_pivot


def draw_arm(kind, H, ss=3):
    g = Geo(kind, H)
    k = KINDS[kind]
    cv = Canvas(*g.arm_size, ss=ss)
    sx, sy = g.arm_pivot
    w = _lw(H)
    col = k["col"]
    ey = sy + g.arm_len
    if k.get("beak"):   # a wing
        cv.ellipse(sx, sy + g.arm_len * 0.55, g.arm_r * 1.25, g.arm_len * 0.62, shade(col, 0.95), OUT, w)
    else:
        cv.capsule(sx, sy, sx, ey, g.arm_r, col, OUT, w)
        cv.circle(sx, ey, g.arm_r * 1.25, shade(col, 1.1), OUT, w)
    return cv.finish(), g.arm_pivot


def parts(kind, H, expr="smile"):
    """All parts of a figure: name → (image, pivot in the image, pivot above ground (x, y) y up)."""
    g = Geo(kind, H)
    head, hp = draw_head(kind, H)
    face, fp = draw_face(kind, H, expr)
    body, bp = draw_body(kind, H)
    arm, ap = draw_arm(kind, H)
    return g, {"head": (head, hp), "face": (face, fp), "body": (body, bp), "arm": (arm, ap)}


def figure(kind, H, expr="smile", pose="stand", ss=3):
    """A whole standing figure; the image's bottom centre is the ground point between the feet."""
    g, p = parts(kind, H, expr)
    W = int(H * 1.3)
    TH = int(H * 1.25)
    out = Image.new("RGBA", (W, TH), (0, 0, 0, 0))
    gx, gy = W / 2, TH - 1

    def put(im, pivot, at_x, at_y_up, rot=0.0):
        if rot:
            # Rotate about the pivot: expand onto a canvas centred on it.
            side = int(2 * max(im.width, im.height))
            tmp = Image.new("RGBA", (side, side), (0, 0, 0, 0))
            tmp.alpha_composite(im, (int(side / 2 - pivot[0]), int(side / 2 - pivot[1])))
            tmp = tmp.rotate(rot, resample=Image.BICUBIC)
            out.alpha_composite(tmp, (int(gx + at_x - side / 2), int(gy - at_y_up - side / 2)))
        else:
            out.alpha_composite(im, (int(gx + at_x - pivot[0]), int(gy - at_y_up - pivot[1])))

    arm_rot = {"stand": (-18, 18), "wave": (-18, 150), "cheer": (-150, 150), "hold": (-60, 60),
               "fly": (-40, 40)}[pose]
    # PIL rotates counter-clockwise for positive angles; the arm hangs down from its pivot.
    put(p["arm"][0], p["arm"][1], -g.shoulder_x, g.shoulder_y, rot=arm_rot[0])
    put(p["arm"][0], p["arm"][1], g.shoulder_x, g.shoulder_y, rot=arm_rot[1])
    put(p["body"][0], p["body"][1], 0, 0)
    put(p["head"][0], p["head"][1], 0, g.head_cy)
    put(p["face"][0], p["face"][1], 0, g.head_cy)
    bb = out.getbbox()
    return out, bb


def figure_cropped(kind, H, expr="smile", pose="stand"):
    im, bb = figure(kind, H, expr, pose)
    return im.crop(bb)
