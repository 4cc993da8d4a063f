#!/usr/bin/env python3
"""The twin skeleton: one small rig and its animations, written in the Spine 3.8 JSON layout and in the 4.2
one, for the runtime's tests to load with both readers and compare pose by pose.

    spine_twin.py --out DIR     writes DIR/twin38.json and DIR/twin42.json

The rig has seven bones (one that does not take its parent's scale), two slots (one with a dark colour), a
two-bone IK (softness 0: 3.8 has no softness), a transform constraint, events with audio, and a draw order
key. Every animation comes from one table of keys (TRACKS): each key's values per channel and its easing to
the next key, as fractions of the segment (the 3.8 form). The 4.2 file splits some timelines per channel and
gives each channel's Bézier control points in seconds and in the channel's own units, as that layout does.

Only what both layouts can say is keyed: no curve between two equal values (3.8 cannot bend it), no turn
of more than half a circle between keys (3.8 turns the short way, 4.2 as written).
"""
import argparse
import json
import os

LINEAR = None
STEPPED = "stepped"
# (cx1, cy1, cx2, cy2) as fractions of the segment's time and change.
SOFT = (0.25, 0.1, 0.25, 1.0)
OVERSHOOT = (0.4, -0.3, 0.6, 1.4)
EASE = (0.25, 0.0, 0.75, 1.0)


def track(section, target, v3, v4, keys):
    """One motion. v3: (timeline name, fields) in 3.8; v4: a list of them in 4.2 (4.2 may split a timeline
    per channel). A field is (JSON name, first channel, channel count, written as a hex colour); a timeline
    name of "" means the keys are the target's own list (IK and transform constraints). keys: (time,
    values per channel, easing)."""
    return {"section": section, "target": target, "v3": v3, "v4": v4, "keys": keys}


def _f(name, channel, count=1, hex_colour=False):
    return (name, channel, count, hex_colour)


def _colour(*values):
    """Channel values as the file holds them: whole 255ths."""
    return [round(v * 255) / 255 for v in values]


TRACKS = {
    "walk": [
        track("bones", "body", ("rotate", [_f("angle", 0)]), [("rotate", [_f("value", 0)])],
              [(0, [0], SOFT), (0.5, [90], OVERSHOOT), (1, [-30], LINEAR), (1.5, [-30], STEPPED),
               (2, [10], LINEAR)]),
        track("bones", "body", ("translate", [_f("x", 0), _f("y", 1)]), [("translate", [_f("x", 0), _f("y", 1)])],
              [(0, [0, 0], OVERSHOOT), (0.8, [40, -10], SOFT), (1.6, [40, 25], LINEAR)]),
        track("bones", "arm", ("translate", [_f("x", 0), _f("y", 1)]),
              [("translatex", [_f("value", 0)]), ("translatey", [_f("value", 1)])],
              [(0.2, [5, -5], SOFT), (1.2, [-15, 10], STEPPED), (1.7, [0, 0], LINEAR)]),
        track("bones", "arm", ("scale", [_f("x", 0), _f("y", 1)]),
              [("scalex", [_f("value", 0)]), ("scaley", [_f("value", 1)])],
              [(0, [1, 1], SOFT), (1, [1.5, 0.5], OVERSHOOT), (2, [0.8, 1.2], LINEAR)]),
        track("bones", "hand", ("shear", [_f("x", 0), _f("y", 1)]), [("shear", [_f("x", 0), _f("y", 1)])],
              [(0, [0, 0], OVERSHOOT), (1, [20, -10], LINEAR)]),
        track("bones", "hand", ("rotate", [_f("angle", 0)]), [("rotate", [_f("value", 0)])],
              [(0, [0], LINEAR), (0.5, [-60], SOFT), (1.1, [45], LINEAR)]),
        track("slots", "skin", ("color", [_f("color", 0, 4, True)]),
              [("rgb", [_f("color", 0, 3, True)]), ("alpha", [_f("value", 3)])],
              [(0, _colour(1, 1, 1, 1), SOFT), (1, _colour(0.2, 0.6, 1, 0.4), OVERSHOOT),
               (2, _colour(1, 0, 0.2, 1), LINEAR)]),
        track("slots", "glove", ("twoColor", [_f("light", 0, 4, True), _f("dark", 4, 3, True)]),
              [("rgba2", [_f("light", 0, 4, True), _f("dark", 4, 3, True)])],
              [(0, _colour(1, 1, 1, 1, 0, 0, 0), SOFT),
               (1.5, _colour(0.4, 0.8, 0.2, 0.6, 0.6, 0.2, 0.4), LINEAR)]),
        track("ik", "reach", ("", [_f("mix", 0)]), [("", [_f("mix", 0), _f("softness", 1)])],
              [(0, [0, 0], SOFT), (1, [1, 0], OVERSHOOT), (2, [0.3, 0], LINEAR)]),
        track("transform", "follow", ("", [_f("rotateMix", 0), _f("translateMix", 1), _f("scaleMix", 2),
                                           _f("shearMix", 3)]),
              [("", [_f("mixRotate", 0), _f("mixX", 1), _f("mixY", 1), _f("mixScaleX", 2), _f("mixScaleY", 2),
                     _f("mixShearY", 3)])],
              [(0, [1, 0, 0.5, 0], SOFT), (1.4, [0.2, 1, 0, 1], LINEAR)]),
    ],
    # The hand target swings out of the chain's reach and back while the IK takes over.
    "reach": [
        track("bones", "target", ("translate", [_f("x", 0), _f("y", 1)]), [("translate", [_f("x", 0), _f("y", 1)])],
              [(0, [0, 0], EASE), (0.4, [25, 10], OVERSHOOT), (0.9, [-30, -20], STEPPED), (1.2, [0, 0], LINEAR)]),
        track("ik", "reach", ("", [_f("mix", 0)]), [("", [_f("mix", 0), _f("softness", 1)])],
              [(0, [0.5, 0], EASE), (0.6, [1, 0], LINEAR)]),
        track("slots", "skin", ("color", [_f("color", 0, 4, True)]), [("rgba", [_f("color", 0, 4, True)])],
              [(0.1, _colour(1, 1, 1, 1), OVERSHOOT), (1, _colour(0.6, 0.8, 0.4, 0.2), LINEAR)]),
    ],
}

EVENTS = {
    "walk": [{"name": "step"}, {"time": 0.5, "name": "step"}, {"time": 1.5, "name": "step", "volume": 0.8}],
    "reach": [{"time": 0.6, "name": "grab", "int": 3, "string": "hand"}],
}
DRAW_ORDER = {
    "walk": [{"time": 1, "offsets": [{"slot": "skin", "offset": 1}]}, {"time": 1.8}],
    "reach": [{"time": 0.3, "offsets": [{"slot": "glove", "offset": -1}]}],
}


def _number(v):
    v = round(v, 6) + 0.0  # never "-0.0"
    return int(v) if v == int(v) else v


def _hex(values):
    return "".join("%02x" % round(v * 255) for v in values)


def _field_value(field, values):
    name, channel, count, hex_colour = field
    return _hex(values[channel:channel + count]) if hex_colour else _number(values[channel])


def _keys(t, layout, v4):
    name, fields = layout
    out = []
    keys = t["keys"]
    for i, (time, values, ease) in enumerate(keys):
        key = {"time": _number(time)} if time else {}
        for f in fields:
            key[f[0]] = _field_value(f, values)
        if ease == STEPPED:
            key["curve"] = "stepped"
        elif ease is not None and i + 1 < len(keys):
            cx1, cy1, cx2, cy2 = ease
            if not v4:
                key.update({"curve": cx1, "c2": cy1, "c3": cx2, "c4": cy2})
            else:
                # Per channel, the control points in seconds and in the channel's own units.
                t1, next_values, _ = keys[i + 1]
                curve = []
                for f in fields:
                    for c in range(f[1], f[1] + f[2]):
                        v0, dv = values[c], next_values[c] - values[c]
                        curve += [time + cx1 * (t1 - time), v0 + cy1 * dv, time + cx2 * (t1 - time), v0 + cy2 * dv]
                key["curve"] = [_number(x) for x in curve]
        out.append(key)
    return out


def _animation(name, v4):
    anim = {}
    for t in TRACKS[name]:
        section = anim.setdefault(t["section"], {})
        for layout in (t["v4"] if v4 else [t["v3"]]):
            if layout[0]:
                section.setdefault(t["target"], {})[layout[0]] = _keys(t, layout, v4)
            else:
                section[t["target"]] = _keys(t, layout, v4)
    anim["events"] = EVENTS[name]
    anim["drawOrder"] = DRAW_ORDER[name]
    return anim


def skeleton(v4):
    """The rig and its animations in the 4.2 layout (v4) or the 3.8 one."""
    inherit = "inherit" if v4 else "transform"
    ik = {"name": "reach", "bones": ["body", "arm"], "target": "target", "mix": 0.5}
    if v4:
        ik["softness"] = 0
    follow = {"name": "follow", "bones": ["tip"], "target": "tail", "x": 4}
    follow.update({"mixRotate": 1, "mixX": 0, "mixScaleX": 0.5, "mixShearY": 0} if v4 else
                  {"rotateMix": 1, "translateMix": 0, "scaleMix": 0.5, "shearMix": 0})
    return {
        "skeleton": {"spine": "4.2.22" if v4 else "3.8.99", "x": -40, "y": -20, "width": 100, "height": 100},
        "bones": [
            {"name": "root"},
            {"name": "body", "parent": "root", "y": 20, "length": 30},
            {"name": "arm", "parent": "body", "x": 30, "rotation": -20, "length": 25},
            {"name": "hand", "parent": "arm", "x": 25, "length": 10, inherit: "noScale"},
            {"name": "target", "parent": "root", "x": 40, "y": 50},
            {"name": "tail", "parent": "root", "x": -20, "rotation": 180, "length": 15},
            {"name": "tip", "parent": "root", "x": -40, "y": 5},
        ],
        "slots": [
            {"name": "skin", "bone": "body", "attachment": "body"},
            {"name": "glove", "bone": "hand", "attachment": "hand", "dark": "000000"},
        ],
        "ik": [ik],
        "transform": [follow],
        "skins": [{"name": "default", "attachments": {
            "skin": {"body": {"width": 16, "height": 16}},
            "glove": {"hand": {"width": 10, "height": 14}},
        }}],
        "events": {"step": {"int": 1, "audio": "step.ogg", "volume": 0.5, "balance": -0.25},
                   "grab": {"float": 0.5}},
        "animations": {name: _animation(name, v4) for name in TRACKS},
    }


def write(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for name, v4 in (("twin38.json", False), ("twin42.json", True)):
        path = os.path.join(out_dir, name)
        tmp = path + ".tmp"
        with open(tmp, "w") as f:
            json.dump(skeleton(v4), f, indent=1)
        os.replace(tmp, path)  # a test never reads half a file


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder for twin38.json and twin42.json")
    write(parser.parse_args().out)
