#!/usr/bin/python3
"""vorline-prep's time against jp2a's on the same photo at several sizes.

The photo (scikit-image's astronaut, python3-skimage) is resized with ImageMagick to each
size and saved as JPEG, as photos come; vorline-prep turns it into a PCX with its default
tone placement and with --tone=global (the placement that costs least), jp2a into 79 x 24
characters. Each is run --runs times; the table shows the median wall time and the peak
resident memory, beside the goals: at most 20 ms for the whole run at 320 x 200, and at
most jp2a's time at every size. A benchmark, not a test: it measures and prints.

  scripts/bench_prep.py [--build DIR] [--runs N]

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

PHOTO = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png"
SIZES = [(320, 200), (640, 400), (1600, 1200), (4000, 3000), (8000, 6000)]


def measure(command, runs):
    """Median wall time in ms and the largest peak resident set in MiB over the runs."""
    times, peaks = [], []
    for _ in range(runs):
        out = subprocess.run(["/usr/bin/time", "-f", "%e %M"] + command,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if out.returncode != 0:
            sys.exit(f"bench_prep: {' '.join(command)} failed: {out.stderr}")
        wall, peak = out.stderr.strip().splitlines()[-1].split()
        times.append(float(wall) * 1000.0)
        peaks.append(int(peak) / 1024.0)
    return statistics.median(times), max(peaks)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=5)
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

    print(f"{'size':>11} {'prep ms':>9} {'MiB':>6} {'global ms':>10} {'jp2a ms':>9} {'MiB':>6}  goal")
    with tempfile.TemporaryDirectory(prefix="bench-prep-") as work:
        out = os.path.join(work, "out.pcx")
        for width, height in SIZES:
            photo = os.path.join(work, f"photo-{width}x{height}.jpg")
            subprocess.run(["convert", PHOTO, "-resize", f"{width}x{height}!", "-quality", "90",
                            photo], check=True)
            local, local_peak = measure([prep, photo, out], opts.runs)
            global_, _ = measure([prep, "--tone=global", photo, out], opts.runs)
            jp2a, jp2a_peak = measure(["jp2a", "--width=79", "--height=24", photo], opts.runs)
            goal = min(jp2a, 20.0) if (width, height) == (320, 200) else jp2a
            verdict = "met" if local <= goal else "not met"
            print(f"{width:>5} x {height:<4} {local:>9.0f} {local_peak:>6.1f} {global_:>10.0f} "
                  f"{jp2a:>9.0f} {jp2a_peak:>6.1f}  <= {goal:.0f} ms: {verdict}")
    print("(wall times from GNU time, 10 ms steps; the median of "
          f"{opts.runs} runs; MiB: peak resident memory)")


if __name__ == "__main__":
    main()
