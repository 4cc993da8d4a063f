"""Skeletons in the Spine 3.8 JSON format, with their .atlas and page.

Each character is a small rig: hip → body → head, two arms on the body, and a
face slot whose attachment changes (blink, happy, sad). Animation "1" is the
idle loop, "2" a happy jump, "3" a sad droop, as the games ask for them.
"""
import json
import os

import characters
import sheets

EXPRESSIONS = ("smile", "blink", "happy", "sad")


def _curve(key, c1=0.25, c2=0.0, c3=0.75, c4=1.0):
    key.update({"curve": c1, "c2": c2, "c3": c3, "c4": c4})
    return key


def _k(t, **kw):
    key = {}
    if t:
        key["time"] = round(t, 4)
    key.update(kw)
    return key


def build(kind, H, animations, out_dir, base, jelly_idle=False, feet_y=0.0):
    """Writes base.json, base.atlas and base.png into out_dir. Returns (page image, setup-pose picture).

    feet_y is where the feet stand relative to the skeleton's origin (y up): 0 puts the origin between the
    feet, -H/2 puts it in the middle of the figure (for characters tapped within a radius of their position).
    """
    g, p = characters.parts(kind, H, "smile")
    regions = {"body": p["body"][0], "head": p["head"][0], "arm": p["arm"][0]}
    for e in EXPRESSIONS:
        regions["face_" + e] = characters.draw_face(kind, H, e)[0]

    def att(name, im, pivot, bone_origin_to_pivot=(0.0, 0.0), **extra):
        w, h = im.size
        # Centre of the image relative to the pivot, y up, then moved into the bone's frame.
        cx = w / 2 - pivot[0] + bone_origin_to_pivot[0]
        cy = -(h / 2 - pivot[1]) + bone_origin_to_pivot[1]
        a = {"x": round(cx, 2), "y": round(cy, 2), "width": w, "height": h}
        a.update(extra)
        return a

    body_bone_y = g.body_cy
    head_bone_y = g.head_cy - g.body_cy
    bones = [
        {"name": "root"},
        {"name": "hip", "parent": "root", "y": round(feet_y, 2)},
        {"name": "body", "parent": "hip", "y": round(body_bone_y, 2)},
        {"name": "head", "parent": "body", "y": round(head_bone_y, 2), "length": round(g.R, 2),
         "rotation": 0},
        {"name": "arm_l", "parent": "body", "x": round(-g.shoulder_x, 2),
         "y": round(g.shoulder_y - g.body_cy, 2), "rotation": -18, "length": round(g.arm_len, 2)},
        {"name": "arm_r", "parent": "body", "x": round(g.shoulder_x, 2),
         "y": round(g.shoulder_y - g.body_cy, 2), "rotation": 18, "length": round(g.arm_len, 2)},
    ]
    slots = [
        {"name": "arm_l", "bone": "arm_l", "attachment": "arm"},
        {"name": "arm_r", "bone": "arm_r", "attachment": "arm"},
        {"name": "body", "bone": "body", "attachment": "body"},
        {"name": "head", "bone": "head", "attachment": "head"},
        {"name": "face", "bone": "head", "attachment": "face_smile"},
    ]
    body_im, body_piv = p["body"]
    skin = {
        "arm_l": {"arm": att("arm", *p["arm"])},
        "arm_r": {"arm": att("arm", *p["arm"], scaleX=-1)},
        "body": {"body": att("body", body_im, body_piv, (0.0, -g.body_cy))},
        "head": {"head": att("head", *p["head"])},
        "face": {"face_" + e: att("face_" + e, regions["face_" + e], p["face"][1]) for e in EXPRESSIONS},
    }
    anims = {}
    if "1" in animations:
        if jelly_idle:
            body_scale = [_curve(_k(0, x=1.0, y=1.0)), _curve(_k(0.35, x=1.08, y=0.93)),
                          _curve(_k(0.7, x=0.96, y=1.05)), _k(1.0, x=1.0, y=1.0)]
            dur = 1.0
        else:
            body_scale = [_curve(_k(0, x=1.0, y=1.0)), _curve(_k(0.6, x=0.98, y=1.04)), _k(1.2, x=1.0, y=1.0)]
            dur = 1.2
        anims["1"] = {
            "slots": {"face": {"attachment": [_k(0, name="face_smile"), _k(dur * 0.75, name="face_blink"),
                                              _k(dur * 0.85, name="face_smile")]}},
            "bones": {
                "body": {"scale": body_scale},
                "head": {"rotate": [_curve(_k(0, angle=-4)), _curve(_k(dur / 2, angle=4)), _k(dur, angle=-4)]},
                "arm_l": {"rotate": [_curve(_k(0, angle=0)), _curve(_k(dur / 2, angle=-10)), _k(dur, angle=0)]},
                "arm_r": {"rotate": [_curve(_k(0, angle=0)), _curve(_k(dur / 2, angle=10)), _k(dur, angle=0)]},
            },
        }
    if "2" in animations:
        anims["2"] = {
            "slots": {"face": {"attachment": [_k(0, name="face_happy")]},
                      "head": {"color": [_k(0, color="ffffffff"), _k(0.3, color="fff0d0ff"),
                                         _k(0.6, color="ffffffff")]}},
            "bones": {
                "hip": {"translate": [_curve(_k(0, x=0, y=0), 0.2, 0.6, 0.5, 1.0),
                                      _curve(_k(0.3, x=0, y=H * 0.18), 0.5, 0.0, 0.8, 0.4),
                                      _k(0.6, x=0, y=0), _k(0.8, x=0, y=H * 0.05), _k(1.0, x=0, y=0)]},
                "body": {"scale": [_k(0, x=1, y=1), _k(0.6, x=1, y=1), _k(0.66, x=1.08, y=0.9),
                                   _k(0.75, x=1, y=1)]},
                "arm_l": {"rotate": [_k(0, angle=0), _k(0.2, angle=-130), _k(0.8, angle=-120), _k(1.0, angle=0)]},
                "arm_r": {"rotate": [_k(0, angle=0), _k(0.2, angle=130), _k(0.8, angle=120), _k(1.0, angle=0)]},
                "head": {"rotate": [_k(0, angle=0), _k(0.3, angle=8), _k(0.6, angle=-6), _k(1.0, angle=0)]},
            },
        }
    if "3" in animations:
        shake = []
        for i in range(7):
            shake.append(_k(0.3 + i * 0.1, angle=-10 + (4 if i % 2 else -4)))
        anims["3"] = {
            "slots": {"face": {"attachment": [_k(0, name="face_sad")]}},
            "bones": {
                "head": {"rotate": [_k(0, angle=0), _k(0.25, angle=-10)] + shake + [_k(1.2, angle=0)]},
                "body": {"scale": [dict(_k(0, x=1, y=1), curve="stepped"), _k(0.2, x=1.04, y=0.94),
                                   _k(1.0, x=1.04, y=0.94), _k(1.2, x=1, y=1)]},
                "arm_l": {"rotate": [_k(0, angle=0), _k(0.25, angle=14), _k(1.0, angle=14), _k(1.2, angle=0)]},
                "arm_r": {"rotate": [_k(0, angle=0), _k(0.25, angle=-14), _k(1.0, angle=-14), _k(1.2, angle=0)]},
                "hip": {"translate": [_k(0, x=0, y=0), _k(0.25, x=0, y=-H * 0.02), _k(1.2, x=0, y=0)]},
            },
        }
    fig, bb = characters.figure(kind, H)
    gx, gy = fig.width / 2, fig.height - 1
    skel = {
        "skeleton": {"hash": "tamiro-%s-%d" % (kind, H), "spine": "3.8.99",
                     "x": round(bb[0] - gx, 2), "y": round(gy - bb[3] + feet_y, 2),
                     "width": bb[2] - bb[0], "height": bb[3] - bb[1], "fps": 30, "images": "./", "audio": ""},
        "bones": bones,
        "slots": slots,
        "skins": [{"name": "default", "attachments": skin}],
        "animations": anims,
    }
    page = sheets.write_atlas(os.path.join(out_dir, base + ".atlas"), base + ".png", regions)
    page.save(os.path.join(out_dir, base + ".png"))
    with open(os.path.join(out_dir, base + ".json"), "w", encoding="utf-8") as f:
        json.dump(skel, f, indent=1)
    return page, fig.crop(bb)
