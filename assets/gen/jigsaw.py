"""The nine jigsaw pieces shared by every jigsaw game.

The 546 × 546 picture is cut inside an 8-point margin (where the board guide
draws its border) at x = 208, 338 and y = 200, 346 from the top; each inner
edge has a knob that belongs to one of its two pieces. The cuts and knobs are
chosen so that every piece's frame, centred on its home, holds the whole
piece, and so that a tray piece (scale 0.5, turned ±20°) fits a 140-point
tray cell: the column edges carry deep knobs, the row edges of the side
columns shallow ones.
"""
import math

from PIL import Image, ImageDraw

SIZE = 546
MARGIN = 8
X_CUTS = [MARGIN, 208, 338, SIZE - MARGIN]
Y_CUTS = [MARGIN, 200, 346, SIZE - MARGIN]
# Homes of pieces 1..9 in picture coordinates, y down (the y-up table measured from the top).
HOMES = [(128, 104), (273, 128.5), (418, 104), (104, 273), (273, 273), (442.5, 273), (128, 442), (273, 418),
         (418, 442)]
# Frame padding around the piece, for the antialiased edge.
PAD = 2
# What a tray piece must fit: its cell's height, at the tray scale and turn.
TRAY_CELL, TRAY_SCALE, TRAY_TURN = 140, 0.5, 20

# Knob of each inner edge: vertical edges keyed (row, left column), horizontal ones (upper row, column).
# Sign +1: the knob sticks out of the first piece (left / upper) into the second; -1 the other way.
# Second value: how far it sticks out.
V_EDGES = {(0, 0): (+1, 48), (0, 1): (-1, 48), (1, 0): (-1, 48), (1, 1): (+1, 48), (2, 0): (+1, 48),
           (2, 1): (-1, 48)}
H_EDGES = {(0, 0): (-1, 30), (0, 1): (+1, 48), (0, 2): (-1, 30), (1, 0): (+1, 30), (1, 1): (-1, 48),
           (1, 2): (+1, 30)}


def _knob(p0, p1, out_sign, normal, depth):
    """Points of a knob in the middle of the straight edge p0 → p1, bulging depth along normal × out_sign."""
    mx, my = (p0[0] + p1[0]) / 2, (p0[1] + p1[1]) / 2
    dx, dy = p1[0] - p0[0], p1[1] - p0[1]
    L = math.hypot(dx, dy)
    ux, uy = dx / L, dy / L
    nx, ny = normal[0] * out_sign, normal[1] * out_sign
    k = depth / 48.0
    r = 22.0 * k
    c = depth - r

    def at(t, n):
        return (mx + ux * t + nx * n, my + uy * t + ny * n)

    pts = [at(-15 * k, 0), at(-10 * k, 8 * k)]
    # The head: from the near left, over the far side, to the near right.
    for i in range(33):
        th = math.radians(235 - 290 * i / 32)
        pts.append(at(r * math.cos(th), c + r * math.sin(th)))
    pts += [at(10 * k, 8 * k), at(15 * k, 0)]
    return pts


def piece_polygon(n):
    """Outline of piece n (1..9) in picture coordinates, y down."""
    k = n - 1
    r, c = divmod(k, 3)
    x0, x1 = X_CUTS[c], X_CUTS[c + 1]
    y0, y1 = Y_CUTS[r], Y_CUTS[r + 1]
    flip = lambda knob: (-knob[0], knob[1])
    # Each edge: from, to, outward normal, knob seen from this piece (or None on the picture's border).
    edges = [((x0, y0), (x1, y0), (0, -1), flip(H_EDGES[(r - 1, c)]) if r > 0 else None),
             ((x1, y0), (x1, y1), (1, 0), V_EDGES[(r, c)] if c < 2 else None),
             ((x1, y1), (x0, y1), (0, 1), H_EDGES[(r, c)] if r < 2 else None),
             ((x0, y1), (x0, y0), (-1, 0), flip(V_EDGES[(r, c - 1)]) if c > 0 else None)]
    pts = []
    for p0, p1, normal, knob in edges:
        pts.append(p0)
        if knob:
            pts += _knob(p0, p1, knob[0], normal, knob[1])
    return pts


def piece_frame(n):
    """(x, y, w, h) of piece n's frame in picture coordinates: centred on its home, holding the whole piece."""
    pts = piece_polygon(n)
    hx, hy = HOMES[n - 1]
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    ex = max(hx - min(xs), max(xs) - hx) + PAD
    ey = max(hy - min(ys), max(ys) - hy) + PAD
    # Half extents chosen so both frame edges fall on whole pixels.
    ex = math.ceil(ex - (hx % 1)) + (hx % 1)
    ey = math.ceil(ey - (hy % 1)) + (hy % 1)
    return (hx - ex, hy - ey, int(round(2 * ex)), int(round(2 * ey)))


def tray_height(n):
    """Height of piece n's frame at the tray's scale and turn: what its tray cell must hold."""
    _, _, w, h = piece_frame(n)
    t = math.radians(TRAY_TURN)
    return TRAY_SCALE * (w * math.sin(t) + h * math.cos(t))


def _draw_poly(n, ss, fill=None, outline=None, width=0):
    fx, fy, fw, fh = piece_frame(n)
    im = Image.new("RGBA", (fw * ss, fh * ss), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    pts = [((x - fx) * ss, (y - fy) * ss) for x, y in piece_polygon(n)]
    if fill:
        d.polygon(pts, fill=fill)
    if outline:
        d.line(pts + [pts[0]], fill=outline, width=int(width * ss), joint="curve")
    return im.resize((fw, fh), Image.LANCZOS)


def mask(n):
    return _draw_poly(n, 3, fill=(255, 255, 255, 255))


def face(n):
    """Outline of the piece with a light inner rim; its inside stays clear so the picture shows."""
    rim = _draw_poly(n, 3, outline=(255, 255, 255, 190), width=6)
    line = _draw_poly(n, 3, outline=(70, 50, 40, 255), width=2.5)
    # Keep only what lies on the piece: the mask clips the outer half of the strokes.
    m = mask(n).getchannel("A")
    out = Image.new("RGBA", rim.size, (0, 0, 0, 0))
    out.alpha_composite(rim)
    out.alpha_composite(line)
    a = Image.eval(Image.merge("RGBA", out.split()).getchannel("A"), lambda v: v)
    a = Image.composite(a, Image.new("L", a.size, 0), m)
    out.putalpha(a)
    return out


def guide_lines(size=SIZE):
    """All cut lines of the board, for the guide overlay."""
    ss = 2
    im = Image.new("RGBA", (size * ss, size * ss), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    for n in range(1, 10):
        pts = [(x * ss, y * ss) for x, y in piece_polygon(n)]
        d.line(pts + [pts[0]], fill=(255, 255, 255, 150), width=3 * ss, joint="curve")
    d.rectangle([0, 0, size * ss - 1, size * ss - 1], outline=(255, 255, 255, 230), width=8 * ss)
    d.rectangle([4 * ss, 4 * ss, size * ss - 4 * ss, size * ss - 4 * ss], outline=(90, 60, 40, 255), width=3 * ss)
    return im.resize((size, size), Image.LANCZOS)
