"""Sounds: Korean speech from espeak-ng, effects and short music loops from sox, MP3 by lame; each brought to
its kind's loudness (loudness.TARGETS) before it is encoded."""
import os
import subprocess
import tempfile

import loudness

NOTE = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def _hz(note):
    """'C5', 'F#4', 'Bb3' → frequency."""
    name, rest = note[0], note[1:]
    shift = 0
    if rest and rest[0] in "#b":
        shift = 1 if rest[0] == "#" else -1
        rest = rest[1:]
    octave = int(rest)
    semis = NOTE[name] + shift + (octave - 4) * 12
    return 440.0 * 2 ** (semis / 12)


def _run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _lame(wav, mp3, kbps=64):
    _run(["lame", "--quiet", "--noreplaygain", "-b", str(kbps), "-m", "m", wav, mp3])


def _encode(wav, mp3, kind, kbps):
    """Brings wav to its kind's loudness and encodes it; (loudness, peak) of the MP3 as written."""
    level = wav[:-len(".wav")] + "_level.wav"
    target = loudness.TARGETS[kind]
    loudness.bring_to(wav, level, kind)
    _lame(level, mp3, kbps)
    lufs, peak = loudness.measure(mp3)
    if abs(lufs - target) > 0.5:
        # The encoder smears a short sound over more time than it had, and it is heard softer: aim higher.
        loudness.bring_to(wav, level, kind, aim=2 * target - lufs)
        _lame(level, mp3, kbps)
        lufs, peak = loudness.measure(mp3)
    return lufs, peak


def speak(text, mp3, pitch=55, speed=140, amp=140):
    with tempfile.TemporaryDirectory() as d:
        raw = os.path.join(d, "raw.wav")
        wav = os.path.join(d, "out.wav")
        _run(["espeak-ng", "-v", "ko", "-p", str(pitch), "-s", str(speed), "-a", str(amp), "-w", raw, text])
        _run(["sox", "-R", raw, "-r", "22050", wav, "norm", "-1", "pad", "0.05", "0.1"])
        return _encode(wav, mp3, "speech", 48)


def _synth(path, dur, *effects, rate=22050):
    _run(["sox", "-R", "-n", "-r", str(rate), "-c", "1", path, "synth", str(dur)] + [str(e) for e in effects])


# Effects: name → list of sox segments (each: duration and synth/effect arguments), concatenated.
EFFECTS = {
    "click": [(0.1, ["sine", "1400-700", "fade", "0", "0.1", "0.08", "vol", "0.7"])],
    "pop": [(0.16, ["sine", "500-1400", "fade", "0", "0.16", "0.12", "vol", "0.8"])],
    "tap": [(0.12, ["triangle", "880-1760", "fade", "0", "0.12", "0.1", "vol", "0.8"])],
    "open": [(0.1, ["sine", "660"]), (0.16, ["sine", "990", "fade", "0", "0.16", "0.12"])],
    "close": [(0.1, ["sine", "990"]), (0.16, ["sine", "660", "fade", "0", "0.16", "0.12"])],
    "start": [(0.12, ["square", "523", "vol", "0.4"]), (0.12, ["square", "659", "vol", "0.4"]),
              (0.3, ["square", "784", "fade", "0", "0.3", "0.25", "vol", "0.4"])],
    "miss": [(0.35, ["sawtooth", "300-120", "fade", "0", "0.35", "0.2", "vol", "0.5"])],
    "success": [(0.12, ["sine", "523"]), (0.12, ["sine", "659"]), (0.12, ["sine", "784"]),
                (0.45, ["sine", "1047", "fade", "0", "0.45", "0.35"])],
    "goal": [(0.15, ["square", "784", "vol", "0.4"]), (0.15, ["square", "784", "vol", "0.4"]),
             (0.15, ["square", "784", "vol", "0.4"]), (0.6, ["square", "1047", "fade", "0", "0.6", "0.4", "vol", "0.4"])],
    "countdown": [(0.25, ["sine", "660", "fade", "0", "0.25", "0.1"]), (0.75, ["sine", "0", "vol", "0"]),
                  (0.25, ["sine", "660", "fade", "0", "0.25", "0.1"]), (0.75, ["sine", "0", "vol", "0"]),
                  (0.25, ["sine", "660", "fade", "0", "0.25", "0.1"]), (0.75, ["sine", "0", "vol", "0"]),
                  (0.8, ["sine", "1320", "fade", "0", "0.8", "0.5"])],
    "apple": [(0.08, ["sine", "880"]), (0.2, ["sine", "1760", "fade", "0", "0.2", "0.15"])],
    "ending": [(0.2, ["triangle", "523"]), (0.2, ["triangle", "659"]), (0.2, ["triangle", "784"]),
               (0.2, ["triangle", "659"]), (0.8, ["triangle", "1047", "fade", "0", "0.8", "0.6"])],
    "release": [(0.3, ["sine", "200-600", "tremolo", "12", "60", "fade", "0", "0.3", "0.1"])],
    "stretch": [(0.9, ["sine", "180-420", "tremolo", "8", "50", "fade", "0.05", "0.9", "0.2"])],
    "tick": [(0.06, ["square", "1800", "fade", "0", "0.06", "0.05", "vol", "0.5"]), (0.44, ["sine", "0", "vol", "0"]),
             (0.06, ["square", "1400", "fade", "0", "0.06", "0.05", "vol", "0.5"]), (0.44, ["sine", "0", "vol", "0"])],
    "bomb": [(1.2, ["brownnoise", "fade", "0", "1.2", "1.0", "lowpass", "500", "vol", "3"])],
    "replay": [(0.15, ["sine", "784"]), (0.15, ["sine", "659"]), (0.15, ["sine", "784"]),
               (0.4, ["sine", "1047", "fade", "0", "0.4", "0.3"])],
    "paint": [(1.0, ["pinknoise", "highpass", "1500", "tremolo", "6", "70", "vol", "0.4"])],
    "jump": [(0.25, ["sine", "300-900", "fade", "0", "0.25", "0.1"])],
    "appear": [(0.3, ["sine", "600-1600", "fade", "0", "0.3", "0.1", "vol", "0.8"])],
    "twinkle": [(0.08, ["sine", "2093"]), (0.08, ["sine", "2637"]), (0.08, ["sine", "3136"]),
                (0.3, ["sine", "4186", "fade", "0", "0.3", "0.25", "vol", "0.6"])],
    "dizzy": [(0.8, ["sine", "700-300", "tremolo", "10", "80", "fade", "0", "0.8", "0.3"])],
    "whoosh": [(0.7, ["pinknoise", "bandpass", "1200", "300", "fade", "0.2", "0.7", "0.3", "vol", "1.5"]),
               (0.3, ["sine", "400-1200", "fade", "0", "0.3", "0.2"])],
    "puff": [(0.35, ["brownnoise", "fade", "0", "0.35", "0.3", "lowpass", "900", "vol", "2"])],
    "magic": [(0.1, ["sine", "1047"]), (0.1, ["sine", "1319"]), (0.1, ["sine", "1568"]), (0.1, ["sine", "2093"]),
              (0.5, ["sine", "2637", "fade", "0", "0.5", "0.45"])],
}


def effect(name, mp3, repeat=1):
    with tempfile.TemporaryDirectory() as d:
        parts = []
        for i, (dur, args) in enumerate(EFFECTS[name]):
            p = os.path.join(d, "p%02d.wav" % i)
            _synth(p, dur, *args)
            parts.append(p)
        joined = os.path.join(d, "joined.wav")
        if len(parts) > 1:
            _run(["sox", "-R"] + parts + [joined])
        else:
            joined = parts[0]
        out = os.path.join(d, "out.wav")
        chain = ["norm", "-3"]
        if repeat > 1:
            chain += ["repeat", str(repeat - 1)]
        _run(["sox", "-R", joined, out] + chain)
        return _encode(out, mp3, "effect", 64)


# Music: melody and bass as (note, beats); "R" is a rest.
SONGS = {
    "menu": (0.25, "C5 2 E5 1 G5 1 A5 2 G5 2 E5 2 C5 2 D5 2 E5 2 F5 2 E5 1 D5 1 C5 4 G4 2 C5 2",
             "C3 4 A2 4 F2 4 G2 4 C3 4 G2 4 C3 4"),
    "intro": (0.3, "G4 1 C5 1 E5 1 G5 3 E5 1 G5 1 A5 4 G5 2 E5 2 C5 4",
              "C3 4 F2 4 G2 4 C3 4"),
    "play": (0.2, "E5 1 E5 1 G5 2 E5 1 C5 1 D5 2 E5 1 E5 1 G5 2 A5 2 G5 2 E5 1 D5 1 C5 2 D5 2 E5 4",
             "C3 2 G2 2 C3 2 G2 2 F2 2 C3 2 F2 2 G2 2 C3 4 G2 4"),
    "end": (0.3, "C5 2 G4 1 A4 1 B4 2 C5 2 E5 2 D5 2 C5 4", "C3 4 G2 4 C3 4 C3 4"),
    "xmas_op": (0.25, "E5 1 E5 1 E5 2 E5 1 E5 1 E5 2 E5 1 G5 1 C5 1.5 D5 0.5 E5 4",
                "C3 4 C3 4 C3 2 G2 2 C3 4"),
    "xmas_main": (0.22, "G4 1 E5 1 D5 1 C5 1 G4 3 R 1 G4 1 E5 1 D5 1 C5 1 A4 3 R 1 A4 1 F5 1 E5 1 D5 1 B4 4",
                  "C3 4 C3 4 F2 4 F2 4 G2 4"),
    "xmas_ed": (0.3, "C5 1 C5 1 G5 1 G5 1 A5 1 A5 1 G5 2 F5 1 F5 1 E5 1 E5 1 D5 1 D5 1 C5 2",
                "C3 4 F2 2 C3 2 G2 4 C3 4"),
}


def _seq(d, tag, beat, notes, kind, gain):
    toks = notes.split()
    files = []
    for i in range(0, len(toks), 2):
        note, beats = toks[i], float(toks[i + 1])
        dur = round(beat * beats, 4)
        p = os.path.join(d, "%s%03d.wav" % (tag, i))
        if note == "R":
            _synth(p, dur, "sine", "0", "vol", "0", rate=44100)
        else:
            _synth(p, dur, kind, "%.2f" % _hz(note), "fade", "0", str(dur), str(min(dur, 0.08)), "vol", gain,
                   rate=44100)
        files.append(p)
    out = os.path.join(d, tag + ".wav")
    _run(["sox", "-R"] + files + [out])
    return out


def music(name, mp3):
    beat, mel, bass = SONGS[name]
    with tempfile.TemporaryDirectory() as d:
        m = _seq(d, "m", beat, mel, "pluck", "0.8")
        b = _seq(d, "b", beat, bass, "triangle", "0.35")
        mix = os.path.join(d, "mix.wav")
        _run(["sox", "-R", "-m", m, b, mix, "norm", "-2"])
        return _encode(mix, mp3, "music", 96)
