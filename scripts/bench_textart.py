#!/usr/bin/python3
"""How well text art reads on real photographs: vorline-prep + vorline against jp2a and chafa.

For each photo of the set below (all from Debian packages: python3-skimage's sample data,
python-matplotlib-data's and python3-scipy's sample pictures) and a grid of box positions on
each, the script runs vorline-prep on the photo and vorline's own grab (vorline-grab) with
the box there, at detail 8 and with the choice text mode's A makes (--auto), and gives the
same part of the photo, cut from the original, to jp2a and chafa (-c none --symbols ascii)
where they are installed. Every text picture is scored by textart_score on both measures:
"ink", the correlation of each cell's ink and brightness, and "eye", the SSIM of text and
photo blurred by half a cell (tools/textart_score/eye_score.h). The tables show each tool's
mean per photo and over all the boxes. A benchmark, not a test: it measures and prints.

  scripts/bench_textart.py [--build DIR] [--grid N] [--prep=OPTIONS]... [--boxes]
                           [--gallery DIR] [--jobs N] [--photos NAME,...]

Needs the project built (vorline-prep, vorline-grab, textart_score), python3-skimage,
python3-pil and ImageMagick; jp2a and chafa (Debian: apt-get install jp2a chafa) are left
out when they are not installed, and so is a photo whose package is not.

--prep=OPTIONS (e.g. --prep="--tone=global --dither") runs vorline-prep once more with them,
as a column of its own. --boxes prints every box's scores too. --gallery DIR writes
DIR/gallery.md and one PNG a photo (photo region | vorline | vorline with A | jp2a, the text
drawn light on dark in DejaVu Sans Mono) for the box in the middle of the grid.
"""

import argparse
import bz2
import concurrent.futures
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

SKIMAGE = "/usr/lib/python3/dist-packages/skimage/data"
# name, file, what it stands for, and for the gallery a box on the screen that shows it
# (otherwise the box in the middle of the grid)
PHOTOS = [
    ("astronaut", SKIMAGE + "/astronaut.png", "face", (104, 15)),
    ("grace_hopper", "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg", "face",
     (119, 40)),
    ("camera", SKIMAGE + "/camera.png", "face", (95, 12)),
    ("raccoon", "/usr/lib/python3/dist-packages/scipy/misc/face.dat", "face", (150, 45)),
    ("chelsea", SKIMAGE + "/chelsea.png", "fur"),
    ("coffee", SKIMAGE + "/coffee.png", "highlights", (95, 20)),
    ("coins", SKIMAGE + "/coins.png", "highlights on dark"),
    ("rocket", SKIMAGE + "/rocket.jpg", "smooth sky", (140, 30)),
    ("hubble", SKIMAGE + "/hubble_deep_field.jpg", "night sky"),
    ("moon", SKIMAGE + "/moon.png", "low contrast"),
    ("retina", SKIMAGE + "/retina.jpg", "low contrast on dark"),
    ("brick", SKIMAGE + "/brick.png", "texture"),
    ("grass", SKIMAGE + "/grass.png", "texture"),
    ("text", SKIMAGE + "/text.png", "printed text"),
    ("page", SKIMAGE + "/page.png", "printed text"),
]
SCREEN_WIDTH, SCREEN_HEIGHT = 320, 200
PIXEL_ASPECT = 1.2  # a 320 x 200 pixel on the 4:3 screen is 1.2 times as tall as wide
BOX_WIDTH, BOX_HEIGHT = 79, 48
BOX_MAX_X, BOX_MAX_Y = 240, 152  # vorline's box stops one short of the screen's right edge
COLUMNS, ROWS = 79, 24
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"


def photo_file(name, path, work):
    """The photo as a file ImageMagick and the tools read; the raccoon is raw in SciPy."""
    if not os.path.exists(path):
        return None
    if path.endswith("face.dat"):
        from PIL import Image
        with open(path, "rb") as f:
            raw = bz2.decompress(f.read())
        out = os.path.join(work, name + ".png")
        Image.frombytes("RGB", (1024, 768), raw).save(out)
        return out
    return path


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
    xs = [ox + round(i * max(0, w - BOX_WIDTH) / (n - 1)) for i in range(n)] if n > 1 else [ox]
    ys = [oy + round(j * max(0, h - BOX_HEIGHT) / (n - 1)) for j in range(n)] if n > 1 else [oy]
    return [(x, y) for y in ys for x in xs]


def photo_region(box, fit, size):
    """The part of the original photo under the box, in whole photo pixels."""
    ox, oy, w, h = fit
    width, height = size
    sx, sy = width / w, height / h
    left = max(0, round((box[0] - ox) * sx))
    top = max(0, round((box[1] - oy) * sy))
    right = min(width, round((box[0] - ox + BOX_WIDTH) * sx))
    bottom = min(height, round((box[1] - oy + BOX_HEIGHT) * sy))
    return left, top, right - left, bottom - top


def run(args):
    return subprocess.run(args, check=True, capture_output=True).stdout


def scores(build, text, photo, region, work, key):
    art = os.path.join(work, f"art-{key}.txt")
    with open(art, "wb") as f:
        f.write(text)
    out = subprocess.run([os.path.join(build, "textart_score"), "--both", art, photo] +
                         [str(v) for v in region], capture_output=True, text=True)
    if out.returncode != 0:
        return float("nan"), float("nan")
    ink, eye = out.stdout.split()
    return float(ink), float(eye)


def render_text(text, cell_width=8):
    """The text light on dark, as a terminal in DejaVu Sans Mono shows it."""
    from PIL import Image, ImageDraw, ImageFont
    font = ImageFont.truetype(FONT, round(cell_width / 0.602))
    ascent, descent = font.getmetrics()
    cell_height = ascent + descent
    lines = text.decode("ascii", "replace").replace("\r", "").split("\n")[:ROWS]
    image = Image.new("L", (COLUMNS * cell_width, ROWS * cell_height), 0)
    draw = ImageDraw.Draw(image)
    for r, line in enumerate(lines):
        for c, ch in enumerate(line[:COLUMNS]):
            draw.text((c * cell_width, r * cell_height), ch, fill=255, font=font)
    return image


def gallery_panel(photo, region, texts, labels, out):
    from PIL import Image, ImageDraw
    rendered = [render_text(t) for t in texts]
    width, height = rendered[0].size
    left, top, w, h = region
    crop = Image.open(photo).convert("L").crop((left, top, left + w, top + h))
    panels = [crop.resize((width, height), Image.LANCZOS)] + rendered
    label_height = 16
    sheet = Image.new("L", (2 * width + 8, 2 * (height + label_height) + 8), 40)
    draw = ImageDraw.Draw(sheet)
    for i, (panel, label) in enumerate(zip(panels, ["photo region"] + labels)):
        x = (i % 2) * (width + 8)
        y = (i // 2) * (height + label_height + 8)
        draw.text((x + 2, y + 1), label, fill=230)
        sheet.paste(panel, (x, y + label_height))
    sheet.save(out, optimize=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--grid", type=int, default=4)
    parser.add_argument("--prep", action="append", default=[])
    parser.add_argument("--boxes", action="store_true")
    parser.add_argument("--gallery")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--photos", help="only these photos, by name, comma-separated")
    opts = parser.parse_args()
    build = os.path.abspath(opts.build)
    for tool in ["vorline-prep", "vorline-grab", "textart_score"]:
        if not os.access(os.path.join(build, tool), os.X_OK):
            sys.exit(f"bench_textart: {build}/{tool} is missing; build the project first")
    if not shutil.which("convert"):
        sys.exit("bench_textart: needs ImageMagick's convert to cut the photos")

    # Each column: how to make its text of a box, from the box, the PCX files and the crop.
    preps = [("vorline", [])] + [(f"vorline {p}", shlex.split(p)) for p in opts.prep]
    columns = [("vorline", lambda box, pcx, crop: [os.path.join(build, "vorline-grab"),
                                                    pcx["vorline"], str(box[0]), str(box[1])]),
               ("vorline A", lambda box, pcx, crop: [os.path.join(build, "vorline-grab"),
                                                      "--auto", pcx["vorline"], str(box[0]),
                                                      str(box[1])])]
    for name, _ in preps[1:]:
        columns.append((name, lambda box, pcx, crop, n=name: [
            os.path.join(build, "vorline-grab"), pcx[n], str(box[0]), str(box[1])]))
    if shutil.which("jp2a"):
        columns.append(("jp2a", lambda box, pcx, crop: [
            "jp2a", f"--width={COLUMNS}", f"--height={ROWS}", crop]))
    else:
        print("jp2a is not installed: left out", file=sys.stderr)
    if shutil.which("chafa"):
        columns.append(("chafa", lambda box, pcx, crop: [
            "chafa", "--symbols", "ascii", "--colors", "none", "--stretch",
            f"--size={COLUMNS}x{ROWS}", crop]))
    else:
        print("chafa is not installed: left out", file=sys.stderr)
    names = [name for name, _ in columns]

    per_photo = {}
    every = {name: [] for name in names}
    gallery = []
    with tempfile.TemporaryDirectory(prefix="bench-textart-") as work, \
            concurrent.futures.ThreadPoolExecutor(max_workers=opts.jobs) as pool:
        for photo_name, path, kind, *shown in PHOTOS:
            if opts.photos and photo_name not in opts.photos.split(","):
                continue
            photo = photo_file(photo_name, path, work)
            if photo is None:
                print(f"{photo_name}: {path} is not installed: left out", file=sys.stderr)
                continue
            size = picture_size(photo)
            fit = fit_to_screen(*size)
            pcx = {}
            for name, args in preps:
                pcx[name] = os.path.join(work, f"{photo_name}-{len(pcx)}.pcx")
                run([os.path.join(build, "vorline-prep")] + args + [photo, pcx[name]])
            boxes = box_grid(fit, opts.grid)

            def one_box(index, box):
                region = photo_region(box, fit, size)
                crop = os.path.join(work, f"crop-{photo_name}-{index}.png")
                run(["convert", photo, "-crop", "{2}x{3}+{0}+{1}".format(*region), "+repage",
                     crop])
                texts = {name: run(make(box, pcx, crop)) for name, make in columns}
                row = {name: scores(build, texts[name], photo, region, work,
                                    f"{photo_name}-{index}-{i}")
                       for i, name in enumerate(names)}
                return box, region, texts, row

            results = list(pool.map(lambda ib: one_box(*ib), enumerate(boxes)))
            per_photo[photo_name] = (kind, {name: [r[3][name] for r in results] for name in names})
            for box, region, texts, row in results:
                for name in names:
                    every[name].append(row[name])
                if opts.boxes:
                    print(f"{photo_name:12} box {box[0]:3} {box[1]:3}  " +
                          "  ".join(f"{n} {row[n][0]:.3f}/{row[n][1]:.3f}" for n in names))
            if opts.gallery:
                if shown:
                    box, region, texts, row = one_box(len(boxes), shown[0])
                else:
                    box, region, texts, row = results[(opts.grid // 2) * opts.grid + opts.grid // 2]
                gallery.append((photo_name, kind, box, region, photo, texts, row))
        if opts.gallery:
            write_gallery(opts.gallery, gallery)  # while the photos made here still exist

    def mean(values):
        values = [v for v in values if v == v]
        return sum(values) / len(values) if values else float("nan")

    for measure, index in [("ink (correlation of ink and brightness per cell)", 0),
                           ("eye (SSIM after a blur of half a cell)", 1)]:
        print(f"\n{measure}")
        print(f"{'photo':14}{'kind':22}" + "".join(f"{n:>11}" for n in names))
        for photo_name, (kind, table) in per_photo.items():
            print(f"{photo_name:14}{kind:22}" +
                  "".join(f"{mean([s[index] for s in table[n]]):>11.3f}" for n in names))
        print(f"{'mean':36}" + "".join(f"{mean([s[index] for s in every[n]]):>11.3f}"
                                       for n in names))
        faces = [p for p, (kind, _) in per_photo.items() if kind == "face"]
        print(f"{'mean of faces':36}" + "".join(
            f"{mean([s[index] for p in faces for s in per_photo[p][1][n]]):>11.3f}"
            for n in names))
    boxes = len(every[names[0]])
    print(f"\n({boxes} boxes: a {opts.grid} x {opts.grid} grid on each of {len(per_photo)} photos)")


def write_gallery(folder, gallery):
    os.makedirs(folder, exist_ok=True)
    lines = ["# Gallery: photo region, vorline, vorline with A, jp2a",
             "",
             "Made by `scripts/bench_textart.py --gallery docs/gallery`: for each photo a box that",
             "shows what it stands for (else the box in the middle of the grid), as vorline-prep",
             "and vorline-grab make it at detail 8 and",
             "with the characters text mode's A chooses, beside jp2a's text of the same part of",
             "the photo. The text is drawn light on dark in DejaVu Sans Mono. Scores: ink",
             "correlation / eye SSIM (see scripts/bench_textart.py).",
             ""]
    for photo_name, kind, box, region, photo, texts, row in gallery:
        labels = ["vorline (detail 8)", "vorline with A", "jp2a"]
        chosen = ["vorline", "vorline A", "jp2a"] if "jp2a" in texts else ["vorline", "vorline A", "vorline"]
        png = f"{photo_name}.png"
        gallery_panel(photo, region, [texts[n] for n in chosen],
                      [f"{label}  {row[n][0]:.3f} / {row[n][1]:.3f}" for label, n in
                       zip(labels, chosen)], os.path.join(folder, png))
        lines += [f"## {photo_name} ({kind}), box at {box[0]}, {box[1]}", "",
                  f"![{photo_name}: photo region, vorline, vorline with A, jp2a](gallery/{png})",
                  ""]
    with open(os.path.join(os.path.dirname(os.path.abspath(folder)), "gallery.md"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
