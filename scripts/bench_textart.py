#!/usr/bin/python3
"""How well text art reads on real photographs: vorline-prep + vorline against jp2a and chafa.

For each of scikit-image's sample photos (Debian: python3-skimage) and a grid of box
positions on each, the script runs vorline-prep on the photo and vorline's own grab
(vorline-grab) with the box there, and gives the same part of the photo, cut from the
original, to jp2a and chafa where they are installed. Every text picture is scored by
textart_score against that part of the photo; the table shows each tool's mean per photo
and over all the boxes. A benchmark, not a test: it measures and prints.

  scripts/bench_textart.py [--build DIR] [--grid N] [--prep=OPTIONS]... [--boxes]

Needs the project built (vorline-prep, vorline-grab, textart_score), python3-skimage
and ImageMagick; jp2a and chafa (Debian: apt-get install jp2a chafa) are left out when
they are not installed.

--prep=OPTIONS (e.g. --prep="--tone=global --dither") runs vorline-prep once more with them, as a column of its own (the first
column is always vorline-prep's defaults). --boxes prints every box's scores too.
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

PHOTOS = ["astronaut", "camera", "chelsea", "coffee"]
SCREEN_WIDTH, SCREEN_HEIGHT = 320, 200
PIXEL_ASPECT = 1.2  # a 320 x 200 pixel on the 4:3 screen is 1.2 times as tall as wide
BOX_WIDTH, BOX_HEIGHT = 79, 48
BOX_MAX_X, BOX_MAX_Y = 240, 152  # vorline's box stops one short of the screen's right edge
COLUMNS, ROWS = 79, 24


def photo_folder():
    try:
        import skimage.data
    except ImportError:
        sys.exit("bench_textart: needs scikit-image's photos (Debian: apt-get install python3-skimage)")
    return os.path.dirname(skimage.data.__file__)


def picture_size(path):
    out = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], check=True,
                         capture_output=True, text=True).stdout
    width, height = out.split()
    return int(width), int(height)


def fit_to_screen(width, height):
    """Where vorline-prep puts a photo on the screen (its fit_to_screen and centring)."""
    scale = min(SCREEN_WIDTH / width, SCREEN_HEIGHT * PIXEL_ASPECT / height, 1.0)
    w = min(max(round(width * scale), 1), SCREEN_WIDTH)
    h = min(max(round(height * scale / PIXEL_ASPECT), 1), SCREEN_HEIGHT)
    return (SCREEN_WIDTH - w) // 2, (SCREEN_HEIGHT - h) // 2, w, h


def box_grid(fit, n):
    """n x n box positions spread evenly over the picture, all inside it."""
    ox, oy, w, h = fit
    w = min(w, BOX_MAX_X + BOX_WIDTH - ox)
    h = min(h, BOX_MAX_Y + BOX_HEIGHT - oy)
    xs = [ox + round(i * (w - BOX_WIDTH) / (n - 1)) for i in range(n)] if n > 1 else [ox]
    ys = [oy + round(j * (h - BOX_HEIGHT) / (n - 1)) for j in range(n)] if n > 1 else [oy]
    return [(x, y) for y in ys for x in xs]


def photo_region(box, fit, size):
    """The part of the original photo under the box, in whole photo pixels."""
    ox, oy, w, h = fit
    width, height = size
    sx, sy = width / w, height / h
    left = round((box[0] - ox) * sx)
    top = round((box[1] - oy) * sy)
    right = min(width, round((box[0] - ox + BOX_WIDTH) * sx))
    bottom = min(height, round((box[1] - oy + BOX_HEIGHT) * sy))
    return left, top, right - left, bottom - top


def run(args):
    return subprocess.run(args, check=True, capture_output=True).stdout


def score(build, text, photo, region, work):
    art = os.path.join(work, "art.txt")
    with open(art, "wb") as f:
        f.write(text)
    out = subprocess.run([os.path.join(build, "textart_score"), art, photo] +
                         [str(v) for v in region], capture_output=True, text=True)
    return float(out.stdout) if out.returncode == 0 else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--grid", type=int, default=4)
    parser.add_argument("--prep", action="append", default=[])
    parser.add_argument("--boxes", action="store_true")
    opts = parser.parse_args()
    build = os.path.abspath(opts.build)
    for tool in ["vorline-prep", "vorline-grab", "textart_score"]:
        if not os.access(os.path.join(build, tool), os.X_OK):
            sys.exit(f"bench_textart: {build}/{tool} is missing; build the project first")
    if not shutil.which("convert"):
        sys.exit("bench_textart: needs ImageMagick's convert to cut the photos")

    preps = [("vorline", [])] + [(f"vorline {p}", shlex.split(p)) for p in opts.prep]
    others = []
    if shutil.which("jp2a"):
        others.append(("jp2a", lambda crop: ["jp2a", f"--width={COLUMNS}", f"--height={ROWS}", crop]))
    else:
        print("jp2a is not installed: left out", file=sys.stderr)
    if shutil.which("chafa"):
        others.append(("chafa", lambda crop: ["chafa", "--symbols", "ascii", "--colors", "none",
                                              "--stretch", f"--size={COLUMNS}x{ROWS}", crop]))
    else:
        print("chafa is not installed: left out", file=sys.stderr)
    names = [name for name, _ in preps] + [name for name, _ in others]

    folder = photo_folder()
    means = {}
    all_scores = {name: [] for name in names}
    with tempfile.TemporaryDirectory(prefix="bench-textart-") as work:
        for photo_name in PHOTOS:
            photo = os.path.join(folder, photo_name + ".png")
            size = picture_size(photo)
            fit = fit_to_screen(*size)
            pcx = {}
            for name, args in preps:
                pcx[name] = os.path.join(work, f"{photo_name}-{len(pcx)}.pcx")
                run([os.path.join(build, "vorline-prep")] + args + [photo, pcx[name]])
            scores = {name: [] for name in names}
            for box in box_grid(fit, opts.grid):
                region = photo_region(box, fit, size)
                crop = os.path.join(work, "crop.png")
                run(["convert", photo, "-crop", "{2}x{3}+{0}+{1}".format(*region), "+repage", crop])
                row = {}
                for name, _ in preps:
                    text = run([os.path.join(build, "vorline-grab"), pcx[name], str(box[0]),
                                str(box[1])])
                    row[name] = score(build, text, photo, region, work)
                for name, command in others:
                    row[name] = score(build, run(command(crop)), photo, region, work)
                for name in names:
                    scores[name].append(row[name])
                    all_scores[name].append(row[name])
                if opts.boxes:
                    print(f"{photo_name:10} box {box[0]:3} {box[1]:3}  " +
                          "  ".join(f"{row[n]:.3f}" for n in names))
            means[photo_name] = {n: sum(s) / len(s) for n, s in scores.items()}

    # One line a tool, one column a photo, then the mean over all the boxes.
    width = max(len(n) for n in names) + 2
    print(f"{'':{width}}" + "".join(f"{p:>11}" for p in PHOTOS) + f"{'mean':>11}")
    for n in names:
        overall = sum(all_scores[n]) / len(all_scores[n])
        print(f"{n:{width}}" + "".join(f"{means[p][n]:>11.3f}" for p in PHOTOS) +
              f"{overall:>11.3f}")
    boxes = len(all_scores[names[0]])
    print(f"({boxes} boxes: a {opts.grid} x {opts.grid} grid on each photo; "
          "score = correlation of ink and brightness per cell)")


if __name__ == "__main__":
    main()
