"""The nine jigsaw pieces shared by every jigsaw game.

The 546 × 546 picture is cut at 208 and 338 on both axes; each inner edge has a
knob that belongs to one of its two pieces. With these knobs every piece's
bounding box is centred on its home, so a piece placed at its home shows exactly
the part of the picture under it.
"""
import math

from PIL import Image, ImageDraw

SIZE = 546
CUTS = [0, 208, 338, 546]
KNOB = 48
# Homes of pieces 1..9 in picture coordinates, y down (the y-up table measured from the top).
HOMES = [(128, 104), (273, 128.5), (418, 104), (104, 273), (273, 273), (442.5, 273), (128, 442), (273, 418),
         (418, 442)]

# Which piece owns the knob of each inner edge: vertical edges (row, left col) and horizontal (col, upper row).
# Value +1: the knob sticks out of the first piece into the second; -1 the other way.
V_EDGES = {(0, 0): +1, (0, 1): -1, (1, 0): -1, (1, 1): +1, (2, 0): +1, (2, 1): -1}
H_EDGES = {(0, 0): -1, (1, 0): +1, (0, 1): +1, (1, 1): -1, (0, 2): -1, (1, 2): +1}


def _knob(p0, p1, out_sign, normal):
    """Points of a knob in the middle of the straight edge p0 → p1, bulging along normal × out_sign."""
    mx, my = (p0[0] + p1[0]) / 2, (p0[1] + p1[1]) / 2
    dx, dy = p1[0] - p0[0], p1[1] - p0[1]
    L = math.hypot(dx, dy)
    ux, uy = dx / L, dy / L
    nx, ny = normal[0] * out_sign, normal[1] * out_sign
    r = 22.0
    c = KNOB - r

    def at(t, n):
        return (mx + ux * t + nx * n, my + uy * t + ny * n)

    pts = [at(-15, 0), at(-10, 8)]
    # The head: from the near left, over the far side, to the near right.
    for i in range(33):
        th = math.radians(235 - 290 * i / 32)
        pts.append(at(r * math.cos(th), c + r * math.sin(th)))
    pts += [at(10, 8), at(15, 0)]
    return pts


def piece_polygon(n):
    """Outline of piece n (1..9) in picture coordinates, y down."""
    k = n - 1
    r, c = divmod(k, 3)
    x0, x1 = CUTS[c], CUTS[c + 1]
    y0, y1 = CUTS[r], CUTS[r + 1]
    edges = []
    # top edge: left → right; outward normal is up (0, -1)
    top = H_EDGES.get((r - 1, c)) if r > 0 else None
    edges.append(((x0, y0), (x1, y0), (0, -1), None if top is None else -top))
    right = V_EDGES.get((r, c)) if c < 2 else None
    edges.append(((x1, y0), (x1, y1), (1, 0), right))
    bottom = H_EDGES.get((r, c)) if r < 2 else None
    edges.append(((x1, y1), (x0, y1), (0, 1), bottom))
    left = V_EDGES.get((r, c - 1)) if c > 0 else None
    edges.append(((x0, y1), (x0, y0), (-1, 0), None if left is None else -left))
    pts = []
    for p0, p1, normal, sign in edges:
        pts.append(p0)
        if sign:
            pts += _knob(p0, p1, sign, normal)
    return pts


def piece_frame(n):
    """(x, y, w, h) of piece n's frame in picture coordinates: centred on its home, holding the whole piece."""
    pts = piece_polygon(n)
    hx, hy = HOMES[n - 1]
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    ex = max(hx - min(xs), max(xs) - hx) + 4
    ey = max(hy - min(ys), max(ys) - hy) + 4
    # Half extents chosen so both frame edges fall on whole pixels.
    ex = math.ceil(ex - (hx % 1)) + (hx % 1)
    ey = math.ceil(ey - (hy % 1)) + (hy % 1)
    return (hx - ex, hy - ey, int(round(2 * ex)), int(round(2 * ey)))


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
