#!/usr/bin/env python3
"""The program's figures for every presenter and picture size, beside their goals.

  scripts/measure_figures.py [--binary build/vorline] [--seconds 5] [--repeats 5]
                             [--presenters blocks-24bit,sixel,...] [--sizes 320x200,...]

For each presenter the emulated terminal can make the program choose (the Unicode blocks at
24-bit, 256 and 16 colours; sixel; kitty graphics, as scripts/measure_terminal.py answers
for them) and for
pictures of 320 x 200, 1280 x 1000 and 8000 x 6000 pixels (made here, one plane of 8 bits
with a grey palette and no runs, so every byte of every row is read when it is decoded),
it runs the program in a pseudo-terminal and prints one line:

- wakeups a second and idle CPU (% of one core) over --seconds with no key down, in
  capture mode and in text mode;
- peak memory (VmHWM) after a grab;
- startup to the first byte of the picture and to the last byte of the first frame (median
  of --repeats runs);
- Enter in capture mode to the first byte of the text screen (median of --repeats runs).

Nothing is asserted: the figures are printed, with the goals in the header.
"""

import argparse
import os
import shutil
import statistics
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure_terminal as mt  # noqa: E402

SIZES = [(320, 200), (1280, 1000), (8000, 6000)]
GOALS = ("goals: wakeups <= 20/s, idle CPU <= 0.1 %, VmHWM <= 2560 KiB, "
         "last byte of the first frame <= 15 ms, Enter <= 1 ms")


def write_picture(path, width, height):
    """A PCX file stored byte for byte: indices below 192, no two neighbours equal."""
    header = bytearray(128)
    header[0:4] = bytes([10, 5, 1, 8])
    struct.pack_into("<HHHH", header, 4, 0, 0, width - 1, height - 1)
    header[65] = 1
    line = width + (width & 1)
    struct.pack_into("<H", header, 66, line)
    pattern = bytes((i * 7) % 192 for i in range(line + height))
    with open(path, "wb") as f:
        f.write(header)
        for y in range(height):
            f.write(pattern[y:y + line])
        f.write(bytes([12]) + b"".join(bytes([i, i, i]) for i in range(256)))


def measure(binary, picture, out_path, label, seconds, repeats, cols, rows):
    answer_as, colours = mt.presenters()[label]
    kitty_keys = answer_as == "kitty"

    def start():
        return mt.Run(binary, picture, out_path, kitty_keys, cols, rows, answer_as,
                      mt.environment(colours))

    def enter():
        return b"\x1b[13u\x1b[13;1:3u" if kitty_keys else b"\r"

    figures = {}
    startups, lasts, enters = [], [], []
    for _ in range(repeats):
        r = start()
        frame = mt.first_frame(r, answer_as)
        if frame is not None:
            startups.append(frame[1])
            lasts.append(frame[2])
            t = r.send(enter())
            r.pump(3, mt.text_shown)
            first = r.first_byte_after(t)
            if first is not None:
                enters.append((first - t) / 1e6)
        r.finish()
    figures["startup"] = statistics.median(startups) if startups else None
    figures["last"] = statistics.median(lasts) if lasts else None
    figures["enter"] = statistics.median(enters) if enters else None

    r = start()
    r.pump(5, mt.drawn)
    r.pump(0.5)
    figures["cpu_capture"], figures["wake_capture"], _ = mt.idle_figures(r, seconds)
    r.send(enter())
    r.pump(3, mt.text_shown)
    r.pump(0.5)
    figures["cpu_text"], figures["wake_text"], _ = mt.idle_figures(r, seconds)
    figures["peak"] = r.peak_kib()
    r.finish()
    return figures


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--binary", default=os.path.join(root, "build", "vorline"))
    ap.add_argument("--seconds", type=float, default=5.0)
    ap.add_argument("--repeats", type=int, default=5)
    ap.add_argument("--cols", type=int, default=160)
    ap.add_argument("--rows", type=int, default=50)
    ap.add_argument("--presenters", default=",".join(mt.presenters()),
                    help="which of them, comma-separated")
    ap.add_argument("--sizes", default=",".join(f"{w}x{h}" for w, h in SIZES),
                    help="picture sizes, comma-separated (WxH)")
    a = ap.parse_args()
    labels = a.presenters.split(",")
    for label in labels:
        if label not in mt.presenters():
            ap.error(f"no presenter {label}: one of {', '.join(mt.presenters())}")
    sizes = [tuple(int(v) for v in s.split("x")) for s in a.sizes.split(",")]
    tmp = tempfile.mkdtemp(prefix="vorline-figures-")
    try:
        pictures = []
        for w, h in sizes:
            path = os.path.join(tmp, f"picture_{w}x{h}.pcx")
            write_picture(path, w, h)
            pictures.append((f"{w} x {h}", path))
        print(f"window {a.cols} x {a.rows} cells; {GOALS}")
        print(mt.machine_state())
        rtt, rtt_max = mt.pty_round_trip()
        print(f"pseudo-terminal round trip (cat in raw mode): median {rtt:.2f} ms"
              f" (max {rtt_max:.2f})")
        print(f"{'presenter':12} {'picture':12} {'wakeups/s':>15} {'idle CPU %':>13}"
              f" {'VmHWM KiB':>9} {'first frame ms':>14} {'Enter ms':>8}")
        print(f"{'':12} {'':12} {'capture  text':>15} {'capture text':>13} {'':9}"
              f" {'first  last':>14}")
        for label in labels:
            for name, path in pictures:
                f = measure(a.binary, path, os.path.join(tmp, "out.txt"), label, a.seconds,
                            a.repeats, a.cols, a.rows)

                def num(v, fmt):
                    return format(v, fmt) if v is not None else "-"
                print(f"{label:12} {name:12} {num(f['wake_capture'], '7.1f')} {num(f['wake_text'], '6.1f')}"
                      f"  {num(f['cpu_capture'], '6.2f')} {num(f['cpu_text'], '5.2f')}"
                      f" {num(f['peak'], '9d')} {num(f['startup'], '6.1f')} {num(f['last'], '6.1f')}"
                      f" {num(f['enter'], '8.2f')}",
                      flush=True)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
