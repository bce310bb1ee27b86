#!/usr/bin/python3
"""vorline-prep's time against jp2a's on the same photo at several sizes.

The photo (scikit-image's astronaut, python3-skimage) is resized with ImageMagick to each
size and saved as JPEG, as photos come (or PNG); vorline-prep turns it into a PCX with its
default tone placement, jp2a into 79 x 24 characters. jp2a writes to standard output, so
vorline-prep is timed writing to /dev/null too ("prep ms", the goal's figure), beside
writing a file ("file ms": the PCX replaced durably, with an fsync of the file and of its
folder, which on this machine's disk alone takes 1-10 ms) and --tone=global (the
placement that costs least, to /dev/null). Each is run --runs times, the three programs in turn, so that a change in the
machine's load falls on all three alike; the table shows the median wall time (from fork to
exit, to a tenth of a millisecond) and the peak resident memory, beside the goals: at most
20 ms for the whole run at 320 x 200, and at most jp2a's time at every size. The machine's
load average is printed before and after, since the figures move with it. A benchmark, not
a test: it measures and prints.

  scripts/bench_prep.py [--build DIR] [--runs N] [--format jpg|png]

Needs the project built (vorline-prep), ImageMagick, GNU time (/usr/bin/time) and jp2a.
The tone stage alone is in the Google Benchmark build/vorline_bench
--benchmark_filter=PlaceTones.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PHOTO = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png"
SIZES = [(320, 200), (640, 400), (1600, 1200), (4000, 3000), (8000, 6000)]


def wall_ms(command):
    """Wall time in ms of one run, from the fork to the exit."""
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = (time.perf_counter() - start) * 1000.0
    if done.returncode != 0:
        sys.exit(f"bench_prep: {' '.join(command)} failed: {done.stderr.decode()}")
    return wall


def peak_mib(command):
    """Peak resident memory of one run, from GNU time: a process forked from this script
    would count the script's own memory, as the kernel keeps the high-water mark across exec."""
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    return int(done.stderr.strip().splitlines()[-1]) / 1024.0


def measure(commands, runs):
    """For each command, the median wall time in ms over `runs` runs (the commands in turn,
    after one round unmeasured) and its peak memory in MiB."""
    times = [[] for _ in commands]
    for command in commands:  # one round unmeasured: the files into the page cache
        wall_ms(command)
    for r in range(runs):
        # Each round starts at the next command, so that no program always follows the same one.
        for k in range(len(commands)):
            i = (r + k) % len(commands)
            times[i].append(wall_ms(commands[i]))
    return [(statistics.median(t), peak_mib(c)) for t, c in zip(times, commands)]


def load():
    one, five, _ = os.getloadavg()
    return f"load average {one:.1f} (1 min), {five:.1f} (5 min) on {os.cpu_count()} cores"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--format", choices=["jpg", "png"], default="jpg")
    opts = parser.parse_args()
    prep = os.path.join(os.path.abspath(opts.build), "vorline-prep")
    for need, what in [(prep, "vorline-prep (build the project)"), (PHOTO, "python3-skimage")]:
        if not os.path.exists(need):
            sys.exit(f"bench_prep: needs {what}")
    for tool in ["convert", "jp2a"]:
        if not shutil.which(tool):
            sys.exit(f"bench_prep: needs {tool}")
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("bench_prep: needs GNU time (Debian: apt-get install time)")

    print(f"before: {load()}")
    print(f"{'size':>11} {'prep ms':>9} {'MiB':>6} {'file ms':>8} {'global ms':>10} "
          f"{'jp2a ms':>9} {'MiB':>6}  goal")
    with tempfile.TemporaryDirectory(prefix="bench-prep-") as work:
        out = os.path.join(work, "out.pcx")
        for width, height in SIZES:
            photo = os.path.join(work, f"photo-{width}x{height}.{opts.format}")
            subprocess.run(["convert", PHOTO, "-resize", f"{width}x{height}!", "-quality", "90",
                            photo], check=True)
            (local, local_peak), (to_file, _), (global_, _), (jp2a, jp2a_peak) = measure(
                [[prep, photo, "/dev/null"], [prep, photo, out],
                 [prep, "--tone=global", photo, "/dev/null"],
                 ["jp2a", "--width=79", "--height=24", photo]], opts.runs)
            goal = min(jp2a, 20.0) if (width, height) == (320, 200) else jp2a
            verdict = "met" if local <= goal else "not met"
            print(f"{width:>5} x {height:<4} {local:>9.1f} {local_peak:>6.1f} {to_file:>8.1f} "
                  f"{global_:>10.1f} {jp2a:>9.1f} {jp2a_peak:>6.1f}  <= {goal:.1f} ms: {verdict}")
    print(f"after: {load()}")
    print(f"(the {opts.format.upper()} photo at each size; wall times the median of {opts.runs} "
          "runs; MiB: peak resident memory)")


if __name__ == "__main__":
    main()
