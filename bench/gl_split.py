#!/usr/bin/env python3
"""Per-sprite instructions of a bench_render peer, split at the GL driver's door.

On a desktop without a GPU the driver (llvmpipe) does the GPU's vertex and triangle work on the calling
thread, inside glDrawElements, so a peer's build+submit time is mostly the driver's. This splits a
callgrind profile into what was spent inside calls from the program into the GL/EGL libraries (driver,
uploads and the software GPU together) and what the peer spent on its own, which is what a phone's CPU
pays besides its driver.

    gl_split.py SMALL.out LARGE.out SPRITE_DIFFERENCE

SMALL.out and LARGE.out are callgrind profiles of one peer at two N (the recipe in bench_render.cpp,
one peer and one N per run); SPRITE_DIFFERENCE is (N_large - N_small) x measured frames. Prints the
instructions per sprite in total, inside GL and outside it.
"""
import re
import sys

# Objects whose code counts as "inside GL": the dispatch, the driver and its JIT-compiled shaders
# (anonymous memory, which callgrind names "???").
GL_OBJECT = re.compile(r"libglapi|_dri\.so|libgallium|libGLX|libGL\.so|libGLES|libEGL|libOpenGL|^\?\?\?$")
COMPRESSED = re.compile(r"\((\d+)\)(?:\s+(.*))?")


def split(path):
    """Returns (all instructions, instructions inside calls from outside GL into GL)."""
    objects = {}

    def object_name(field):
        m = COMPRESSED.match(field)
        if not m:
            return field
        if m.group(2) is not None:
            objects[m.group(1)] = m.group(2)
        return objects.get(m.group(1), "?")

    caller = callee = None
    total = inside = 0
    cost_of_call = False
    with open(path) as profile:
        for line in profile:
            if line.startswith("ob="):
                caller, callee = object_name(line[3:].strip()), None
            elif line.startswith("cob="):
                callee = object_name(line[4:].strip())
            elif line.startswith("fn="):
                callee = None
            elif line.startswith("calls="):
                cost_of_call = True  # the next cost line is the call's inclusive cost
            elif line[:1].isdigit() or line[:1] in "+-*":
                fields = line.split()
                cost = int(fields[1]) if len(fields) > 1 else 0
                if cost_of_call:
                    target = callee if callee is not None else caller
                    if GL_OBJECT.search(target or "") and not GL_OBJECT.search(caller or ""):
                        inside += cost
                    cost_of_call, callee = False, None
                else:
                    total += cost
    return total, inside


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    small, large, sprites = split(argv[1]), split(argv[2]), float(argv[3])
    total = (large[0] - small[0]) / sprites
    inside = (large[1] - small[1]) / sprites
    print(f"per sprite: {total:.0f} instructions, {inside:.0f} inside GL, {total - inside:.0f} outside")


if __name__ == "__main__":
    main(sys.argv)
