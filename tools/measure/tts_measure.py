#!/usr/bin/python3
"""Listen-free figures of the MBROLA voice: melody and pauses of sentences, and word phonemes.

    tools/measure/tts_measure.py [--arauto=build/arauto-fala] [--sentences=FILE] [--words=FILE]
                                 [--stress=FILE] [--detail]

Each sentence line is "KIND<TAB>text" (UTF-8), KIND one of S (statement), Q (yes/no question),
E (exclamation), L (a sentence with commas). Every sentence goes through our front end
(arauto-fala --server=3 --pho) and through espeak-ng's own front end over the same voice
(espeak-ng -v mb-br4 --pho); both phoneme files are rendered by mbrola, and the F0 is read from
the pitch points and from the audio (autocorrelation, 10 ms frames). Figures per voice:
  range     5 to 95 % of the voiced F0, in semitones (mean over sentences)
  fall/rise final movement: the last 100 ms of voicing against the 400 ms before it, a fall or
            a rise being 1.5 st or more
  end       the last 100 ms of voicing against the sentence's median F0 (st, mean)
  decl      declination, the slope of a straight line through the voiced F0 (st/s)
  voiced    sentences whose last pitch point (pauses left out) sits on a vowel
  pauses    pauses of 20 ms or more inside the sentence (count and mean length)
For our voice only (espeak-ng does not mark the stress in --pho): "tonic", the rise from the
sentence's first point to the point on the last stressed phoneme; "onto", from the point before
that one to it; "after", from it to the sentence's last point on a phoneme; "comma", the rise of
a word before a comma from its lowest point to its last.
--words: one word a line; the share of words whose phonemes (durations and pitch left out)
equal espeak-ng's, with the differing words listed by --detail.
--stress: one word a line; the share of words whose syllables before and after the stress equal
espeak-ng -v pt-br -x's (counted as the stress test counts them).
Needs Debian's python3-numpy, espeak-ng and mbrola with the br4 voice.
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import numpy as np

VOWELS = {"a", "an", "@", "e", "ee", "en", "i", "in", "o", "oo", "on", "u", "un"}
GLIDES = {"w", "y"}
VOICED = VOWELS | GLIDES | {"b", "d", "g", "j", "l", "lh", "m", "n", "nh", "r", "rr", "v", "z",
                            "r2", "m2"}
VOICE = "/usr/share/mbrola/br4/br4"


def ours_pho(arauto, text):
    out = subprocess.run([arauto, "--server=3", "--pho", text], capture_output=True,
                         check=True).stdout.decode("utf-8", "replace")
    return out


def espeak_pho(text):
    return subprocess.run(["espeak-ng", "-v", "mb-br4", "-q", "--pho", text],
                          capture_output=True, check=True).stdout.decode("utf-8", "replace")


def parse(pho):
    """[(phoneme, ms, [(pos, hz)], stressed)] of a phoneme file; stress from ';' comments is not
    kept, a '>' never reaches mbrola; our stressed phoneme is the one with a point at 80."""
    rows = []
    for line in pho.splitlines():
        line = line.strip()
        if not line or line.startswith(";"):
            continue
        f = line.split()
        try:
            ms = float(f[1])
        except (IndexError, ValueError):
            continue
        pts = [(float(f[i]), float(f[i + 1])) for i in range(2, len(f) - 1, 2)]
        rows.append((f[0], ms, pts))
    return rows


def points(rows):
    """Absolute (seconds, hz, phoneme, index) of every pitch point."""
    t, out = 0.0, []
    for k, (ph, ms, pts) in enumerate(rows):
        for pos, hz in pts:
            out.append((t + ms * pos / 100000.0, hz, ph, k))
        t += ms / 1000.0
    return out


def contour_from_points(rows):
    """F0 every 10 ms inside voiced phonemes, interpolated between the points."""
    pts = points(rows)
    if not pts:
        return np.array([]), np.array([])
    pt, ph = np.array([p[0] for p in pts]), np.array([p[1] for p in pts])
    ts, t = [], 0.0
    for ph_, ms, _ in rows:
        if ph_ in VOICED:
            ts.extend(np.arange(t, t + ms / 1000.0, 0.01))
        t += ms / 1000.0
    ts = np.array(ts)
    return ts, np.interp(ts, pt, ph)


def render(pho, wav):
    with tempfile.NamedTemporaryFile("w", suffix=".pho", delete=False, encoding="latin-1") as f:
        f.write("\n".join(l for l in pho.splitlines() if not l.startswith(";")) + "\n")
        name = f.name
    subprocess.run(["mbrola", "-e", VOICE, name, wav], capture_output=True, check=True)
    os.unlink(name)


def read_wav(path):
    import wave
    with wave.open(path) as w:
        rate = w.getframerate()
        x = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).astype(float)
    return rate, x


def contour_from_audio(path):
    rate, x = read_wav(path)
    win, hop = int(0.04 * rate), int(0.01 * rate)
    lo, hi = int(rate / 400), int(rate / 70)
    loud = np.sqrt(np.mean(x ** 2)) if len(x) else 0
    ts, f0 = [], []
    for s in range(0, len(x) - win, hop):
        fr = x[s:s + win] - np.mean(x[s:s + win])
        e = np.sqrt(np.mean(fr ** 2))
        if e < 0.3 * loud:
            continue
        ac = np.correlate(fr, fr, "full")[win - 1:]
        if ac[0] <= 0:
            continue
        ac = ac / ac[0]
        lag = lo + int(np.argmax(ac[lo:hi]))
        if ac[lag] < 0.5:
            continue
        ts.append((s + win / 2) / rate)
        f0.append(rate / lag)
    return np.array(ts), np.array(f0)


def st(hz, ref=100.0):
    return 12.0 * np.log2(np.asarray(hz) / ref)


def figures(ts, f0):
    if len(f0) < 5:
        return None
    s = st(f0)
    rng = np.percentile(s, 95) - np.percentile(s, 5)
    slope = np.polyfit(ts, s, 1)[0] if ts[-1] > ts[0] else 0.0
    end = ts[-1]
    last = s[ts >= end - 0.1]
    before = s[(ts < end - 0.1) & (ts >= end - 0.5)]
    move = float(np.median(last) - np.median(before)) if len(before) else 0.0
    return rng, slope, move, float(np.median(last) - np.median(s))


def syllabic(rows, k):
    """A vowel, or a w or y that does not follow one (the final o and e of caro, tarde)."""
    ph = rows[k][0]
    return ph in VOWELS or (ph in GLIDES and (k == 0 or rows[k - 1][0] not in VOWELS))


def final_fall(rows):
    """Our voice: semitones from the point before the last stressed point (written at 80) to
    the last stressed point, and from there to the sentence's last point on a phoneme."""
    pts = [p for p in points(rows) if p[2] != "_"]
    stressed = [i for i, p in enumerate(pts) if (p[0] - 0) >= 0 and
                any(pos == 80.0 and hz == p[1] for pos, hz in rows[p[3]][2])]
    if not stressed or stressed[-1] == 0:
        return None
    i = stressed[-1]
    return (float(st(pts[i][1]) - st(pts[i - 1][1])), float(st(pts[-1][1]) - st(pts[i][1])))


def comma_rises(pho):
    """Our voice: for each word before a comma, semitones from its lowest point to its last."""
    blocks, cur, name = [], [], None
    for line in pho.splitlines():
        if line.startswith(";"):
            if name is not None:
                blocks.append((name, cur))
            name, cur = line[1:].strip(), []
        elif line.strip():
            f = line.split()
            cur.extend(float(f[i + 1]) for i in range(2, len(f) - 1, 2) if f[0] != "_")
    if name is not None:
        blocks.append((name, cur))
    out = []
    for (word, hz), (nxt, _) in zip(blocks, blocks[1:]):
        if nxt == "," and hz:
            out.append(float(st(hz[-1]) - st(min(hz))))
    return out


def sentence_figures(rows):
    pts = [p for p in points(rows) if p[2] != "_"]
    last_on_vowel = bool(pts) and syllabic(rows, pts[-1][3])
    inner = [ms for k, (ph, ms, _) in enumerate(rows) if ph == "_" and ms >= 20
             and 0 < k < len(rows) - 2
             and any(r[0] != "_" for r in rows[:k]) and any(r[0] != "_" for r in rows[k:])]
    return last_on_vowel, inner


def tonic_rise(rows):
    """Our questions: semitones from the first point to the point at 80 on the last stressed
    phoneme (the stressed point our front end writes)."""
    pts = points(rows)
    stressed = [p for p in pts if abs((p[0]) - 0) >= 0 and rows[p[3]][2] and
                any(pos == 80.0 for pos, _ in rows[p[3]][2])]
    if not pts or not stressed:
        return None
    return float(st(stressed[-1][1]) - st(pts[0][1]))


def measure_sentences(arauto, path, detail):
    kinds = {}
    lines = [l.rstrip("\n").split("\t", 1) for l in open(path, encoding="utf-8")
             if "\t" in l and not l.startswith("#")]
    tmp = tempfile.mkdtemp()

    def one(item):
        i, (kind, text) = item
        res = {"kind": kind}
        for voice, pho in (("ours", ours_pho(arauto, text)), ("espeak", espeak_pho(text))):
            rows = parse(pho)
            wav = os.path.join(tmp, f"{voice}{i}.wav")
            render(pho, wav)
            on_vowel, inner = sentence_figures(rows)
            res[voice] = {
                "points": figures(*contour_from_points(rows)),
                "audio": figures(*contour_from_audio(wav)),
                "vowel": on_vowel, "pauses": inner,
                "tonic": tonic_rise(rows) if voice == "ours" else None,
                "final": final_fall(rows) if voice == "ours" else None,
                "comma": comma_rises(pho) if voice == "ours" else [],
            }
        return text, res

    with ThreadPoolExecutor(4) as ex:
        results = list(ex.map(one, enumerate(lines)))
    for text, res in results:
        kinds.setdefault(res["kind"], []).append(res)
        if detail:
            o, e = res["ours"], res["espeak"]
            fmt = lambda f: "-" if f is None else f"{f[0]:4.1f}st {f[1]:+5.2f}st/s end {f[2]:+5.1f}"
            print(f"{res['kind']} ours pts {fmt(o['points'])} | audio {fmt(o['audio'])} | "
                  f"espeak audio {fmt(e['audio'])} | {text}")
    names = {"S": "statements", "Q": "questions", "E": "exclamations", "L": "lists"}
    print(f"{'':13} {'voice':7} {'n':>3} {'range pts':>9} {'range aud':>9} {'fall':>5} "
          f"{'rise':>5} {'end':>5} {'decl':>6} {'voiced':>6} {'pauses':>7} {'tonic':>6} "
          f"{'onto':>5} {'after':>5} {'comma':>5}")
    every = {"ours": [], "espeak": []}
    for k in "SQEL":
        group = kinds.get(k, [])
        for voice in ("ours", "espeak"):
            rs = [g[voice] for g in group]
            every[voice].extend(rs)
            print(row(names[k], voice, rs))
    for voice in ("ours", "espeak"):
        print(row("all", voice, every[voice]))


def row(name, voice, rs):
    n = len(rs)
    pts = [r["points"] for r in rs if r["points"]]
    aud = [r["audio"] for r in rs if r["audio"]]
    mean = lambda v: float(np.mean(v)) if v else float("nan")
    fall = sum(1 for a in aud if a[2] <= -1.5)
    rise = sum(1 for a in aud if a[2] >= 1.5)
    pauses = [p for r in rs for p in r["pauses"]]
    tonic = [r["tonic"] for r in rs if r["tonic"] is not None]
    final = [r["final"] for r in rs if r["final"] is not None]
    commas = [c for r in rs for c in r["comma"]]
    return (f"{name:13} {voice:7} {n:3} {mean([p[0] for p in pts]):9.1f} "
            f"{mean([a[0] for a in aud]):9.1f} {fall:2}/{n:<2} {rise:2}/{n:<2} "
            f"{mean([a[3] for a in aud]):5.1f} {mean([a[1] for a in aud]):6.2f} {sum(r['vowel'] for r in rs):3}/{n:<2} "
            f"{len(pauses):3}x{mean(pauses) if pauses else 0:3.0f} "
            f"{mean(tonic) if tonic else float('nan'):6.1f} "
            f"{mean([f[0] for f in final]) if final else float('nan'):5.1f} "
            f"{mean([f[1] for f in final]) if final else float('nan'):5.1f} "
            f"{mean(commas) if commas else float('nan'):5.1f}")


def word_phonemes(pho):
    return [r[0] for r in parse(pho) if r[0] != "_"]


def measure_words(arauto, path, detail):
    # Words without a vowel are spelt letter by letter: they are left out.
    words = [w.strip() for w in open(path, encoding="utf-8")
             if any(c in "aeiouáàâãéêíóôõúü" for c in w.strip().lower())]
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, encoding="utf-8") as f:
        f.write("\n".join(words) + "\n")
        name = f.name
    out = subprocess.run([arauto, "--server=3", "--pho", f"--file={name}"], capture_output=True,
                         check=True).stdout.decode("utf-8", "replace")
    os.unlink(name)
    # Our lines: one block per text line, each word's phonemes after its ";word" comment. A block
    # starts with the phrase pause of an empty token.
    ours, cur = [], None
    for line in out.splitlines():
        if line.startswith(";") and line[1:].strip() and not line[1:].strip() in "!(),.:;?":
            cur = []
            ours.append(cur)
        elif cur is not None and line.strip() and not line.startswith(";"):
            ph = line.split()[0]
            if ph != "_":
                cur.append(ph)
    if len(ours) != len(words):
        sys.exit(f"{len(ours)} phoneme blocks for {len(words)} words: a word split in two?")
    with ThreadPoolExecutor(8) as ex:
        theirs = list(ex.map(lambda w: word_phonemes(espeak_pho(w)), words))
    same = [w for w, a, b in zip(words, ours, theirs) if a == b]
    print(f"words whose phonemes equal espeak-ng -v mb-br4: {len(same)}/{len(words)} = "
          f"{100.0 * len(same) / len(words):.1f}%")
    if detail:
        for w, a, b in zip(words, ours, theirs):
            if a != b:
                print(f"  {w:20} ours {' '.join(a):32} espeak {' '.join(b)}")


ESPEAK_VOWELS = "aAeEiIoOuUy&@~"
OUR_VOWELS = VOWELS | GLIDES


def espeak_runs(x):
    """Runs of espeak-ng vowel symbols before and after its main stress mark."""
    mark = x.find("'")
    if mark < 0:
        return None
    def runs(t):
        t = t.replace("@-", "|").replace(",", "").replace(";", "")
        n, inrun = 0, False
        for c in t:
            if c in ESPEAK_VOWELS:
                n += 0 if inrun else 1
                inrun = True
            else:
                inrun = False
        return n
    return runs(x[:mark]), max(runs(x[mark + 1:]) - 1, 0)


def our_runs(ph):
    """The same two counts from our phoneme lines: a run of vowel phonemes is one syllable, the
    stressed phoneme starts one, and a w or y between a consonant and a vowel opens a syllable."""
    before, after, inv, seen = 0, -1, False, False
    for i, p in enumerate(ph):
        b = p.lstrip(">")
        v = b in OUR_VOWELS
        if v and b in GLIDES and not inv and i + 1 < len(ph) and ph[i + 1].lstrip(">") in OUR_VOWELS:
            v = False
        if p.startswith(">"):
            seen, after, inv = True, 0, v
        elif not v:
            inv = False
        elif not inv:
            if seen:
                after += 1
            else:
                before += 1
            inv = True
    return (before, after) if seen else None


def measure_stress(arauto, path, detail):
    words = [w.strip() for w in open(path, encoding="utf-8")
             if any(c in "aeiouáàâãéêíóôõúü" for c in w.strip().lower())]
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, encoding="utf-8") as f:
        f.write("\n".join(words) + "\n")
        name = f.name
    out = subprocess.run([arauto, "--server=3", "--phonemes", f"--file={name}"],
                         capture_output=True, check=True).stdout.decode("utf-8", "replace")
    os.unlink(name)
    ours, cur = [], None
    for line in out.splitlines():
        if line.startswith(";") and len(line) > 5 and line[4] == "|":
            text = line[5:]
            if text.strip() and text.strip() not in "!(),.:;?":
                cur = []
                ours.append(cur)
                continue
            cur = None
        elif cur is not None and line.strip() and not line.startswith("_"):
            cur.append(line.strip())
    if len(ours) != len(words):
        sys.exit(f"{len(ours)} phoneme blocks for {len(words)} words")
    def espeak_x(w):
        return subprocess.run(["espeak-ng", "-v", "pt-br", "-x", "-q", w], capture_output=True,
                              text=True).stdout.replace(" ", "").replace("\n", "")
    with ThreadPoolExecutor(8) as ex:
        theirs = list(ex.map(espeak_x, words))
    same = 0
    for w, a, x in zip(words, ours, theirs):
        ok = our_runs(a) == espeak_runs(x) or (our_runs(a) is None and espeak_runs(x) is None)
        same += ok
        if detail and not ok:
            print(f"  {w:20} ours {' '.join(a):32} espeak {x}")
    print(f"words whose stressed syllable equals espeak-ng -v pt-br -x's: {same}/{len(words)} = "
          f"{100.0 * same / len(words):.1f}%")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--arauto", default="build/arauto-fala")
    ap.add_argument("--sentences")
    ap.add_argument("--words")
    ap.add_argument("--stress")
    ap.add_argument("--detail", action="store_true")
    a = ap.parse_args()
    if a.sentences:
        measure_sentences(a.arauto, a.sentences, a.detail)
    if a.words:
        measure_words(a.arauto, a.words, a.detail)
    if a.stress:
        measure_stress(a.arauto, a.stress, a.detail)


if __name__ == "__main__":
    main()
