#!/usr/bin/python3
"""Reads back what a terminal showed, from a screenshot of its window (used by
scripts/terminals.sh; needs Pillow, Debian's python3-pil).

  terminal_shot.py capture SHOT WxH+X+Y PICTURE.pcx OUT_PREFIX
      Finds the picture in the window (the test card's grid lines where the picture is
      drawn in pixels, else everything that differs from the colours round the window's
      edge: the terminal's background and border), samples it back to the PCX's
      size and compares it with the PCX. Prints key=value lines:
        box      where the picture is on the screen (WxH+X+Y)
        shape    a picture pixel's height over its width on the screen (1.2 on the old
                 4:3 screen), where the grid lines give the picture's edges
        differ   pixels whose colour differs from the PCX's by more than 8 of 255 in a
                 channel (the 79 x 48 box outline alone is 250: the picture is exact)
        ramp     distinct greys along the middle of the test card's bottom ramp, and
                 whether they rise from left to right
      and saves OUT_PREFIX-window.png, OUT_PREFIX-320.png (the sample) and
      OUT_PREFIX-diff.png (the differing pixels in red).
  terminal_shot.py place SHOT WxH+X+Y PICTURE.pcx
      Where the picture is on the screen (box=WxH+X+Y), for aiming the mouse: the
      rectangle whose contents, scaled to the PCX's size, differ least from the PCX,
      searched from the test card's grid lines where they are seen (text blocks fill the
      window edge to edge in some terminals, where the colours round the edge are the
      picture's own, and blend the grid lines at its edges).
  terminal_shot.py same SHOT1 SHOT2 WxH+X+Y
      The share of the window, in percent, that differs between two screenshots (text
      mode redrawn with the same text: 0, unless copies stack up and scroll).
  terminal_shot.py after SHOT WxH+X+Y CAPTURE_SHOT BOX
      After the program ended: how much of the picture (its pixels that differ from the
      terminal's background) still shows what capture mode showed (unchanged=PERCENT), and how many red pixels (the red bar the trial
      printed before starting the program: red=COUNT; 0 means earlier lines were lost).
"""

import sys
from collections import Counter

from PIL import Image, ImageChops, ImageFilter, ImageStat


def rect_of(text):
    size, x, y = text.split("+")
    w, h = size.split("x")
    return int(x), int(y), int(w), int(h)


def window(shot, rect):
    x, y, w, h = rect_of(rect)
    return Image.open(shot).convert("RGB").crop((x, y, x + w, y + h))


def background(img):
    """The colours of the window's outer ring (the terminal's border, padding and whatever
    fills the cells round the picture): each that covers more than 5 % of the ring."""
    w, h = img.size
    ring = [img.getpixel((x, y)) for y in list(range(4)) + list(range(h - 4, h))
            for x in range(w)]
    ring += [img.getpixel((x, y)) for x in list(range(4)) + list(range(w - 4, w))
             for y in range(h)]
    return [c for c, n in Counter(ring).most_common(8) if n > len(ring) // 20]


def differs(a, b, fuzz=8):
    return max(abs(a[i] - b[i]) for i in range(3)) > fuzz


def content_box(img, bg):
    """Bounding box (left, top, right, bottom) of the pixels that differ from every
    background colour."""
    mask = Image.new("L", img.size, 255)
    for colour in bg:
        r, g, b = ImageChops.difference(img, Image.new("RGB", img.size, colour)).split()
        most = ImageChops.lighter(ImageChops.lighter(r, g), b)
        mask = ImageChops.darker(mask, most.point(lambda v: 255 if v > 24 else 0))
    return mask.getbbox()


def grid_box(img):
    """Where a pixel presenter put the test card: the bounding box of its grid lines (grey
    150), which run along all four of its edges; None when there are too few of them, as
    when the picture was averaged into text cells or shown at one terminal pixel a pixel."""
    r, g, b = img.split()
    grey = ImageChops.lighter(ImageChops.difference(r, g), ImageChops.difference(g, b))
    near = ImageChops.difference(r, Image.new("L", img.size, 150))
    mask = ImageChops.lighter(grey, near).point(lambda v: 255 if v <= 3 else 0)
    # Only blocks of at least 3 x 3 such pixels: a grid line drawn two or more terminal
    # pixels per picture pixel, not the odd grey pixel of antialiased text round it.
    mask = mask.filter(ImageFilter.MinFilter(3))
    if mask.histogram()[255] < 2000:
        return None
    left, top, right, bottom = mask.getbbox()
    w, h = img.size
    return max(0, left - 1), max(0, top - 1), min(w, right + 1), min(h, bottom + 1)


def capture(shot, rect, pcx, prefix):
    img = window(shot, rect)
    img.save(prefix + "-window.png")
    box = grid_box(img)
    exact_place = box is not None
    if box is None:
        box = content_box(img, background(img))
    if box is None:
        print("box=none")
        print("shape=none")
        print("differ=all")
        print("ramp=none")
        return
    left, top, right, bottom = box
    wx, wy, _, _ = rect_of(rect)
    print(f"box={right - left}x{bottom - top}+{left + wx}+{top + wy}")
    # A picture pixel's height over its width as shown (the old screen's is 1.2), where the
    # picture's edges are known exactly.
    if exact_place:
        print(f"shape={(bottom - top) * 320 / ((right - left) * 200):.2f}")
    else:
        print("shape=unmeasured")
    expected = Image.open(pcx).convert("RGB")
    ew, eh = expected.size
    # Nearest sampling at each picture pixel's centre, as ImageMagick's -sample does.
    sample = img.crop(box).resize((ew, eh), Image.NEAREST)
    sample.save(prefix + "-320.png")
    sp, ep = sample.load(), expected.load()
    diff = expected.copy()
    dp = diff.load()
    count = 0
    for y in range(eh):
        for x in range(ew):
            if differs(sp[x, y], ep[x, y]):
                count += 1
                dp[x, y] = (255, 0, 0)
    diff.save(prefix + "-diff.png")
    print(f"differ={count}")
    # The test card's bottom strip, rows 172-193, rises from black to white.
    row = 183
    greys = [sum(sp[x, row]) // 3 for x in range(2, ew - 2)]
    distinct = len(set(greys))
    rising = all(b >= a - 4 for a, b in zip(greys, greys[1:]))
    print(f"ramp={distinct} greys, {'rising' if rising else 'not rising'}")


def best_fit(img, pcx, start=None):
    """The rectangle (left, top, right, bottom) of img whose contents, averaged down to the
    PCX's size, are nearest to it in grey: each edge moved in turn while that gets nearer,
    in coarse then fine steps, from start or else the largest rectangle of the PCX's shape
    on the screen (a pixel 1.2 as tall as wide) centred in the window."""
    expected = Image.open(pcx).convert("L")
    ew, eh = expected.size
    grey = img.convert("L")
    w, h = img.size
    pw = min(w, int(h * ew / (eh * 1.2)))
    ph = min(h, int(pw * eh * 1.2 / ew))
    edges = list(start) if start else [(w - pw) // 2, (h - ph) // 2, (w + pw) // 2, (h + ph) // 2]

    def cost(e):
        left, top, right, bottom = e
        if right - left < ew // 2 or bottom - top < eh // 2:
            return float("inf")
        if left < 0 or top < 0 or right > w or bottom > h:
            return float("inf")
        sample = grey.crop(tuple(e)).resize((ew, eh), Image.BOX)
        return sum(ImageStat.Stat(ImageChops.difference(sample, expected)).sum)

    best = cost(edges)
    for step in (16, 8, 4, 2, 1):
        moved = True
        while moved:
            moved = False
            for i in range(4):
                for d in (-step, step):
                    trial = list(edges)
                    trial[i] += d
                    c = cost(trial)
                    if c < best:
                        best, edges, moved = c, trial, True
    return tuple(edges)


def place(shot, rect, pcx):
    img = window(shot, rect)
    box = best_fit(img, pcx, grid_box(img))
    left, top, right, bottom = box
    wx, wy, _, _ = rect_of(rect)
    print(f"box={right - left}x{bottom - top}+{left + wx}+{top + wy}")


def same(shot1, shot2, rect):
    a, b = window(shot1, rect), window(shot2, rect)
    r, g, bl = ImageChops.difference(a, b).split()
    most = ImageChops.lighter(ImageChops.lighter(r, g), bl)
    changed = most.point(lambda v: 255 if v > 24 else 0).histogram()[255]
    print(100 * changed // (a.size[0] * a.size[1]))


def after(shot, rect, capture_shot, box):
    now = Image.open(shot).convert("RGB")
    then = Image.open(capture_shot).convert("RGB")
    x, y, w, h = rect_of(box)
    region = (x, y, x + w, y + h)
    a, b = now.crop(region), then.crop(region)
    # The pixels of the picture that stand out from the terminal's background now (its
    # commonest colour): how many of them still show what they showed in capture mode.
    bg = max(a.getcolors(1 << 24), key=lambda c: c[0])[1]
    ap, bp = a.load(), b.load()
    marked = same = 0
    for j in range(0, h, 2):
        for i in range(0, w, 2):
            if differs(bp[i, j], bg, 24):
                marked += 1
                same += not differs(ap[i, j], bp[i, j])
    print(f"unchanged={100 * same // max(1, marked)}")
    img = window(shot, rect)
    red = sum(1 for r, g, bl in img.getdata() if r - max(g, bl) > 40)  # foot: cc9393
    print(f"red={red}")


def main(argv):
    if len(argv) == 6 and argv[1] == "capture":
        capture(*argv[2:])
    elif len(argv) == 5 and argv[1] == "place":
        place(*argv[2:])
    elif len(argv) == 5 and argv[1] == "same":
        same(*argv[2:])
    elif len(argv) == 6 and argv[1] == "after":
        after(*argv[2:])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
