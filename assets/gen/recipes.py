"""The registry of drawing recipes named by the manifest.

A recipe takes the picture's width and height and the manifest's "args" and
returns an RGBA image of exactly that size.
"""
RECIPES = {}


def recipe(name):
    def wrap(fn):
        RECIPES[name] = fn
        return fn
    return wrap


def run(name, w, h, args):
    im = RECIPES[name](w, h, **(args or {}))
    if im.size != (w, h):
        raise ValueError("recipe %s drew %s, expected %dx%d" % (name, im.size, w, h))
    return im
