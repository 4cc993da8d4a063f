#!/usr/bin/env python3
"""Writes the whole asset tree described by assets/manifest.json into a folder.

    generate.py --out BUILD/assets [--manifest assets/manifest.json] [--jobs N]
                [--no-contact-sheet] [--only SUBSTRING]

Pictures, sheets, skeletons and sounds are made in parallel worker processes.
Nothing is cached outside the output folder. The contact sheet pages
(contact_sheet.png, contact_sheet_2.png, ...) show every picture and sheet frame
with its name, then mock screens built from the written files.
"""
import sys

sys.dont_write_bytecode = True  # nothing is cached outside the output folder, not even bytecode

import argparse  # noqa: E402
import io  # noqa: E402
import json  # noqa: E402
import multiprocessing  # noqa: E402
import os  # noqa: E402
import shutil  # noqa: E402
import time  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from PIL import Image, ImageDraw  # noqa: E402

THUMB = (200, 140)
FONT_DIR = "/usr/share/fonts/truetype/nanum"
# The Nanum fonts' licence (SIL Open Font License 1.1), copied beside every font in the tree.
LICENCE_SOURCE = os.path.join(HERE, "OFL.txt")


def _thumb(im):
    im = im.copy()
    im.thumbnail(THUMB, Image.LANCZOS)
    buf = io.BytesIO()
    im.save(buf, "PNG")
    return buf.getvalue()


def _ensure_dir(path):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)


def _picture(e, out):
    import recipes
    import scenes  # noqa: F401  (registers recipes)
    import ui  # noqa: F401
    w, h = e["size"]
    im = recipes.run(e["recipe"], w, h, e.get("args"))
    dst = os.path.join(out, e["path"])
    _ensure_dir(dst)
    if e["kind"] == "jpg":
        bg = Image.new("RGB", im.size, (255, 255, 255))
        bg.paste(im, (0, 0), im)
        bg.save(dst, "JPEG", quality=88)
    else:
        im.save(dst, "PNG")
    return [(e["path"], _thumb(im))]


def _sheet(e, out):
    import recipes
    import scenes
    import sheets
    import layout
    import ui  # noqa: F401
    frames = {}
    thumbs = []
    problems = []
    for f in e["frames"]:
        w, h = f["size"]
        im = recipes.run(f["recipe"], w, h, f.get("args"))
        frames[f["name"]] = im
        thumbs.append(("%s#%s" % (e["path"], f["name"]), _thumb(im)))
        if f["recipe"] == "sketch_picture":
            game = f["args"]["game"]
            bad = scenes.sketch_check(game, im, layout.colouring_targets(game))
            if bad:
                problems.append("%s: %d problems (targets off the drawing, or a drawing off the paper): %s" % (
                    f["name"], len(bad), bad[:8]))
    dst = os.path.join(out, e["path"])
    _ensure_dir(dst)
    png_name = os.path.basename(e["texture"])
    page = sheets.write_plist(dst, png_name, frames, e["format"])
    page.save(os.path.join(out, e["texture"]), "PNG")
    return thumbs, problems


def _skeleton(e, out):
    import spine
    dst_dir = os.path.join(out, os.path.dirname(e["path"]))
    os.makedirs(dst_dir or ".", exist_ok=True)
    base = os.path.basename(e["path"])[:-len(".json")]
    feet_y = e.get("feet_y", 0.0)
    if "origin_above_mouth" in e:
        # A game that places something at a fixed distance below the figure's position (a speech bubble
        # at the mouth) has the skeleton's origin that far above the mouth.
        import characters
        feet_y = -(e["origin_above_mouth"] + characters.mouth_height(e["character"], e["height"]))
    page, preview, problems = spine.build(e["character"], e["height"], e["animations"], dst_dir, base,
                                          jelly_idle=e.get("jelly", False), feet_y=feet_y)
    return [(e["path"] + " (setup pose)", _thumb(preview)), (e["page"], _thumb(page))], problems


def _sound(e, out):
    """Writes the sound; its row of the loudness table (kind, path, LUFS, peak) and any problem with it."""
    import loudness
    import sounds
    dst = os.path.join(out, e["path"])
    _ensure_dir(dst)
    if "says" in e:
        v = e["voice"]
        kind, (lufs, peak) = "speech", sounds.speak(e["says"], dst, pitch=v.get("pitch", 55),
                                                    speed=v.get("speed", 140))
    elif "effect" in e:
        kind, (lufs, peak) = "effect", sounds.effect(e["effect"], dst, e.get("repeat", 1))
    else:
        kind, (lufs, peak) = "music", sounds.music(e["music"], dst)
    problems = []
    # The encoder may move the level a little; far off its target, or at full scale, a sound is mixed wrong.
    if abs(lufs - loudness.TARGETS[kind]) > 1.5 or peak > -0.3:
        problems.append("%s: %.1f LUFS, peak %.1f dBFS (target %.1f LUFS, peak under %.1f)" % (
            e["path"], lufs, peak, loudness.TARGETS[kind], loudness.PEAK_LIMIT_DB))
    return (kind, e["path"], lufs, peak), problems


def _other(e, out):
    dst = os.path.join(out, e["path"])
    _ensure_dir(dst)
    if e["kind"] == "ttf":
        shutil.copyfile(os.path.join(FONT_DIR, e["font_source"]), dst)
    elif e["kind"] == "text":
        shutil.copyfile(LICENCE_SOURCE, dst)
    elif e["kind"] == "json":
        with open(dst, "w", encoding="utf-8") as f:
            json.dump(e["content"], f, ensure_ascii=False, indent=2)
    return []


def run_job(args):
    e, out = args
    t0 = time.time()
    kind = e["kind"]
    problems = []
    level = None
    if kind in ("png", "jpg"):
        thumbs = _picture(e, out)
    elif kind == "sheet":
        thumbs, problems = _sheet(e, out)
    elif kind == "skeleton":
        thumbs, problems = _skeleton(e, out)
    elif kind == "mp3":
        thumbs = []
        level, problems = _sound(e, out)
    else:
        thumbs = _other(e, out)
    return e["path"], time.time() - t0, thumbs, problems, level


def _cost(e):
    """Rough cost, so the slow jobs start first."""
    if e["kind"] == "sheet":
        return sum(f["size"][0] * f["size"][1] for f in e["frames"]) * 2
    if e["kind"] in ("png", "jpg"):
        return e["size"][0] * e["size"][1] * 3
    if e["kind"] == "skeleton":
        return 400000
    return 50000


def contact_sheets(thumbs, out):
    from draw import font
    cols, rows = 8, 6
    cw, ch = 210, 184
    per_page = cols * rows
    items = sorted(thumbs, key=lambda t: t[0])
    pages = [items[i:i + per_page] for i in range(0, len(items), per_page)]
    f = font(12, bold=False)
    names = []
    for p, page in enumerate(pages):
        im = Image.new("RGB", (cols * cw, rows * ch + 30), (245, 245, 245))
        d = ImageDraw.Draw(im)
        d.text((8, 8), "Asset contact sheet %d / %d" % (p + 1, len(pages)), fill=(40, 40, 40), font=font(16))
        for i, (name, data) in enumerate(page):
            x = (i % cols) * cw
            y = 30 + (i // cols) * ch
            # A checkerboard shows transparency.
            for yy in range(0, THUMB[1], 10):
                for xx in range(0, THUMB[0], 10):
                    c = (220, 220, 220) if (xx // 10 + yy // 10) % 2 else (255, 255, 255)
                    d.rectangle([x + 5 + xx, y + yy, x + 5 + xx + 9, y + yy + 9], fill=c)
            t = Image.open(io.BytesIO(data)).convert("RGBA")
            bx = x + 5 + (THUMB[0] - t.width) // 2
            by = y + (THUMB[1] - t.height) // 2
            im.paste(t, (bx, by), t)
            d.rectangle([x + 5, y, x + 5 + THUMB[0], y + THUMB[1]], outline=(160, 160, 160))
            label = name.replace("game_Tamiro", "")
            if "#" in label:
                sheet, frame = label.split("#", 1)
                lines = [frame, "in " + sheet]
            else:
                lines = [label[-32:]]
            for k, line in enumerate(lines):
                d.text((x + 6, y + THUMB[1] + 4 + k * 15), line[:34], fill=(20, 20, 20), font=f)
        name = "contact_sheet.png" if p == 0 else "contact_sheet_%d.png" % (p + 1)
        im.save(os.path.join(out, name))
        names.append(name)
    return names


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True)
    ap.add_argument("--manifest", default=os.path.join(os.path.dirname(HERE), "manifest.json"))
    ap.add_argument("--jobs", type=int, default=0)
    ap.add_argument("--no-contact-sheet", action="store_true")
    ap.add_argument("--only", default="")
    ap.add_argument("--stamp", default="")
    a = ap.parse_args()
    t0 = time.time()
    with open(a.manifest, encoding="utf-8") as f:
        manifest = json.load(f)
    out = os.path.abspath(a.out)
    os.makedirs(out, exist_ok=True)
    entries = [e for e in manifest["entries"] if a.only in e["path"]]
    entries.sort(key=_cost, reverse=True)
    jobs = a.jobs or len(os.sched_getaffinity(0)) or 2
    thumbs, problems, levels = [], [], []
    slow = []
    with multiprocessing.Pool(jobs) as pool:
        for path, secs, th, pr, level in pool.imap_unordered(run_job, [(e, out) for e in entries]):
            thumbs += th
            problems += pr
            slow.append((secs, path))
            if level:
                levels.append(level)
    shutil.copyfile(a.manifest, os.path.join(out, "manifest.json"))
    if not a.no_contact_sheet and not a.only:
        import previews
        pages = contact_sheets(thumbs, out)
        pages += previews.pages(previews.build(out, manifest), out, len(pages) + 1)
        print("generate: contact sheet in %d page(s), the last ones mock screens" % len(pages))
    if levels:
        import loudness
        print("generate: " + loudness.table(levels).replace("\n", "\ngenerate: "))
        with open(os.path.join(out, "loudness.json"), "w") as f:
            json.dump({"targets": loudness.TARGETS, "peak_limit_db": loudness.PEAK_LIMIT_DB,
                       "sounds": {p: {"kind": k, "lufs": round(l, 2), "peak_db": round(pk, 2)}
                                  for k, p, l, pk in sorted(levels, key=lambda r: r[1])}}, f, indent=1)
    slow.sort(reverse=True)
    print("generate: %d entries in %.1f s on %d workers (slowest: %s)" % (
        len(entries), time.time() - t0, jobs, ", ".join("%s %.1fs" % (p, s) for s, p in slow[:3])))
    for p in problems:
        print("generate: ERROR " + p, file=sys.stderr)
    if problems:
        return 1   # a drawing the game cannot be played on; no stamp, so the build stops here
    if a.stamp:
        with open(a.stamp, "w") as f:
            f.write("%d entries\n" % len(entries))
    return 0


if __name__ == "__main__":
    sys.exit(main())
