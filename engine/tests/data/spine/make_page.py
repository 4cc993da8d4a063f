#!/usr/bin/env python3
"""Writes hero.png, the 32x32 atlas page of the test skeleton (no imaging library needed).

body: unrotated at (0,0), 16x16. hand: 8x12 upright, stored turned 90 degrees
counter-clockwise in the 12x8 box at (16,0). Each region's upright corners are
coloured top-left red, top-right green, bottom-right blue, bottom-left white,
so tests can tell a turned region from a mirrored one.
"""
import struct
import zlib

W = H = 32
px = [[(0, 0, 0, 0)] * W for _ in range(H)]
RED, GREEN, BLUE, WHITE, GREY = (255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255), (128, 128, 128, 255)


def upright(w, h, ux, uy):
    if (ux, uy) == (0, 0):
        return RED
    if (ux, uy) == (w - 1, 0):
        return GREEN
    if (ux, uy) == (w - 1, h - 1):
        return BLUE
    if (ux, uy) == (0, h - 1):
        return WHITE
    return GREY


for uy in range(16):
    for ux in range(16):
        px[uy][ux] = upright(16, 16, ux, uy)
# hand: upright (ux, uy) lands at box (uy, 7 - ux)
for uy in range(12):
    for ux in range(8):
        px[0 + (7 - ux)][16 + uy] = upright(8, 12, ux, uy)

raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in px)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) + \
    chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
open(__file__.rsplit("/", 1)[0] + "/hero.png" if "/" in __file__ else "hero.png", "wb").write(png)
