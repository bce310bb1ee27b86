#!/usr/bin/env python3
"""Measures vorline in a pseudo-terminal: the figures of the terminal device.

  scripts/measure_terminal.py [--binary build/vorline] [--picture samples/shaded_scene.pcx]
                              [--answer-as blocks|sixel|kitty|iterm]

- startup: from starting the program to the first byte of the picture (the first block
  glyph), the terminal answering at once, with and without the kitty keyboard protocol;
- idle CPU and wakeups: share of one core used, and how often the program went to sleep
  and woke again, over --seconds with no key down, in capture mode and in text mode;
- latency: from a key event to the first byte of what it makes the program send. Enter in
  capture mode (the grab: nothing waits in between), and an arrow in capture mode counted
  from the clock tick the program waits for before each move (the design's pacing), so that
  what is left is the device's part;
- bytes per one-pixel move of the box, while an arrow is held;
- peak memory (VmHWM) of the process.

The terminal is emulated here as a terminal would behave: a fixed window size, the kitty
keyboard query and the device attributes answered at once, keys sent as a terminal sends
them. --answer-as picks what it says it can draw, and so the presenter the program uses,
by the presenter's name in terminal/presenters/presenter_table.cpp (the one list of them):
blocks (the default; Unicode blocks), sixel (as xterm -ti vt340: DA1 with 4, XTSMGRAPHICS,
its name XTerm(379) in its XTVERSION answer,
legacy keys), kitty (kitty graphics and the kitty keyboard protocol) or iterm (iTerm2
inline images: it names itself iTerm2 in its XTVERSION answer); with a pixel presenter the
window reports its size in pixels (10 x 20 per cell). For the arrow it also gives
the time to the last byte of the redraw. Nothing is asserted: the figures are printed, one
per line.
"""

import argparse
import fcntl
import os
import pty
import re
import select
import signal
import statistics
import struct
import tempfile
import termios
import time
import tty

TICK_NS = 65536 * 1_000_000_000 / 1193182  # the old PC's clock tick


def next_tick_after(ns):
    k = int(ns // TICK_NS) + 1
    return int(k * TICK_NS)


class Run:
    """One run of the program in a pseudo-terminal, with a reader that answers queries."""

    CELL_W, CELL_H = 10, 20

    def __init__(self, binary, picture, out_path, kitty, cols, rows, answer_as="blocks", env=None):
        self.kitty = kitty
        self.answer_as = answer_as
        self.cols, self.rows = cols, rows
        self.out = bytearray()
        self.chunks = []  # (time_ns, bytes) as read
        self.started = time.monotonic_ns()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(binary, [binary, picture, out_path], env if env is not None else os.environ)
        pixels = answer_as != "blocks"
        xpix = cols * self.CELL_W if pixels else 0
        ypix = rows * self.CELL_H if pixels else 0
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, xpix, ypix))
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
            # The push comes before the second question, which must see its flags.
            if b"\x1b[>11u" in data:
                self.flags.append(11)
            if b"\x1b[?u" in data and self.kitty:
                reply += b"\x1b[?%du" % self.flags[-1]
            if b"\x1b[>q" in data and self.answer_as == "iterm":
                reply += b"\x1bP>|iTerm2 3.5.0\x1b\\"
            if b"\x1b[>q" in data and self.answer_as == "sixel":
                reply += b"\x1bP>|XTerm(379)\x1b\\"
            if self.answer_as == "kitty" and b"a=q" in data:
                reply += b"\x1b_Gi=31;OK\x1b\\"
            if self.answer_as == "sixel":
                if b"\x1b[?1;1;0S" in data:
                    reply += b"\x1b[?1;0;1024S"
                if b"\x1b[?2;1;0S" in data:
                    reply += b"\x1b[?2;0;%d;%dS" % (self.cols * self.CELL_W, self.rows * self.CELL_H)
            if b"\x1b[c" in data:
                if self.answer_as == "sixel":
                    reply += b"\x1b[?63;1;2;4;6;9;15;16;22;28c"
                elif self.kitty:
                    reply += b"\x1b[?62;c"
                else:
                    reply += b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"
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

    def context_switches(self):
        """Times the process has gone to sleep (voluntary) or been put off a CPU."""
        total = 0
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                    total += int(line.split()[1])
        return total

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


# The presenters the emulated terminal can make the program choose: label -> (what the
# terminal answers as, VORLINE_COLOURS or None). The Unicode blocks at each colour depth.
def presenter_names():
    """The presenters' names, in the table's order of preference, from the table itself
    (terminal/presenters/presenter_table.cpp); each must have its answers here."""
    table = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                         "terminal", "presenters", "presenter_table.cpp")
    with open(table) as f:
        names = re.findall(r'PresenterRow\{PresenterKind::\w+,\s*"[^"]*",\s*"([^"]+)"', f.read())
    missing = [n for n in names if n not in FIRST_FRAME]
    if not names or missing:
        raise SystemExit(f"measure_terminal.py: no emulated answers for the presenters {missing}"
                         f" of {table}")
    return names


def presenters():
    labels = {}
    for name in presenter_names():
        if name == "blocks":
            for depth in ("24bit", "256", "16"):
                labels[f"blocks-{depth}"] = ("blocks", depth)
        else:
            labels[name] = (name, None)
    return labels


def environment(colours):
    """The environment to run the program in, with VORLINE_COLOURS set to `colours` (None:
    left out, so the terminal's own depth decides)."""
    env = dict(os.environ)
    env.pop("VORLINE_COLOURS", None)
    if colours is not None:
        env["VORLINE_COLOURS"] = colours
    return env


QUIET_S = 0.15  # no output for this long: a frame is done


def pump_until_quiet(r, limit_s=5.0):
    """Reads until nothing has come for QUIET_S (or limit_s in all)."""
    end = time.monotonic() + limit_s
    while time.monotonic() < end:
        seen = len(r.chunks)
        r.pump(QUIET_S)
        if len(r.chunks) == seen:
            return


def first_frame(r, answer_as):
    """(bytes, ms to the picture's first byte, ms to the frame's last byte) of a run just
    started: the bytes from entering the alternate screen until the output goes quiet, the
    times from starting the program. None if no picture came."""
    if not r.pump(5, drawn):
        return None
    pump_until_quiet(r)
    seen = bytearray()
    first = None
    for when, data in r.chunks:
        seen += data
        if first is None and drawn_bytes(seen, answer_as):
            first = when
    last = r.chunks[-1][0]
    alt = r.out.find(b"\x1b[?1049h")
    return (len(r.out) - alt, (first - r.started) / 1e6, (last - r.started) / 1e6)


def drawn(run):
    return drawn_bytes(run.out, run.answer_as)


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
    ap.add_argument("--answer-as", choices=presenter_names(), default="blocks",
                    help="what the emulated terminal says it can draw")
    a = ap.parse_args()
    tmp = tempfile.mkdtemp(prefix="vorline-measure-")
    out_path = os.path.join(tmp, "out.txt")

    def start(kitty):
        if a.answer_as == "kitty":
            kitty = True  # kitty draws kitty graphics and speaks the keyboard protocol
        elif a.answer_as != "blocks":
            kitty = False
        return Run(a.binary, a.picture, out_path, kitty, a.cols, a.rows, a.answer_as)

    print(f"window {a.cols} x {a.rows} cells, picture {os.path.basename(a.picture)},"
          f" terminal answers as {a.answer_as}")
    print(machine_state())

    # Startup to the first frame.
    for kitty in ((False, True) if a.answer_as == "blocks" else (a.answer_as == "kitty",)):
        times = []
        for _ in range(a.repeats):
            r = start(kitty)
            if r.pump(5, drawn):
                # The time of the chunk in which the first glyph arrived.
                first = None
                seen = bytearray()
                for when, data in r.chunks:
                    seen += data
                    if drawn_bytes(seen, a.answer_as):
                        first = when
                        break
                times.append((first - r.started) / 1e6)
            r.finish()
        label = a.answer_as if a.answer_as != "blocks" else ("kitty" if kitty else "legacy")
        print(f"startup to first frame ({label}): median {statistics.median(times):.1f} ms"
              f" (min {min(times):.1f}, max {max(times):.1f}, {len(times)} runs)")

    # Idle CPU, capture mode then text mode, and peak memory.
    def idle_cpu(r, mode, shown):
        r.pump(5, shown)
        r.pump(0.5)
        cpu, wakeups, seconds = idle_figures(r, a.seconds)
        print(f"idle CPU, {mode} mode: {cpu:.2f} % of one core over {seconds:.1f} s")
        print(f"wakeups while idle, {mode} mode: {wakeups:.1f} a second")

    r = start(False)
    idle_cpu(r, "capture", drawn)
    r.send(b"\r")
    idle_cpu(r, "text", text_shown)
    print(f"peak memory (VmHWM): {r.peak_kib()} KiB")
    r.finish()

    # Latency: Enter in capture mode to the first byte of the text screen; an arrow to the
    # first and the last byte of its redraw; bytes per one-pixel move.
    exact = a.answer_as in ("blocks", "kitty")  # keys with press and release (kitty protocol)
    grabs = []
    moves = []
    move_ends = []
    move_bytes = []
    for _ in range(a.repeats):
        r = start(True)
        r.pump(5, drawn)
        r.pump(0.3)
        # An arrow: first byte of the redraw, counted from the tick the program waits for.
        mark = len(r.chunks)
        t = r.send(b"\x1b[C")
        r.pump(0.1)
        if exact:
            r.send(b"\x1b[1;1:3C")
        r.pump(0.3)
        burst = bursts_of(r.chunks[mark:])
        if burst:
            start_ns, end_ns, _ = burst[0]
            moves.append((start_ns - next_tick_after(t)) / 1e6)
            move_ends.append((end_ns - next_tick_after(t)) / 1e6)
        # Bytes per one-pixel move: hold Right; each move is one burst of output.
        mark = len(r.chunks)
        if exact:
            r.send(b"\x1b[C")
            r.pump(1.5)
            r.send(b"\x1b[1;1:3C")
        else:
            for _ in range(38):  # autorepeat every 40 ms
                r.send(b"\x1b[C")
                r.pump(0.04)
        r.pump(0.2)
        sizes = [size for _, _, size in bursts_of(r.chunks[mark:])]
        move_bytes.extend(sizes[1:-1] if len(sizes) > 2 else sizes)
        r.pump(0.3)
        t = r.send(b"\x1b[13u\x1b[13;1:3u" if exact else b"\r")
        r.pump(2, text_shown)
        first = r.first_byte_after(t)
        if first is not None:
            grabs.append((first - t) / 1e6)
        r.finish()
    rtt, rtt_max = pty_round_trip()
    print(f"pseudo-terminal round trip (cat in raw mode): median {rtt:.2f} ms (max {rtt_max:.2f})")
    print(f"latency, Enter to first byte of the text screen: median {statistics.median(grabs):.2f} ms"
          f" (max {max(grabs):.2f})")
    print(f"latency, arrow to first byte of the redraw, after the tick the move waits for: median"
          f" {statistics.median(moves):.2f} ms (max {max(moves):.2f})")
    print(f"latency, arrow to last byte of the redraw, after the tick the move waits for: median"
          f" {statistics.median(move_ends):.2f} ms (max {max(move_ends):.2f})")
    print(f"bytes per one-pixel box move: median {statistics.median(move_bytes):.0f}"
          f" (min {min(move_bytes)}, max {max(move_bytes)}, {len(move_bytes)} moves)")


def pty_round_trip(repeats=50):
    """The pseudo-terminal's own round trip in ms (median, max): a byte written to `cat` in raw
    mode until its echo is read back, the least any key-to-screen latency through it costs."""
    pid, fd = pty.fork()
    if pid == 0:
        tty.setraw(0)
        os.execvp("cat", ["cat"])
    times = []
    try:
        time.sleep(0.1)
        for _ in range(repeats):
            t = time.monotonic_ns()
            os.write(fd, b"x")
            got = b""
            while not got:
                r, _, _ = select.select([fd], [], [], 1.0)
                if not r:
                    break
                got = os.read(fd, 64)
            if got:
                times.append((time.monotonic_ns() - t) / 1e6)
            time.sleep(0.01)
    finally:
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)
        os.close(fd)
    return statistics.median(times), max(times)


def machine_state():
    """One line naming the machine's state while measuring: cores and load."""
    load = os.getloadavg()
    return (f"machine: {os.cpu_count()} cores, load average {load[0]:.2f} {load[1]:.2f}"
            f" {load[2]:.2f} (1, 5, 15 min)")


def idle_figures(r, seconds):
    """Share of a core (%) and wakeups a second over `seconds` with no key down."""
    c0, w0, t0 = r.cpu_seconds(), r.context_switches(), time.monotonic()
    r.pump(seconds)
    c1, w1, t1 = r.cpu_seconds(), r.context_switches(), time.monotonic()
    return 100 * (c1 - c0) / (t1 - t0), (w1 - w0) / (t1 - t0), t1 - t0


def bursts_of(chunks):
    """Groups chunks read less than 15 ms apart: (first time, last time, bytes) each."""
    out = []
    last = None
    for when, data in chunks:
        if last is None or when - last > 15_000_000:
            out.append([when, when, 0])
        out[-1][1] = when
        out[-1][2] += len(data)
        last = when
    return [tuple(b) for b in out]


# What the first frame of each presenter begins with.
FIRST_FRAME = {"blocks": b"\xe2\x96", "sixel": b"\x1bP", "kitty": b"\x1b_Ga=t",
               "iterm": b"\x1b]1337;File="}


def drawn_bytes(seen, answer_as="blocks"):
    i = seen.find(b"\x1b[?1049h")
    return i >= 0 and FIRST_FRAME[answer_as] in seen[i:]


if __name__ == "__main__":
    main()
