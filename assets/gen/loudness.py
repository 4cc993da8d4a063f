"""Loudness as a listener hears it: integrated loudness in LUFS (ITU-R BS.1770 with the EBU R 128 gating),
measured by Debian's libebur128 on samples that sox decodes, and the gain that brings a sound to a target.

Children's apps mix voices in front, effects a little behind and music well back, so that an instruction is
heard over whatever else plays: the targets are in TARGETS. A file shorter than the 0.4 s the measure needs is
measured as it would sound repeated (a click heard once is as loud as one of a row of clicks), without the
silence around it.
"""
import ctypes
import ctypes.util
import os
import struct
import subprocess

# Integrated loudness (LUFS) each kind of sound is brought to, and the sample peak (dBFS) it may not pass.
TARGETS = {"speech": -16.0, "effect": -18.0, "music": -26.0}
PEAK_LIMIT_DB = -1.0
RATE = 48000
_MODE_I = 5             # EBUR128_MODE_I (momentary blocks and the gated integral)
_MODE_SAMPLE_PEAK = 17  # EBUR128_MODE_SAMPLE_PEAK

_lib = None


def _ebur128():
    global _lib
    if _lib is None:
        name = ctypes.util.find_library("ebur128") or "libebur128.so.1"
        try:
            lib = ctypes.CDLL(name)
        except OSError as e:
            raise RuntimeError("loudness: libebur128 is missing (Debian's libebur128-1; scripts/install-deps "
                               "installs it): %s" % e)
        lib.ebur128_init.restype = ctypes.c_void_p
        lib.ebur128_init.argtypes = [ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.ebur128_add_frames_float.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_size_t]
        lib.ebur128_loudness_global.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
        lib.ebur128_sample_peak.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(ctypes.c_double)]
        lib.ebur128_destroy.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
        _lib = lib
    return _lib


def _samples(path):
    """The file as mono float samples at RATE, decoded by sox."""
    raw = subprocess.run(["sox", "-R", path, "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "1",
                          "-r", str(RATE), "-"], check=True, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE).stdout
    return struct.unpack("<%df" % (len(raw) // 4), raw)


def measure(path):
    """(integrated loudness in LUFS, sample peak in dBFS) of a sound file; loudness -inf for silence."""
    samples = _samples(path)
    peak_only = samples
    block = int(RATE * 0.4)
    # The silence an encoder pads a file with is not part of the sound: trimmed before a short one repeats.
    loud = [i for i, v in enumerate(samples) if abs(v) > 0.001]
    if loud:
        samples = samples[loud[0]:loud[-1] + 1]
    if 0 < len(samples) < block:
        samples = samples * (block // len(samples) + 1)
    lib = _ebur128()
    state = ctypes.c_void_p(lib.ebur128_init(1, RATE, _MODE_I | _MODE_SAMPLE_PEAK))
    if not state.value:
        raise RuntimeError("loudness: libebur128 could not start a measure")
    try:
        buf = (ctypes.c_float * len(samples))(*samples)
        lib.ebur128_add_frames_float(state, buf, len(samples))
        lufs = ctypes.c_double()
        lib.ebur128_loudness_global(state, ctypes.byref(lufs))
    finally:
        lib.ebur128_destroy(ctypes.byref(state))
    peak = max((abs(v) for v in peak_only), default=0.0)
    import math
    return lufs.value, (20 * math.log10(peak) if peak > 0 else float("-inf"))


def _limited(gain):
    """The sox effects that apply gain (dB) with a limiter that keeps the peaks under PEAK_LIMIT_DB.

    sox clips above full scale between effects: the gain goes in 12 dB short and the limiter, working below
    full scale, gives the 12 dB back. Its curve is unity up to 6 dB under the limit and bends to 0.5 dB
    under it for a peak 12 dB over full scale; 6 ms of look-ahead lets it act before a peak, not after."""
    room = 12.0
    knee = PEAK_LIMIT_DB - room - 6
    top = PEAK_LIMIT_DB - room - 0.5
    return ["vol", "%.3fdB" % (gain - room), "compand", "0.001,0.08",
            "1:-90,-90,%.2f,%.2f,0,%.2f" % (knee, knee, top), "%.1f" % room, "-90", "0.006"]


def bring_to(src, dst, kind, aim=None):
    """Writes src brought to its kind's loudness target into dst (a WAV for the encoder), its peak kept at
    PEAK_LIMIT_DB: peaks that would pass it are held down by a fast limiter, never clipped. What the limiter
    takes off is made up by more gain, a few rounds at most. aim: the loudness to write instead of the
    target (to make up for what an encoder does to it). Returns (loudness, peak) of what was written."""
    lufs, peak = measure(src)
    if lufs == float("-inf"):
        raise RuntimeError("loudness: %s is silent" % src)
    target = TARGETS[kind] if aim is None else aim
    gain = target - lufs
    for _ in range(5):
        chain = ["vol", "%.3fdB" % gain] if peak + gain <= PEAK_LIMIT_DB - 1 else _limited(gain)
        subprocess.run(["sox", "-R", src, dst] + chain, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)
        got, got_peak = measure(dst)
        if abs(got - target) < 0.3:
            break
        gain += target - got
    if got_peak > PEAK_LIMIT_DB:
        # The limiter's bend is not a wall: whatever still passes takes the whole file down with it.
        tmp = dst + ".tmp.wav"
        os.replace(dst, tmp)
        subprocess.run(["sox", "-R", tmp, dst, "vol", "%.3fdB" % (PEAK_LIMIT_DB - got_peak)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.remove(tmp)
        got, got_peak = measure(dst)
    return got, got_peak


def table(rows):
    """The generator's summary: per kind, how many files, their loudness (min / mean / max) against the
    target and the highest peak. rows: (kind, path, lufs, peak)."""
    lines = ["loudness (LUFS integrated, sample peak dBFS):",
             "  %-7s %5s %8s %8s %8s %8s %9s" % ("kind", "files", "target", "min", "mean", "max", "max peak")]
    for kind in TARGETS:
        rs = [r for r in rows if r[0] == kind]
        if not rs:
            continue
        ls = [r[2] for r in rs]
        lines.append("  %-7s %5d %8.1f %8.1f %8.1f %8.1f %9.1f" % (
            kind, len(rs), TARGETS[kind], min(ls), sum(ls) / len(ls), max(ls), max(r[3] for r in rs)))
    return "\n".join(lines)
