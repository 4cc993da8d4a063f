"""Drawing primitives: a supersampled canvas with outlined shapes.

Every picture is drawn at SS times its size and shrunk at the end, which gives
smooth edges without an anti-aliasing rasteriser. Coordinates are in final
pixels, y down, like the images themselves.
"""
import math
import os

from PIL import Image, ImageDraw, ImageFilter, ImageFont

OUT = (58, 38, 30, 255)          # outline colour of every shape
WHITE = (255, 255, 255, 255)
BLACK = (30, 24, 22, 255)

PAL = {
    "sky": (128, 206, 255), "sky_top": (88, 170, 250), "sky_low": (200, 236, 255),
    "grass": (120, 206, 96), "grass_dark": (84, 170, 70), "hill": (150, 220, 110),
    "dirt": (214, 170, 112), "sand": (248, 222, 160), "sea": (80, 180, 230),
    "red": (240, 72, 72), "orange": (255, 152, 48), "yellow": (255, 214, 64),
    "green": (110, 200, 90), "blue": (80, 150, 240), "navy": (60, 80, 160),
    "purple": (170, 120, 230), "pink": (255, 150, 190), "brown": (160, 104, 60),
    "cream": (255, 236, 196), "grey": (170, 170, 180), "wood": (196, 138, 80),
    "white": (255, 255, 255), "teal": (70, 200, 190), "lime": (190, 230, 80),
}

_FONT_DIRS = ["/usr/share/fonts/truetype/nanum"]
_font_cache = {}


def rgba(c, a=255):
    if c is None:
        return None
    if isinstance(c, str):
        c = PAL[c]
    if len(c) == 4:
        return tuple(c)
    return (c[0], c[1], c[2], a)


def shade(c, f):
    """Lighter (f > 1) or darker (f < 1) version of a colour."""
    c = rgba(c)
    if f >= 1:
        t = f - 1
        return tuple(int(v + (255 - v) * t) for v in c[:3]) + (c[3],)
    return tuple(int(v * f) for v in c[:3]) + (c[3],)


def font_path(bold=True):
    name = "NanumSquareRoundB.ttf" if bold else "NanumSquareRoundR.ttf"
    for d in _FONT_DIRS:
        p = os.path.join(d, name)
        if os.path.exists(p):
            return p
    raise FileNotFoundError(name)


def font(size, bold=True):
    key = (size, bold)
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(font_path(bold), size)
    return _font_cache[key]


class Canvas:
    """An RGBA picture drawn at SS× and reduced by finish()."""

    def __init__(self, w, h, bg=None, ss=3):
        self.w, self.h, self.ss = int(w), int(h), ss
        self.img = Image.new("RGBA", (self.w * ss, self.h * ss), rgba(bg) if bg else (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)

    # --- coordinate helpers -------------------------------------------------
    def s(self, v):
        return v * self.ss

    def pts(self, points):
        return [(x * self.ss, y * self.ss) for x, y in points]

    def box(self, x0, y0, x1, y1):
        return [x0 * self.ss, y0 * self.ss, x1 * self.ss, y1 * self.ss]

    # --- shapes ---------------------------------------------------------------
    def ellipse(self, cx, cy, rx, ry, fill, ol=OUT, w=3):
        self.d.ellipse(self.box(cx - rx, cy - ry, cx + rx, cy + ry), fill=rgba(fill),
                       outline=rgba(ol) if ol and w else None, width=int(self.s(w)) if ol else 0)

    def circle(self, cx, cy, r, fill, ol=OUT, w=3):
        self.ellipse(cx, cy, r, r, fill, ol, w)

    def rect(self, x0, y0, x1, y1, fill, ol=OUT, w=3, r=0):
        b = self.box(x0, y0, x1, y1)
        if r > 0:
            self.d.rounded_rectangle(b, radius=self.s(r), fill=rgba(fill),
                                     outline=rgba(ol) if ol and w else None, width=int(self.s(w)) if ol else 0)
        else:
            self.d.rectangle(b, fill=rgba(fill), outline=rgba(ol) if ol and w else None,
                             width=int(self.s(w)) if ol else 0)

    def poly(self, points, fill, ol=OUT, w=3):
        p = self.pts(points)
        self.d.polygon(p, fill=rgba(fill))
        if ol and w:
            self.d.line(p + [p[0]], fill=rgba(ol), width=int(self.s(w)), joint="curve")
            r = self.s(w) / 2
            for x, y in p:
                self.d.ellipse([x - r, y - r, x + r, y + r], fill=rgba(ol))

    def line(self, points, col=OUT, w=3, round_caps=True):
        p = self.pts(points)
        self.d.line(p, fill=rgba(col), width=int(self.s(w)), joint="curve")
        if round_caps:
            r = self.s(w) / 2
            for x, y in (p[0], p[-1]):
                self.d.ellipse([x - r, y - r, x + r, y + r], fill=rgba(col))

    def arc(self, cx, cy, rx, ry, a0, a1, col=OUT, w=3):
        """Arc in degrees, 0 = right, growing clockwise (image y down)."""
        pts = []
        n = max(8, int(abs(a1 - a0) / 6))
        for i in range(n + 1):
            a = math.radians(a0 + (a1 - a0) * i / n)
            pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
        self.line(pts, col, w)

    def capsule(self, x0, y0, x1, y1, r, fill, ol=OUT, w=3):
        """A sausage from (x0, y0) to (x1, y1) with radius r."""
        if ol and w:
            self.line([(x0, y0), (x1, y1)], ol, 2 * r + 2 * w)
        self.line([(x0, y0), (x1, y1)], fill, 2 * r)

    def squircle(self, cx, cy, a, b, fill, ol=OUT, w=3, n=3.0):
        """A superellipse |x/a|^n + |y/b|^n = 1: rounder than a box, fuller than an ellipse."""
        pts = []
        for i in range(120):
            t = 2 * math.pi * i / 120
            c, s = math.cos(t), math.sin(t)
            pts.append((cx + a * math.copysign(abs(c) ** (2 / n), c), cy + b * math.copysign(abs(s) ** (2 / n), s)))
        self.poly(pts, fill, ol, w)

    def star(self, cx, cy, ro, ri, fill, ol=OUT, w=3, n=5, rot=-90):
        pts = []
        for i in range(2 * n):
            a = math.radians(rot + i * 180 / n)
            r = ro if i % 2 == 0 else ri
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        self.poly(pts, fill, ol, w)

    def heart(self, cx, cy, s, fill, ol=OUT, w=3):
        pts = []
        for i in range(64):
            t = 2 * math.pi * i / 64
            x = 16 * math.sin(t) ** 3
            y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
            pts.append((cx + x * s / 17, cy - y * s / 17))
        self.poly(pts, fill, ol, w)

    def blob(self, cx, cy, r, fill, ol=OUT, w=3, bumps=6, amp=0.18, phase=0.0):
        """A cloud/bush-like round shape with bumps."""
        pts = []
        for i in range(96):
            t = 2 * math.pi * i / 96
            rr = r * (1 + amp * abs(math.sin(bumps * t / 2 + phase)))
            pts.append((cx + rr * math.cos(t), cy + rr * math.sin(t) * 0.8))
        self.poly(pts, fill, ol, w)

    def cloud(self, cx, cy, wd, fill="white", ol=OUT, w=3):
        hh = wd * 0.32
        parts = [(-0.30, 0.10, 0.22), (-0.08, -0.12, 0.28), (0.20, -0.02, 0.24), (0.36, 0.14, 0.16),
                 (0.02, 0.16, 0.26)]
        if ol and w:
            for dx, dy, r in parts:
                self.circle(cx + dx * wd, cy + dy * wd, r * wd + w, ol, None, 0)
        for dx, dy, r in parts:
            self.circle(cx + dx * wd, cy + dy * wd, r * wd, fill, None, 0)
        self.ellipse(cx + 0.04 * wd, cy + 0.02 * wd + hh * 0.0, wd * 0.1, wd * 0.05, shade(fill, 1.0), None, 0)

    def text(self, x, y, s, size, fill=WHITE, anchor="mm", stroke=0, stroke_fill=OUT, bold=True):
        f = font(int(size * self.ss), bold)
        # Pillow spaces lines by the height of a Latin capital; Hangul stands taller, so lines of it would
        # touch: a third of the size more between them.
        self.d.text((x * self.ss, y * self.ss), s, font=f, fill=rgba(fill), anchor=anchor,
                    stroke_width=int(stroke * self.ss), stroke_fill=rgba(stroke_fill), align="center",
                    spacing=int(size * self.ss / 3))

    def vgrad(self, x0, y0, x1, y1, c0, c1):
        """Vertical gradient rectangle from c0 (top) to c1 (bottom)."""
        c0, c1 = rgba(c0), rgba(c1)
        top, bot = int(y0 * self.ss), int(y1 * self.ss)
        for yy in range(top, bot):
            t = (yy - top) / max(1, bot - top - 1)
            c = tuple(int(c0[i] + (c1[i] - c0[i]) * t) for i in range(4))
            self.d.line([(x0 * self.ss, yy), (x1 * self.ss, yy)], fill=c)

    def paste(self, im, x, y, anchor="mm"):
        """Pastes a finished (1×) RGBA image with alpha at (x, y)."""
        big = im.resize((im.width * self.ss, im.height * self.ss), Image.LANCZOS) if self.ss != 1 else im
        ax = {"l": 0, "m": 0.5, "r": 1}[anchor[0]]
        ay = {"t": 0, "m": 0.5, "b": 1}[anchor[1]]
        px = int(x * self.ss - big.width * ax)
        py = int(y * self.ss - big.height * ay)
        self.img.alpha_composite(big, (max(px, 0), max(py, 0)),
                                 (max(-px, 0), max(-py, 0)))

    def layer(self):
        """A fresh transparent canvas of the same size, for shapes that are rotated or faded."""
        return Canvas(self.w, self.h, None, self.ss)

    def compose(self, other, rotate=0.0, center=None, alpha=1.0):
        im = other.img
        if rotate:
            c = center if center else (self.w / 2, self.h / 2)
            im = im.rotate(rotate, resample=Image.BICUBIC, center=(c[0] * self.ss, c[1] * self.ss))
        if alpha < 1.0:
            a = im.getchannel("A").point(lambda v: int(v * alpha))
            im = im.copy()
            im.putalpha(a)
        self.img.alpha_composite(im)

    def finish(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


def silhouette(im, color, alpha=255):
    """The shape of an image filled with one colour (sticker marks, masks)."""
    a = im.getchannel("A")
    out = Image.new("RGBA", im.size, rgba(color)[:3] + (0,))
    solid = Image.new("RGBA", im.size, rgba(color)[:3] + (alpha,))
    out.paste(solid, (0, 0), a)
    return out


def outline_only(im, color=OUT, width=4, fill=None):
    """An outline around the opaque part of an image, optionally filled."""
    a = im.getchannel("A").point(lambda v: 255 if v > 100 else 0)
    grown = a.filter(ImageFilter.MaxFilter(width * 2 + 1))
    ring = Image.new("L", im.size, 0)
    ring.paste(grown, (0, 0))
    inner = a
    out = Image.new("RGBA", im.size, (0, 0, 0, 0))
    if fill is not None:
        out.paste(Image.new("RGBA", im.size, rgba(fill)), (0, 0), grown)
    edge = Image.composite(Image.new("L", im.size, 255), Image.new("L", im.size, 0), grown)
    edge = Image.composite(Image.new("L", im.size, 0), edge, inner.filter(ImageFilter.MinFilter(3)))
    out.paste(Image.new("RGBA", im.size, rgba(color)), (0, 0), edge)
    return out


def dashed_outline(im, color=(255, 255, 255, 255), width=5, dash=14):
    """A dashed ring around the shape of an image: the place where a sticker goes."""
    a = im.getchannel("A").point(lambda v: 255 if v > 100 else 0)
    grown = a.filter(ImageFilter.MaxFilter(width * 2 + 1))
    shrunk = a.filter(ImageFilter.MinFilter(3))
    ring = Image.composite(Image.new("L", im.size, 0), grown, shrunk)
    # Cut dashes by angle around the centre.
    w, h = im.size
    cx, cy = w / 2, h / 2
    mask = Image.new("L", im.size, 0)
    md = ImageDraw.Draw(mask)
    n = max(12, int(2 * math.pi * max(w, h) / 2 / dash))
    for i in range(0, n, 2):
        a0 = 2 * math.pi * i / n
        a1 = 2 * math.pi * (i + 1) / n
        R = max(w, h)
        md.polygon([(cx, cy), (cx + R * math.cos(a0), cy + R * math.sin(a0)),
                    (cx + R * math.cos(a1), cy + R * math.sin(a1))], fill=255)
    ring = Image.composite(ring, Image.new("L", im.size, 0), mask)
    out = Image.new("RGBA", im.size, (0, 0, 0, 0))
    out.paste(Image.new("RGBA", im.size, rgba(color)), (0, 0), ring)
    return out


def scaled(im, f):
    return im.resize((max(1, int(im.width * f)), max(1, int(im.height * f))), Image.LANCZOS)


def fit_into(im, w, h, pad=0):
    """The image scaled (keeping its aspect) and centred on a w × h transparent picture."""
    bb = im.getbbox() or (0, 0, im.width, im.height)
    im = im.crop(bb)
    f = min((w - 2 * pad) / im.width, (h - 2 * pad) / im.height)
    im = scaled(im, f)
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    out.alpha_composite(im, ((w - im.width) // 2, (h - im.height) // 2))
    return out
