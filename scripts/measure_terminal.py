#!/usr/bin/env python3
"""Measures vorline in a pseudo-terminal: the figures of the terminal device.

  scripts/measure_terminal.py [--binary build/vorline] [--picture samples/shaded_scene.pcx]

- startup: from starting the program to the first byte of the picture (the first block
  glyph), the terminal answering at once, with and without the kitty keyboard protocol;
- idle CPU: share of one core used over --seconds with no key down, in capture mode and in
  text mode;
- latency: from a key event to the first byte of what it makes the program send. Enter in
  capture mode (the grab: nothing waits in between), and an arrow in capture mode counted
  from the clock tick the program waits for before each move (the design's pacing), so that
  what is left is the device's part;
- bytes per one-pixel move of the box, while an arrow is held;
- peak memory (VmHWM) of the process.

The terminal is emulated here as a terminal would behave: a fixed window size, the kitty
keyboard query and the device attributes answered at once, keys sent as a terminal sends
them. Nothing is asserted: the figures are printed, one per line.
"""

import argparse
import fcntl
import os
import pty
import select
import signal
import statistics
import struct
import tempfile
import termios
import time

TICK_NS = 65536 * 1_000_000_000 / 1193182  # the old PC's clock tick


def next_tick_after(ns):
    k = int(ns // TICK_NS) + 1
    return int(k * TICK_NS)


class Run:
    """One run of the program in a pseudo-terminal, with a reader that answers queries."""

    def __init__(self, binary, picture, out_path, kitty, cols, rows):
        self.kitty = kitty
        self.out = bytearray()
        self.chunks = []  # (time_ns, bytes) as read
        self.started = time.monotonic_ns()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execv(binary, [binary, picture, out_path])
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.flags = [0]
        self.alive = True

    def pump(self, seconds, until=None):
        """Reads for up to `seconds`; stops early when until(self) is true. True if it did."""
        end = time.monotonic() + seconds
        while True:
            if until is not None and until(self):
                return True
            left = end - time.monotonic()
            if left <= 0:
                return False
            r, _, _ = select.select([self.fd], [], [], min(left, 0.005))
            if not r:
                continue
            try:
                data = os.read(self.fd, 1 << 16)
            except OSError:
                self.alive = False
                return until is not None and until(self)
            now = time.monotonic_ns()
            self.chunks.append((now, data))
            self.out += data
            reply = b""
            if b"\x1b[?u" in data and self.kitty:
                reply += b"\x1b[?0u"
            if b"\x1b[>11u" in data:
                self.flags.append(11)
            if b"\x1b[c" in data:
                reply += b"\x1b[?62;c" if self.kitty else b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"
            if reply:
                os.write(self.fd, reply)

    def send(self, data):
        os.write(self.fd, data)
        return time.monotonic_ns()

    def first_byte_after(self, t_ns):
        for when, _ in self.chunks:
            if when >= t_ns:
                return when
        return None

    def cpu_seconds(self):
        # Time on a CPU in nanoseconds, as the scheduler counts it: finer than utime + stime,
        # which count whole clock ticks.
        try:
            with open(f"/proc/{self.pid}/schedstat") as f:
                return int(f.read().split()[0]) / 1e9
        except OSError:
            with open(f"/proc/{self.pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def peak_kib(self):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return None

    def finish(self):
        if self.alive:
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self.pump(0.5)
        try:
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            pass
        os.close(self.fd)


def drawn(run):
    return b"\x1b[?1049h" in run.out and b"\xe2\x96" in run.out[run.out.find(b"\x1b[?1049h"):]


def text_shown(run):
    i = run.out.rfind(b"\x1b[?1049l")
    return i >= 0 and run.out.count(b"\r\n", i) >= 24


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--binary", default=os.path.join(root, "build", "vorline"))
    ap.add_argument("--picture", default=os.path.join(root, "samples", "shaded_scene.pcx"))
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--cols", type=int, default=160)
    ap.add_argument("--rows", type=int, default=50)
    ap.add_argument("--repeats", type=int, default=5)
    a = ap.parse_args()
    tmp = tempfile.mkdtemp(prefix="vorline-measure-")
    out_path = os.path.join(tmp, "out.txt")

    def start(kitty):
        return Run(a.binary, a.picture, out_path, kitty, a.cols, a.rows)

    print(f"window {a.cols} x {a.rows} cells, picture {os.path.basename(a.picture)}")

    # Startup to the first frame.
    for kitty in (False, True):
        times = []
        for _ in range(a.repeats):
            r = start(kitty)
            if r.pump(5, drawn):
                # The time of the chunk in which the first glyph arrived.
                first = None
                seen = bytearray()
                for when, data in r.chunks:
                    seen += data
                    if drawn_bytes(seen):
                        first = when
                        break
                times.append((first - r.started) / 1e6)
            r.finish()
        label = "kitty" if kitty else "legacy"
        print(f"startup to first frame ({label}): median {statistics.median(times):.1f} ms"
              f" (min {min(times):.1f}, max {max(times):.1f}, {len(times)} runs)")

    # Idle CPU, capture mode then text mode, and peak memory.
    r = start(False)
    r.pump(5, drawn)
    r.pump(0.5)
    c0, t0 = r.cpu_seconds(), time.monotonic()
    r.pump(a.seconds)
    c1, t1 = r.cpu_seconds(), time.monotonic()
    print(f"idle CPU, capture mode: {100 * (c1 - c0) / (t1 - t0):.2f} % of one core over {t1 - t0:.1f} s")
    r.send(b"\r")
    r.pump(5, text_shown)
    r.pump(0.5)
    c0, t0 = r.cpu_seconds(), time.monotonic()
    r.pump(a.seconds)
    c1, t1 = r.cpu_seconds(), time.monotonic()
    print(f"idle CPU, text mode: {100 * (c1 - c0) / (t1 - t0):.2f} % of one core over {t1 - t0:.1f} s")
    print(f"peak memory (VmHWM): {r.peak_kib()} KiB")
    r.finish()

    # Latency: Enter in capture mode to the first byte of the text screen.
    grabs = []
    moves = []
    move_bytes = []
    for _ in range(a.repeats):
        r = start(True)
        r.pump(5, drawn)
        r.pump(0.3)
        # An arrow: first byte of the redraw, counted from the tick the program waits for.
        t = r.send(b"\x1b[C")
        r.pump(0.1)
        r.send(b"\x1b[1;1:3C")
        first = r.first_byte_after(t)
        if first is not None:
            moves.append((first - next_tick_after(t)) / 1e6)
        r.pump(0.3)
        # Bytes per one-pixel move: hold Right; each move is one burst of output.
        mark = len(r.chunks)
        r.send(b"\x1b[C")
        r.pump(1.5)
        r.send(b"\x1b[1;1:3C")
        r.pump(0.2)
        bursts = []
        last = None
        for when, data in r.chunks[mark:]:
            if last is None or when - last > 15_000_000:
                bursts.append(0)
            bursts[-1] += len(data)
            last = when
        move_bytes.extend(bursts[1:-1] if len(bursts) > 2 else bursts)
        t = r.send(b"\x1b[13u\x1b[13;1:3u")
        r.pump(2, text_shown)
        first = r.first_byte_after(t)
        if first is not None:
            grabs.append((first - t) / 1e6)
        r.finish()
    print(f"latency, Enter to first byte of the text screen: median {statistics.median(grabs):.2f} ms"
          f" (max {max(grabs):.2f})")
    print(f"latency, arrow to first byte of the redraw, after the tick the move waits for: median"
          f" {statistics.median(moves):.2f} ms (max {max(moves):.2f})")
    print(f"bytes per one-pixel box move: median {statistics.median(move_bytes):.0f}"
          f" (min {min(move_bytes)}, max {max(move_bytes)}, {len(move_bytes)} moves)")


def drawn_bytes(seen):
    i = seen.find(b"\x1b[?1049h")
    return i >= 0 and b"\xe2\x96" in seen[i:]


if __name__ == "__main__":
    main()
