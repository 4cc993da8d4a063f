#!/usr/bin/env python3
"""Packs a generated asset tree into one zip holding the same tree, as a phone's
package holds the app's assets: pictures and sounds, already compressed, are
stored as they are so the engine reads them in place; texts, sheets, skeletons
and fonts are deflated. Entries are sorted and dated 1980-01-01, so the same
tree always gives the same archive. Hidden files (the generator's stamp) are
left out.

    pack.py TREE OUT.zip
"""
import os
import sys
import tempfile
import zipfile

# What a phone's packager leaves uncompressed for the same reason: deflating them gains nothing.
STORED = {".png", ".jpg", ".jpeg", ".mp3", ".ogg", ".wav"}


def entries(tree):
    for folder, dirs, files in os.walk(tree):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for name in sorted(files):
            if name.startswith("."):
                continue
            path = os.path.join(folder, name)
            yield os.path.relpath(path, tree).replace(os.sep, "/"), path


def pack(tree, out):
    folder = os.path.dirname(os.path.abspath(out))
    os.makedirs(folder, exist_ok=True)
    fd, temp = tempfile.mkstemp(prefix=".pack-", suffix=".zip", dir=folder)
    os.close(fd)
    count = stored = 0
    try:
        with zipfile.ZipFile(temp, "w") as archive:
            for name, path in sorted(entries(tree)):
                info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
                info.external_attr = 0o644 << 16
                keep = os.path.splitext(name)[1].lower() in STORED
                info.compress_type = zipfile.ZIP_STORED if keep else zipfile.ZIP_DEFLATED
                with open(path, "rb") as f:
                    archive.writestr(info, f.read())
                count += 1
                stored += keep
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(temp, 0o666 & ~umask)
        os.replace(temp, out)  # whole or not at all
    except BaseException:
        os.unlink(temp)
        raise
    return count, stored


def main():
    if len(sys.argv) != 3 or not os.path.isdir(sys.argv[1]):
        sys.exit("usage: pack.py TREE OUT.zip")
    count, stored = pack(sys.argv[1], sys.argv[2])
    print(f"pack: {sys.argv[2]}: {count} entries, {stored} stored, {count - stored} deflated")


if __name__ == "__main__":
    main()
