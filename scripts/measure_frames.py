#!/usr/bin/env python3
"""What every presenter sends and how soon, on real pictures, beside the goals.

  scripts/measure_frames.py [--binary build/vorline] [--prep build/vorline-prep]
                            [--repeats 9] [--moves 10] [--cols 160] [--rows 50]
                            [--presenters blocks-24bit,sixel,...] [--preview off|on|both]
                            [picture.pcx ...]

The pictures: samples/test_card.pcx, samples/shaded_scene.pcx and a photo that the project's
own vorline-prep makes here from astronaut.png as Debian's python3-skimage ships it (left
out, with a note, where that package is not installed), or the PCX files named.

The program runs in a pseudo-terminal that answers as scripts/measure_terminal.py does, a
window of --cols x --rows cells of 10 x 20 pixels, once for each presenter: the Unicode
blocks at each colour depth (VORLINE_COLOURS), sixel and kitty graphics. For each it prints:

- first frame: the bytes from entering the alternate screen until the output goes quiet
  (the picture and what comes with it), and the time from starting the program to its
  first byte (the takeover's questions: what starting a process in a pseudo-terminal
  costs on this machine, and the program's own start), to the first byte of the picture
  and to the last byte of that first frame (median and largest of --repeats runs), and
  the last byte less the first: the program's own share after its start, which the
  machine's load moves far less;
- bytes per one-pixel move of the box, for each direction: median and largest over
  --moves moves, the arrow held (pressed and released with the kitty keyboard protocol,
  or repeated every 40 ms as autorepeat does where there is none, as for sixel).

The moves are of the picture alone (--preview off, the default): in a window with room for
capture mode's preview beside or below the picture (160 x 50 has it) the preview is hidden
with Tab once the first frame is in, and the picture takes the whole window again. With
--preview on they are measured with the preview shown, and --preview both gives a row of
each; without --cols and --rows a window of 200 x 60 then. The first frame is always the
program's own in that window: with the preview where there is room for it.

With --against OTHER (another build of the program, say the one before a change) each
figure is measured for both, their runs taken by turns, so that a busy machine slows both
alike; OTHER's lines follow, marked "(against)".

Nothing is asserted: the figures are printed with the goals in the header, and the
machine's cores and load beside them, since a busy machine moves every time.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure_terminal as mt  # noqa: E402

PHOTO = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png"

GOALS = "goals: last byte of the first frame <= 15 ms; sixel one-pixel move <= 3000 B"

ARROWS = [("right", b"C"), ("left", b"D"), ("down", b"B"), ("up", b"A")]


def start(a, picture, out_path, answer_as, colours, binary):
    kitty_keys = answer_as != "sixel"
    return mt.Run(binary, picture, out_path, kitty_keys, a.cols, a.rows, answer_as,
                  mt.environment(colours))


def preview_shown(out):
    '''Whether the capture screen drew the preview: lines in the text screen's colours (the
    hint line is drawn in the terminal's default ones).'''
    i = out.rfind(b"\x1b[?1049h")
    return re.search(rb"\x1b7\x1b\[(38;|37;40m)", out[i:]) is not None


def toggle_preview(r):
    '''Tab: the preview hidden where it has room, shown where not.'''
    r.send(b"\x1b[9u\x1b[9;1:3u" if r.kitty else b"\t")
    mt.pump_until_quiet(r)


def move_bytes(r, exact, final, moves):
    """The bytes of each one-pixel move while the arrow with this final byte is held."""
    mark = len(r.chunks)
    press = b"\x1b[" + final
    if exact:
        r.send(press)
        r.pump(moves * 0.055 + 0.1)
        r.send(b"\x1b[1;1:3" + final)
    else:
        for _ in range(moves + 2):
            r.send(press)
            r.pump(0.04)
    r.pump(0.2)
    sizes = [size for _, _, size in mt.bursts_of(r.chunks[mark:])]
    # The first and last bursts may hold a press's or release's own bytes with the move.
    return sizes[1:-1] if len(sizes) > 2 else sizes


def measure(a, picture, out_path, label):
    """(first frames, rows of moves) for a.binary and then a.against if given; the first
    frames' runs of the two by turns."""
    answer_as, colours = mt.presenters()[label]
    binaries = [a.binary] + ([a.against] if a.against else [])
    frames = {b: [] for b in binaries}
    for _ in range(a.repeats):
        for b in binaries:
            r = start(a, picture, out_path, answer_as, colours, b)
            f = mt.first_frame(r, answer_as)
            if f is not None:
                began = (r.chunks[0][0] - r.started) / 1e6
                frames[b].append(f + (began,))
            r.finish()
    return [(frames[b], move_rows(a, picture, out_path, answer_as, colours, b))
            for b in binaries]


def move_rows(a, picture, out_path, answer_as, colours, binary):
    # A row of moves for each way the preview is measured: shown (where the window has room
    # for it) and hidden.
    rows = []
    r = start(a, picture, out_path, answer_as, colours, binary)
    if r.pump(5, mt.drawn):
        mt.pump_until_quiet(r)
        shown = preview_shown(r.out)
        for want in (["on", "off"] if a.preview == "both" else [a.preview]):
            if want == "off" and shown:
                toggle_preview(r)
                shown = False
            moves = {}
            for name, final in ARROWS:
                moves[name] = move_bytes(r, answer_as != "sixel", final, a.moves)
            rows.append(("beside" if shown else "none", moves))
    r.finish()
    return rows


def print_rows(label, picture, frames, rows, tag):
    if frames:
        size = statistics.median(f[0] for f in frames)
        starts = [f[3] for f in frames]
        firsts = [f[1] for f in frames]
        lasts = [f[2] for f in frames]
        own = [f[2] - f[3] for f in frames]
        frame = (f"{size:8.0f} {statistics.median(starts):6.1f} ({max(starts):5.1f})"
                 f" {statistics.median(firsts):6.1f} ({max(firsts):5.1f})"
                 f" {statistics.median(lasts):6.1f} ({max(lasts):5.1f})"
                 f" {statistics.median(own):6.1f} ({max(own):5.1f})")
    else:
        frame = f"{'-':>8} {'-':>13} {'-':>14} {'-':>13} {'-':>13}"
    for shown, moves in rows or [("-", {})]:
        cols = []
        for name, _ in ARROWS:
            m = moves.get(name) or []
            cols.append(f"{statistics.median(m):5.0f}/{max(m):<5d}" if m else f"{'-':>11}")
        print(f"{label:12} {os.path.basename(picture):18} {frame}  {shown:>7}  " +
              "  ".join(cols) + tag, flush=True)
        frame = f"{'':>8} {'':>13} {'':>14} {'':>13} {'':>13}"


def photo_pcx(prep, tmp):
    if not os.path.exists(PHOTO):
        print(f"(no photo: {PHOTO} is in Debian's python3-skimage, not installed here)")
        return None
    out = os.path.join(tmp, "astronaut.pcx")
    subprocess.run([prep, PHOTO, out], check=True)
    return out


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("pictures", nargs="*")
    ap.add_argument("--binary", default=os.path.join(root, "build", "vorline"))
    ap.add_argument("--prep", default=os.path.join(root, "build", "vorline-prep"))
    ap.add_argument("--repeats", type=int, default=9)
    ap.add_argument("--moves", type=int, default=10)
    ap.add_argument("--cols", type=int)
    ap.add_argument("--rows", type=int)
    ap.add_argument("--preview", choices=["off", "on", "both"], default="off")
    ap.add_argument("--presenters", default=",".join(mt.presenters()))
    ap.add_argument("--against", help="another build of the program, measured by turns")
    a = ap.parse_args()
    wide = a.preview != "off"
    a.cols = a.cols or (200 if wide else 160)
    a.rows = a.rows or (60 if wide else 50)
    labels = a.presenters.split(",")
    for label in labels:
        if label not in mt.presenters():
            ap.error(f"no presenter {label}: one of {', '.join(mt.presenters())}")

    tmp = tempfile.mkdtemp(prefix="vorline-frames-")
    try:
        pictures = a.pictures
        if not pictures:
            pictures = [os.path.join(root, "samples", "test_card.pcx"),
                        os.path.join(root, "samples", "shaded_scene.pcx")]
            photo = photo_pcx(a.prep, tmp)
            if photo:
                pictures.append(photo)
        out_path = os.path.join(tmp, "out.txt")
        rtt, rtt_max = mt.pty_round_trip()
        print(f"window {a.cols} x {a.rows} cells of 10 x 20 px; {GOALS}")
        print(mt.machine_state())
        print(f"pseudo-terminal round trip (cat in raw mode): median {rtt:.2f} ms"
              f" (max {rtt_max:.2f})")
        print(f"first frame: median (max) of {a.repeats} runs; moves: median/max bytes of"
              f" {a.moves} one-pixel moves each way")
        print(f"{'presenter':12} {'picture':18} {'frame B':>8} {'start ms':>13}"
              f" {'first byte ms':>14} {'last byte ms':>13} {'last-start':>13}  {'preview':>7}  "
              + "  ".join(f"{n:>11}" for n, _ in ARROWS))
        for label in labels:
            for picture in pictures:
                for k, (frames, rows) in enumerate(measure(a, picture, out_path, label)):
                    print_rows(label, picture, frames, rows, " (against)" if k else "")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
