#!/usr/bin/python3
"""How far detail 8's four characters could go on a photo, found by searching each box.

For every box of scripts/bench_textart.py's grid on the photos named, the script starts from
vorline's text of the box (vorline-prep, then vorline-grab at detail 8) and tries, cell by
cell, each of the four characters detail 8 prints (' ', 'i', 'g', '$'), keeping the one that
scores best on the eye measure (textart_score --eye), a row at a time: a row's changes stay
only when the whole box then scores better, since the text's mean and spread, to which the
measure matches it, move with every change. Two sweeps. It prints each box's score before
and after and the means per photo, beside jp2a's. The characters go where the search says,
so this is what any placement of the tones could reach at most (near enough: the search is
greedy), not something vorline-prep does; with --even-ink the search sees each character as
a cell of even ink (its mean coverage), as a tone placement does, and the result is scored
with the glyphs' real shapes.

  scripts/textart_search.py [--build DIR] [--photos NAME,...] [--even-ink] [--jobs N]

The eye measure is computed here again in numpy (the search scores each trial on a patch
around the cell); the first box's score is checked against textart_score and the script
stops if they differ. Needs numpy and what bench_textart.py needs. A benchmark: it measures
and prints, and takes a few minutes a photo.
"""

import argparse
import multiprocessing
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_textart as bench  # noqa: E402  (the photo set, the grid and the regions)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GLYPH_WIDTH, GLYPH_HEIGHT = 10, 19  # tools/textart_score/glyph_masks.cpp
CHARACTERS = [ord(c) for c in " ig$"]


def load_glyphs():
    source = open(os.path.join(ROOT, "tools/textart_score/glyph_masks.cpp")).read()
    rows = re.findall(r'^\s+"([0-9a-f]{20})",', source, re.M)
    assert len(rows) == 95 * GLYPH_HEIGHT, "glyph_masks.cpp is not as expected"
    values = [[int(r[2 * i:2 * i + 2], 16) / 255.0 for i in range(GLYPH_WIDTH)] for r in rows]
    return np.array(values).reshape(95, GLYPH_HEIGHT, GLYPH_WIDTH)


GLYPHS = load_glyphs()


def to_linear(s):
    s = np.asarray(s, float)
    return np.where(s <= 0.04045, s / 12.92, ((s + 0.055) / 1.055) ** 2.4)


def to_srgb(v):
    v = np.clip(v, 0, 1)
    return np.where(v <= 0.0031308, 12.92 * v, 1.055 * v ** (1 / 2.4) - 0.055)


def box_radius(sigma):
    return max(0, int(round((np.sqrt(12 * sigma * sigma / 3 + 1) - 1) / 2 + 1e-9)))


def box_pass(a, radius, axis):
    """Each value the mean of those within `radius` along `axis` that lie inside."""
    if radius == 0:
        return a
    n = a.shape[axis]
    c = np.cumsum(a, axis=axis)
    c = np.concatenate([np.zeros_like(np.take(c, [0], axis)), c], axis)
    i = np.arange(n)
    lo, hi = np.maximum(0, i - radius), np.minimum(n - 1, i + radius)
    shape = [1, 1]
    shape[axis] = n
    return (np.take(c, hi + 1, axis) - np.take(c, lo, axis)) / (hi - lo + 1).reshape(shape)


def blur(a, sigma_x, sigma_y):
    """Three box passes each way, as textart_score's blur."""
    rx, ry = box_radius(sigma_x), box_radius(sigma_y)
    for _ in range(3):
        a = box_pass(box_pass(a, rx, 1), ry, 0)
    return a


def ssim_map(a, b, sigma):
    ma, mb = blur(a, sigma, sigma), blur(b, sigma, sigma)
    va = np.maximum(0, blur(a * a, sigma, sigma) - ma * ma)
    vb = np.maximum(0, blur(b * b, sigma, sigma) - mb * mb)
    cov = blur(a * b, sigma, sigma) - ma * mb
    c1, c2 = 1e-4, 9e-4
    return (2 * ma * mb + c1) * (2 * cov + c2) / ((ma * ma + mb * mb + c1) * (va + vb + c2))


def render(chars, glyphs):
    g = glyphs[np.asarray(chars) - 32]
    return g.transpose(0, 2, 1, 3).reshape(g.shape[0] * GLYPH_HEIGHT, g.shape[1] * GLYPH_WIDTH)


def photo_plane(path, width, height):
    """The region's linear luminance, area-averaged to width x height."""
    rgb = np.asarray(Image.open(path).convert("RGB"), float) / 255.0
    light = to_linear(rgb) @ np.array([0.2126, 0.7152, 0.0722])

    def area(n_from, n_to):
        m = np.zeros((n_to, n_from))
        for t in range(n_to):
            a0, a1 = t * n_from / n_to, (t + 1) * n_from / n_to
            for s in range(int(a0), min(n_from, int(np.ceil(a1)))):
                m[t, s] = max(0, min(a1, s + 1) - max(a0, s))
        return m / m.sum(1, keepdims=True)

    return area(light.shape[0], height) @ light @ area(light.shape[1], width).T


def blurred(plane):
    return to_srgb(blur(plane, 0.5 * GLYPH_WIDTH, 0.5 * GLYPH_HEIGHT))


def eye_score(chars, photo, glyphs=GLYPHS):
    p, t = blurred(photo), blurred(render(chars, glyphs))
    t = p.mean() + (t - t.mean()) * p.std() / t.std() if t.std() > 1e-6 else np.full_like(t, p.mean())
    return float(ssim_map(t, p, GLYPH_WIDTH).mean())


def search(job):
    name, index, crop, start, even_ink = job
    rows, columns = len(start), len(start[0])
    photo = photo_plane(crop, columns * GLYPH_WIDTH, rows * GLYPH_HEIGHT)
    seen = GLYPHS.mean(axis=(1, 2), keepdims=True) * np.ones_like(GLYPHS) if even_ink else GLYPHS
    target = blurred(photo)
    chars = np.array(start)
    first = eye_score(chars, photo)
    # A cell's change reaches this far in the score: the blur's three passes and the SSIM
    # window's; the patch it is scored on reaches as far again, so that inside it all is exact.
    reach_x, reach_y = 45, 57
    margin_x, margin_y = 90, 114
    height, width = target.shape
    for _ in range(2):
        changed = 0
        for r in range(rows):
            kept = chars.copy()
            before = eye_score(chars, photo, seen)
            text = blurred(render(chars, seen))
            scale = target.std() / text.std()
            offset = target.mean() - scale * text.mean()
            for c in range(columns):
                y0, y1 = max(0, r * GLYPH_HEIGHT - margin_y), min(height, (r + 1) * GLYPH_HEIGHT + margin_y)
                x0, x1 = max(0, c * GLYPH_WIDTH - margin_x), min(width, (c + 1) * GLYPH_WIDTH + margin_x)
                r0, r1 = y0 // GLYPH_HEIGHT, -(-y1 // GLYPH_HEIGHT)
                c0, c1 = x0 // GLYPH_WIDTH, -(-x1 // GLYPH_WIDTH)
                my0 = max(0, r * GLYPH_HEIGHT - reach_y) - r0 * GLYPH_HEIGHT
                my1 = min(height, (r + 1) * GLYPH_HEIGHT + reach_y) - r0 * GLYPH_HEIGHT
                mx0 = max(0, c * GLYPH_WIDTH - reach_x) - c0 * GLYPH_WIDTH
                mx1 = min(width, (c + 1) * GLYPH_WIDTH + reach_x) - c0 * GLYPH_WIDTH
                patch = target[r0 * GLYPH_HEIGHT:r1 * GLYPH_HEIGHT, c0 * GLYPH_WIDTH:c1 * GLYPH_WIDTH]
                best = None
                for ch in CHARACTERS:
                    sub = chars[r0:r1, c0:c1].copy()
                    sub[r - r0, c - c0] = ch
                    shown = scale * blurred(render(sub, seen)) + offset
                    value = ssim_map(shown, patch, GLYPH_WIDTH)[my0:my1, mx0:mx1].sum()
                    if best is None or value > best[0] + 1e-9:
                        best = (value, ch)
                if best[1] != chars[r, c]:
                    chars[r, c] = best[1]
                    changed += 1
            if eye_score(chars, photo, seen) < before:
                chars[:] = kept
        if changed < 10:
            break
    return name, index, first, eye_score(chars, photo)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--photos", default="astronaut")
    parser.add_argument("--even-ink", action="store_true")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    opts = parser.parse_args()
    build = os.path.abspath(opts.build)
    work = tempfile.mkdtemp(prefix="textart-search-")
    jobs, jp2a = [], {}
    for name, path, kind, *shown in bench.PHOTOS:
        if name not in opts.photos.split(","):
            continue
        photo = bench.photo_file(name, path, work)
        if photo is None:
            continue
        size = bench.picture_size(photo)
        fit = bench.fit_to_screen(*size)
        pcx = os.path.join(work, name + ".pcx")
        bench.run([os.path.join(build, "vorline-prep"), photo, pcx])
        for index, box in enumerate(bench.box_grid(fit, 4)):
            region = bench.photo_region(box, fit, size)
            crop = os.path.join(work, f"crop-{name}-{index}.png")
            bench.run(["convert", photo, "-crop", "{2}x{3}+{0}+{1}".format(*region), "+repage", crop])
            text = bench.run([os.path.join(build, "vorline-grab"), pcx, str(box[0]), str(box[1])])
            lines = text.decode().split("\n")[:bench.ROWS]
            jobs.append((name, index, crop, [[ord(ch) for ch in line] for line in lines], opts.even_ink))
            try:
                art = os.path.join(work, f"jp2a-{name}-{index}.txt")
                with open(art, "wb") as f:
                    f.write(bench.run(["jp2a", f"--width={bench.COLUMNS}", f"--height={bench.ROWS}", crop]))
                jp2a.setdefault(name, []).append(float(bench.run(
                    [os.path.join(build, "textart_score"), "--eye", art, crop])))
            except (OSError, subprocess.CalledProcessError):
                pass
    if not jobs:
        sys.exit("textart_search: none of the photos named is installed")
    name, index, crop, start, _ = jobs[0]
    art = os.path.join(work, "check.txt")
    with open(art, "w") as f:
        f.write("\n".join("".join(map(chr, line)) for line in start) + "\n")
    tool = float(bench.run([os.path.join(build, "textart_score"), "--eye", art, crop]))
    here = eye_score(np.array(start), photo_plane(crop, bench.COLUMNS * GLYPH_WIDTH,
                                                  bench.ROWS * GLYPH_HEIGHT))
    if abs(tool - here) > 5e-4:
        sys.exit(f"textart_search: the eye measure here ({here:.4f}) is not textart_score's "
                 f"({tool:.4f}); glyph_masks.cpp or eye_score.cpp changed?")
    results = {}
    with multiprocessing.Pool(opts.jobs) as pool:
        for name, index, first, last in pool.imap_unordered(search, jobs):
            print(f"{name:14} box {index:2}  vorline {first:.3f}  searched {last:.3f}", flush=True)
            results.setdefault(name, []).append((first, max(first, last)))
    print(f"\n{'photo':14} {'vorline':>8} {'searched':>9} {'jp2a':>7}   (eye; "
          f"{'characters as even ink' if opts.even_ink else 'characters as drawn'})")
    for name, values in results.items():
        first, last = np.mean(values, 0)
        print(f"{name:14} {first:8.3f} {last:9.3f} {np.mean(jp2a.get(name, [np.nan])):7.3f}")


if __name__ == "__main__":
    main()
