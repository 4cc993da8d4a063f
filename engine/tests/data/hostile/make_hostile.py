#!/usr/bin/env python3
"""Writes the hostile pictures the loader tests refuse (run from this folder).

huge.png: a 16000 x 16000 one-bit grey PNG of zeros. It is 32 KB on disk, but
decoded to RGBA it would take 1 GB, so the loaders must refuse it from its
header alone.
"""
import struct
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, bit_depth=1, colour_type=0):
    row = b"\0" + b"\0" * ((width * bit_depth + 7) // 8)  # filter byte + packed pixels
    raw = zlib.compress(row * height, 9)
    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", raw) + chunk(b"IEND", b"")


with open("huge.png", "wb") as f:
    f.write(png(16000, 16000))
