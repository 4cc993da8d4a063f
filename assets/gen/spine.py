"""Skeletons in the Spine 3.8 JSON format, with their .atlas and page.

Each character is rigged the way an artist rigs one in the editor: hip → body → head, a face slot whose
attachment changes (blink, happy, sad), and

- the body as a mesh weighted to the hip and the body bone, so that when the body squashes the feet stay
  on the ground; a jelly's idle adds a deform timeline that bulges its sides;
- each arm as a mesh over a two-bone chain (upper arm, forearm) that an IK constraint bends towards a
  target bone; the animations move the targets, the arms follow.

Animation "1" is the idle loop, "2" a happy jump, "3" a sad droop, as the games ask for them; each lasts
what DURATIONS says, whatever the rig. check() reads a written skeleton back and lists what is wrong.
"""
import json
import math
import os

import characters
import sheets

EXPRESSIONS = ("smile", "blink", "happy", "sad")
# Seconds each animation lasts; the games wait on these ("1" loops, "2" and "3" end a reaction).
DURATIONS = {"1": 1.2, "2": 1.0, "3": 1.2}
JELLY_IDLE = 1.0
# The elbow's bend in the setup pose, degrees: the arms hang a little bent, so the IK has something to keep.
ELBOW_BEND = 30.0
# A linear key segment turning an arm further than this is cut into pieces, so its hand target moves along
# the arc the arm would sweep rather than across the chord.
ARC_STEP = 40.0


def _curve(key, c1=0.25, c2=0.0, c3=0.75, c4=1.0):
    key.update({"curve": c1, "c2": c2, "c3": c3, "c4": c4})
    return key


def _k(t, **kw):
    key = {}
    if t:
        key["time"] = round(t, 4)
    key.update(kw)
    return key


def _r(v):
    return round(v, 2) + 0.0   # never "-0.0" in the file


def _rot(x, y, deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return x * c - y * s, x * s + y * c


# --- setup pose ------------------------------------------------------------------------------------------------

def world_transforms(bones):
    """Setup world transform of every bone (normal transform mode, no shear): name → (a, b, c, d, x, y)."""
    world = {}
    for b in bones:
        rot, sx, sy = b.get("rotation", 0.0), b.get("scaleX", 1.0), b.get("scaleY", 1.0)
        la, lc = math.cos(math.radians(rot)) * sx, math.sin(math.radians(rot)) * sx
        lb, ld = -math.sin(math.radians(rot)) * sy, math.cos(math.radians(rot)) * sy
        x, y = b.get("x", 0.0), b.get("y", 0.0)
        p = world.get(b.get("parent"))
        if p is None:
            world[b["name"]] = (la, lb, lc, ld, x, y)
            continue
        pa, pb, pc, pd, px, py = p
        world[b["name"]] = (pa * la + pb * lc, pa * lb + pb * ld, pc * la + pd * lc, pc * lb + pd * ld,
                            pa * x + pb * y + px, pc * x + pd * y + py)
    return world


def _apply(m, x, y):
    return m[0] * x + m[1] * y + m[4], m[2] * x + m[3] * y + m[5]


def mesh_influences(att, vertex_count):
    """A mesh's vertices as lists of (bone index or None, x, y, weight); None: unweighted, in the slot's bone."""
    v = att["vertices"]
    if len(v) == 2 * vertex_count:
        return [[(None, v[2 * i], v[2 * i + 1], 1.0)] for i in range(vertex_count)]
    out, i = [], 0
    while i < len(v):
        n = int(v[i])
        out.append([(int(v[i + 1 + 4 * k]), v[i + 2 + 4 * k], v[i + 3 + 4 * k], v[i + 4 + 4 * k])
                    for k in range(n)])
        i += 1 + 4 * n
    return out


def attachment_geometry(att, slot_bone, bones, world):
    """(world points, texture points as fractions of the region's original image, triangles) of a region or
    mesh attachment in the setup pose."""
    if att.get("type", "region") == "mesh":
        uvs = att["uvs"]
        n = len(uvs) // 2
        names = [b["name"] for b in bones]
        pts = []
        for inf in mesh_influences(att, n):
            x = y = 0.0
            for bone, bx, by, w in inf:
                wx, wy = _apply(world[slot_bone if bone is None else names[bone]], bx, by)
                x, y = x + wx * w, y + wy * w
            pts.append((x, y))
        uv = [(uvs[2 * i], uvs[2 * i + 1]) for i in range(n)]
        t = att["triangles"]
        return pts, uv, [tuple(t[i:i + 3]) for i in range(0, len(t), 3)]
    w, h = att["width"] * att.get("scaleX", 1.0), att["height"] * att.get("scaleY", 1.0)
    corners = []
    for cx, cy in ((-w / 2, -h / 2), (-w / 2, h / 2), (w / 2, h / 2), (w / 2, -h / 2)):
        lx, ly = _rot(cx, cy, att.get("rotation", 0.0))
        corners.append(_apply(world[slot_bone], lx + att.get("x", 0.0), ly + att.get("y", 0.0)))
    return corners, [(0, 1), (0, 0), (1, 0), (1, 1)], [(0, 1, 2), (0, 2, 3)]


def setup_attachments(skel):
    """(slot, attachment name, attachment) of every slot showing something in the setup pose, in draw order."""
    skin = skel["skins"][0]["attachments"]
    out = []
    for s in skel["slots"]:
        a = skin.get(s["name"], {}).get(s.get("attachment"))
        if a:
            out.append((s, s["attachment"], a))
    return out


# --- rig pieces ------------------------------------------------------------------------------------------------

def grid_mesh(size, us, vs, influences):
    """A mesh over a w × h image cut by the columns us and rows vs (fractions, from the top left).

    influences(u, v) gives the vertex as [(bone index, bind x, bind y, weight)]. The hull (the grid's border,
    clockwise from the top left) comes first, as the format asks.
    """
    nu, nv = len(us), len(vs)
    border = [(i, 0) for i in range(nu)] + [(nu - 1, j) for j in range(1, nv)] + \
             [(i, nv - 1) for i in range(nu - 2, -1, -1)] + [(0, j) for j in range(nv - 2, 0, -1)]
    inner = [(i, j) for j in range(1, nv - 1) for i in range(1, nu - 1)]
    order = border + inner
    index = {ij: k for k, ij in enumerate(order)}
    uvs, vertices, triangles = [], [], []
    for i, j in order:
        uvs += [round(us[i], 5), round(vs[j], 5)]
        inf = [x for x in influences(us[i], vs[j]) if x[3] > 1e-4]
        weights = [round(x[3], 4) for x in inf]
        weights[-1] = round(1.0 - sum(weights[:-1]), 4)  # rounded, they still add up to one
        vertices.append(len(inf))
        for (bone, bx, by, _), w in zip(inf, weights):
            vertices += [bone, _r(bx), _r(by), w]
    for j in range(nv - 1):
        for i in range(nu - 1):
            a, b, c, d = index[(i, j)], index[(i + 1, j)], index[(i + 1, j + 1)], index[(i, j + 1)]
            triangles += [a, d, c, a, c, b]
    return {"type": "mesh", "uvs": uvs, "triangles": triangles, "vertices": vertices, "hull": len(border),
            "width": size[0], "height": size[1]}


def _smooth(t):
    t = min(1.0, max(0.0, t))
    return t * t * (3 - 2 * t)


def solve_two_bone(l1, l2, tx, ty, bend_positive):
    """Rotations (parent, child; degrees) that put the tip of a chain of lengths l1, l2 from the origin at
    (tx, ty): the chain's geometry, to check a setup pose against its IK constraint."""
    d2 = tx * tx + ty * ty
    cos_child = max(-1.0, min(1.0, (d2 - l1 * l1 - l2 * l2) / (2 * l1 * l2)))
    child = math.acos(cos_child) * (1 if bend_positive else -1)
    parent = math.atan2(ty, tx) - math.atan2(l2 * math.sin(child), l1 + l2 * math.cos(child))
    return math.degrees(parent), math.degrees(child)


class Arm:
    """One arm: bones, IK constraint and mesh. side -1 is the figure's left (x < 0), +1 its right."""

    def __init__(self, side, g, arm_size, arm_pivot, bone_index):
        self.side = side
        self.name = "arm_l" if side < 0 else "arm_r"
        # Lengths and places as the file gives them, so that the target meets the chain as written.
        self.l1 = self.l2 = _r(g.arm_len / 2)
        # The arm hangs 18° out from straight down, bent at the elbow so that its hand stays on that line.
        hang = -90.0 + 18.0 * side
        self.bend_positive = side < 0   # the hands turn in towards the belly
        bend = ELBOW_BEND if self.bend_positive else -ELBOW_BEND
        self.upper_rot, self.fore_rot = hang - bend / 2, bend
        self.shoulder = (_r(side * g.shoulder_x), _r(g.shoulder_y - g.body_cy))   # in the body bone
        ex, ey = _rot(self.l1, 0, self.upper_rot)
        hx, hy = _rot(self.l2, 0, self.upper_rot + self.fore_rot)
        self.reach = (ex + hx, ey + hy)   # hand from shoulder, in the body bone
        self.target = (self.shoulder[0] + self.reach[0], self.shoulder[1] + self.reach[1])
        self.size, self.pivot, self.upper_index = arm_size, arm_pivot, bone_index

    def bones(self):
        return [
            {"name": self.name, "parent": "body", "x": _r(self.shoulder[0]), "y": _r(self.shoulder[1]),
             "rotation": round(self.upper_rot, 3), "length": _r(self.l1)},
            {"name": self.name + "2", "parent": self.name, "x": _r(self.l1), "rotation": round(self.fore_rot, 3),
             "length": _r(self.l2)},
            {"name": self.name + "_target", "parent": "body", "x": round(self.target[0], 3),
             "y": round(self.target[1], 3)},
        ]

    def ik(self, order):
        return {"name": self.name + "_ik", "order": order, "bones": [self.name, self.name + "2"],
                "target": self.name + "_target", "mix": 1, "bendPositive": self.bend_positive}

    def mesh(self):
        """The arm picture straight along the chain, the upper part on the upper arm and the hand on the
        forearm, blended around the elbow. The right arm shows the picture mirrored."""
        w, h = self.size
        px, py = self.pivot
        band = self.l1 * 0.6
        along_rows = [-py, self.l1 - band, self.l1, self.l1 + band, h - py]
        vs = [(a + py) / h for a in along_rows]

        def influences(u, v):
            along = v * h - py
            across = (u * w - px) * -self.side   # picture x → the bone's y (mirrored on the right)
            f = _smooth((along - (self.l1 - band)) / (2 * band))
            return [(self.upper_index, along, across, 1 - f), (self.upper_index + 1, along - self.l1, across, f)]
        return grid_mesh(self.size, [0.0, 0.5, 1.0], vs, influences)

    def hand_keys(self, rotate_keys):
        """Translate keys for the hand target that swing the arm as rotate_keys would have swung it."""
        def key_at(t, angle, src):
            x, y = _rot(self.reach[0], self.reach[1], angle)
            k = {kk: vv for kk, vv in src.items() if kk not in ("time", "angle")}
            k.update(_k(t, x=_r(x - self.reach[0]), y=_r(y - self.reach[1])))
            return k
        out = []
        for i, key in enumerate(rotate_keys):
            t, a = key.get("time", 0.0), key.get("angle", 0.0)
            out.append(key_at(t, a, key))
            nxt = rotate_keys[i + 1] if i + 1 < len(rotate_keys) else None
            if nxt is None or "curve" in key:
                continue
            t2, a2 = nxt.get("time", 0.0), nxt.get("angle", 0.0)
            pieces = int(math.ceil(abs(a2 - a) / ARC_STEP))
            for p in range(1, pieces):
                f = p / pieces
                out.append(key_at(t + (t2 - t) * f, a + (a2 - a) * f, {}))
        return out


def _body_mesh(g, size, H, hip_index, body_index):
    """The body and feet, the feet on the hip, the rest on the body bone above its middle."""
    w, h = size
    feet_top = H * 0.06
    rows_up = [h, (h + g.body_cy) / 2, g.body_cy, (g.body_cy + feet_top) / 2, feet_top, 0.0]   # height above ground

    def influences(u, v):
        x, y = (u - 0.5) * w, (1 - v) * h
        f = _smooth((y - feet_top) / (g.body_cy - feet_top))
        return [(hip_index, x, y, 1 - f), (body_index, x, y - g.body_cy, f)]
    return grid_mesh(size, [0.0, 0.2, 0.5, 0.8, 1.0], [1 - y / h for y in rows_up], influences)


def _bulge(mesh, amount, g):
    """Deform offsets that push the body's sides out by amount × its half width (in, when negative); zero at
    the top and bottom rows. Written with an offset past the leading zeros, as the editor does."""
    uvs = mesh["uvs"]
    offsets = []
    for k, inf in enumerate(mesh_influences(mesh, len(uvs) // 2)):
        u, v = uvs[2 * k], uvs[2 * k + 1]
        dx = (u - 0.5) * 2 * amount * g.body_rx * math.sin(math.pi * v)
        for _ in inf:
            offsets += [_r(dx), 0]
    first = next(i for i, d in enumerate(offsets) if d)
    last = max(i for i, d in enumerate(offsets) if d)
    key = {"vertices": offsets[first:last + 1]}
    if first:
        key["offset"] = first
    return key


# --- the skeleton ---------------------------------------------------------------------------------------------

def skeleton(kind, H, animations, feet_y=0.0, jelly_idle=False):
    """The skeleton JSON (a dict) and the atlas regions (name → image) of a character of height H.

    feet_y is where the feet stand relative to the skeleton's origin (y up): 0 puts the origin between the
    feet, -H/2 puts it in the middle of the figure (for characters tapped within a radius of their position).
    """
    g, p = characters.parts(kind, H, "smile")
    regions = {"body": p["body"][0], "head": p["head"][0], "arm": p["arm"][0]}
    for e in EXPRESSIONS:
        regions["face_" + e] = characters.draw_face(kind, H, e)[0]

    def att(im, pivot, bone_origin_to_pivot=(0.0, 0.0)):
        w, h = im.size
        # Centre of the image relative to the pivot, y up, then moved into the bone's frame.
        cx = w / 2 - pivot[0] + bone_origin_to_pivot[0]
        cy = -(h / 2 - pivot[1]) + bone_origin_to_pivot[1]
        return {"x": _r(cx), "y": _r(cy), "width": w, "height": h}

    bones = [
        {"name": "root"},
        {"name": "hip", "parent": "root", "y": _r(feet_y)},
        {"name": "body", "parent": "hip", "y": _r(g.body_cy)},
        {"name": "head", "parent": "body", "y": _r(g.head_cy - g.body_cy), "length": _r(g.R), "rotation": 0},
    ]
    arms = []
    for side in (-1, 1):
        arm = Arm(side, g, p["arm"][0].size, p["arm"][1], len(bones))
        bones += arm.bones()
        arms.append(arm)
    index = {b["name"]: i for i, b in enumerate(bones)}
    body_mesh = _body_mesh(g, p["body"][0].size, H, index["hip"], index["body"])
    slots = [
        {"name": "arm_l", "bone": "arm_l", "attachment": "arm"},
        {"name": "arm_r", "bone": "arm_r", "attachment": "arm"},
        {"name": "body", "bone": "hip", "attachment": "body"},
        {"name": "head", "bone": "head", "attachment": "head"},
        {"name": "face", "bone": "head", "attachment": "face_smile"},
    ]
    skin = {
        "arm_l": {"arm": arms[0].mesh()},
        "arm_r": {"arm": arms[1].mesh()},
        "body": {"body": body_mesh},
        "head": {"head": att(*p["head"])},
        "face": {"face_" + e: att(regions["face_" + e], p["face"][1]) for e in EXPRESSIONS},
    }

    def swing(rot_l, rot_r):
        return {"arm_l_target": {"translate": arms[0].hand_keys(rot_l)},
                "arm_r_target": {"translate": arms[1].hand_keys(rot_r)}}

    anims = {}
    if "1" in animations:
        dur = JELLY_IDLE if jelly_idle else DURATIONS["1"]
        if jelly_idle:
            body_scale = [_curve(_k(0, x=1.0, y=1.0)), _curve(_k(0.35, x=1.08, y=0.93)),
                          _curve(_k(0.7, x=0.96, y=1.05)), _k(1.0, x=1.0, y=1.0)]
        else:
            body_scale = [_curve(_k(0, x=1.0, y=1.0)), _curve(_k(0.6, x=0.98, y=1.04)), _k(1.2, x=1.0, y=1.0)]
        anims["1"] = {
            "slots": {"face": {"attachment": [_k(0, name="face_smile"), _k(dur * 0.75, name="face_blink"),
                                              _k(dur * 0.85, name="face_smile")]}},
            "bones": dict({
                "body": {"scale": body_scale},
                "head": {"rotate": [_curve(_k(0, angle=-4)), _curve(_k(dur / 2, angle=4)), _k(dur, angle=-4)]},
            }, **swing([_curve(_k(0, angle=0)), _curve(_k(dur / 2, angle=-10)), _k(dur, angle=0)],
                       [_curve(_k(0, angle=0)), _curve(_k(dur / 2, angle=10)), _k(dur, angle=0)])),
        }
        if jelly_idle:
            # The squash bulges the jelly's sides, the stretch pulls them in, on the body scale's curves.
            anims["1"]["deform"] = {"default": {"body": {"body": [
                _curve(_k(0)), _curve(dict(_k(0.35), **_bulge(body_mesh, 0.06, g))),
                _curve(dict(_k(0.7), **_bulge(body_mesh, -0.03, g))), _k(1.0)]}}}
    if "2" in animations:
        anims["2"] = {
            "slots": {"face": {"attachment": [_k(0, name="face_happy")]},
                      "head": {"color": [_k(0, color="ffffffff"), _k(0.3, color="fff0d0ff"),
                                         _k(0.6, color="ffffffff")]}},
            "bones": dict({
                "hip": {"translate": [_curve(_k(0, x=0, y=0), 0.2, 0.6, 0.5, 1.0),
                                      _curve(_k(0.3, x=0, y=H * 0.18), 0.5, 0.0, 0.8, 0.4),
                                      _k(0.6, x=0, y=0), _k(0.8, x=0, y=H * 0.05), _k(1.0, x=0, y=0)]},
                "body": {"scale": [_k(0, x=1, y=1), _k(0.6, x=1, y=1), _k(0.66, x=1.08, y=0.9),
                                   _k(0.75, x=1, y=1)]},
                "head": {"rotate": [_k(0, angle=0), _k(0.3, angle=8), _k(0.6, angle=-6), _k(1.0, angle=0)]},
            }, **swing([_k(0, angle=0), _k(0.2, angle=-130), _k(0.8, angle=-120), _k(1.0, angle=0)],
                       [_k(0, angle=0), _k(0.2, angle=130), _k(0.8, angle=120), _k(1.0, angle=0)])),
        }
    if "3" in animations:
        shake = []
        for i in range(7):
            shake.append(_k(0.3 + i * 0.1, angle=-10 + (4 if i % 2 else -4)))
        anims["3"] = {
            "slots": {"face": {"attachment": [_k(0, name="face_sad")]}},
            "bones": dict({
                "head": {"rotate": [_k(0, angle=0), _k(0.25, angle=-10)] + shake + [_k(1.2, angle=0)]},
                "body": {"scale": [dict(_k(0, x=1, y=1), curve="stepped"), _k(0.2, x=1.04, y=0.94),
                                   _k(1.0, x=1.04, y=0.94), _k(1.2, x=1, y=1)]},
                "hip": {"translate": [_k(0, x=0, y=0), _k(0.25, x=0, y=-H * 0.02), _k(1.2, x=0, y=0)]},
            }, **swing([_k(0, angle=0), _k(0.25, angle=14), _k(1.0, angle=14), _k(1.2, angle=0)],
                       [_k(0, angle=0), _k(0.25, angle=-14), _k(1.0, angle=-14), _k(1.2, angle=0)])),
        }
    skel = {
        "skeleton": {"hash": "tamiro-%s-%d" % (kind, H), "spine": "3.8.99", "fps": 30, "images": "./", "audio": ""},
        "bones": bones,
        "slots": slots,
        "ik": [a.ik(order) for order, a in enumerate(arms)],
        "skins": [{"name": "default", "attachments": skin}],
        "animations": anims,
    }
    # The setup bounds, as the editor measures them: every attachment's geometry, images untrimmed.
    world = world_transforms(bones)
    pts = [pt for s, _, a in setup_attachments(skel) for pt in attachment_geometry(a, s["bone"], bones, world)[0]]
    x0, y0 = min(x for x, _ in pts), min(y for _, y in pts)
    skel["skeleton"].update({"x": _r(x0), "y": _r(y0), "width": _r(max(x for x, _ in pts) - x0),
                             "height": _r(max(y for _, y in pts) - y0)})
    return skel, regions


def build(kind, H, animations, out_dir, base, jelly_idle=False, feet_y=0.0):
    """Writes base.json, base.atlas and base.png into out_dir. Returns (page image, setup-pose picture,
    problems found reading the skeleton back)."""
    import previews
    skel, regions = skeleton(kind, H, animations, feet_y, jelly_idle)
    # Mesh pictures keep their whole canvas: their uvs are fractions of it.
    meshes = {a.get("path", name) for slot in skel["skins"][0]["attachments"].values()
              for name, a in slot.items() if a.get("type") == "mesh"}
    page = sheets.write_atlas(os.path.join(out_dir, base + ".atlas"), base + ".png", regions, whole=meshes)
    page.save(os.path.join(out_dir, base + ".png"))
    with open(os.path.join(out_dir, base + ".json"), "w", encoding="utf-8") as f:
        json.dump(skel, f, indent=1)
    with open(os.path.join(out_dir, base + ".json"), encoding="utf-8") as f:
        written = json.load(f)
    want = {a: (JELLY_IDLE if jelly_idle and a == "1" else DURATIONS[a]) for a in animations}
    problems = ["%s.json: %s" % (base, p) for p in check(written, regions, want)]
    im, _ = previews.skeleton_preview(previews.Tree(out_dir), base + ".json")
    return page, im.crop(im.getbbox()), problems


# --- reading a skeleton back -------------------------------------------------------------------------------------

def _key_times(node):
    """Every key time under an animation's timelines (lists of keys, possibly nested in objects)."""
    if isinstance(node, list):
        for k in node:
            if isinstance(k, dict):
                yield k.get("time", 0.0)
    elif isinstance(node, dict):
        for v in node.values():
            yield from _key_times(v)


def check(skel, regions, durations):
    """What is wrong with a skeleton: mesh layout, weights, IK chains and their setup pose, deform keys, and
    the animations against durations (name → seconds)."""
    bad = []
    bones = skel["bones"]
    names = [b["name"] for b in bones]
    world = world_transforms(bones)
    deform_len = {}
    for slot, by_name in skel["skins"][0]["attachments"].items():
        for name, a in by_name.items():
            where = "%s/%s" % (slot, name)
            if a.get("path", name) not in regions:
                bad.append("%s: no region %s" % (where, a.get("path", name)))
            if a.get("type") != "mesh":
                continue
            uvs, tris = a["uvs"], a["triangles"]
            n = len(uvs) // 2
            if len(uvs) % 2 or not all(0.0 <= u <= 1.0 for u in uvs):
                bad.append("%s: uvs must be pairs within 0..1" % where)
            if len(tris) % 3 or not all(0 <= t < n for t in tris):
                bad.append("%s: triangles must be index triples below %d" % (where, n))
            if not 3 <= a["hull"] <= n:
                bad.append("%s: hull %d of %d vertices" % (where, a["hull"], n))
            try:
                infs = mesh_influences(a, n)
            except (IndexError, ValueError):
                infs = []
            if len(infs) != n:
                bad.append("%s: vertices describe %d vertices, uvs %d" % (where, len(infs), n))
                continue
            for k, inf in enumerate(infs):
                if any(b is not None and not 0 <= b < len(bones) for b, _, _, _ in inf):
                    bad.append("%s: vertex %d names a bone that is not there" % (where, k))
                if abs(sum(w for _, _, _, w in inf) - 1.0) > 1e-6:
                    bad.append("%s: vertex %d weights add up to %g" % (where, k, sum(w for *_, w in inf)))
            deform_len[(slot, name)] = 2 * sum(len(inf) for inf in infs)
    for c in skel.get("ik", []):
        chain = c["bones"]
        if not 1 <= len(chain) <= 2 or any(b not in names for b in chain + [c["target"]]) or c["target"] in chain:
            bad.append("ik %s: needs one or two bones and another bone as target" % c["name"])
            continue
        if len(chain) == 2:
            parent, child = (bones[names.index(b)] for b in chain)
            if child.get("parent") != parent["name"]:
                bad.append("ik %s: %s is not a child of %s" % (c["name"], child["name"], parent["name"]))
                continue
            # The setup pose is what the constraint makes of it, so drawings of the setup pose need no solver.
            pw = world[parent["parent"]]
            tx, ty = _apply(world[c["target"]], 0, 0)
            det = pw[0] * pw[3] - pw[1] * pw[2]
            dx, dy = tx - pw[4], ty - pw[5]
            lx, ly = (pw[3] * dx - pw[1] * dy) / det - parent.get("x", 0), (pw[0] * dy - pw[2] * dx) / det - \
                parent.get("y", 0)
            want = solve_two_bone(child["x"], child["length"], lx, ly, c.get("bendPositive", True))
            got = (parent.get("rotation", 0), child.get("rotation", 0))
            if any(abs((w - g + 180) % 360 - 180) > 0.05 for w, g in zip(want, got)):
                bad.append("ik %s: setup rotations %s, the constraint makes %s" % (c["name"], got, want))
    for anim, tl in skel["animations"].items():
        for skin, slots in tl.get("deform", {}).items():
            for slot, atts in slots.items():
                for name, keys in atts.items():
                    length = deform_len.get((slot, name))
                    if skin != "default" or length is None:
                        bad.append("%s: deform of %s/%s/%s, no such mesh" % (anim, skin, slot, name))
                        continue
                    for k in keys:
                        if k.get("offset", 0) + len(k.get("vertices", [])) > length:
                            bad.append("%s: deform key at %g runs past %d values" % (anim, k.get("time", 0), length))
    if set(skel["animations"]) != set(durations):
        bad.append("animations %s, want %s" % (sorted(skel["animations"]), sorted(durations)))
    for anim, want in durations.items():
        got = max(_key_times(skel["animations"].get(anim, {})), default=0.0)
        if abs(got - want) > 1e-6:
            bad.append("animation %s lasts %g s, want %g s" % (anim, got, want))
    return bad
