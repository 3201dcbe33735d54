#!/usr/bin/env python3
"""The full-screen saver's pace and share of one core on several monitors.

    bench/monitors_pace.py [--monitors N] [--size WxH] SCR

Runs SCR full screen (/s) under Wine on an Xorg dummy server of N heads of
WxH side by side (as root: tests/common/labkit.py starts it), and measures,
from the start of the first term until every monitor has drawn half its
through-focus section, two things from outside: the ticks per second of each
monitor, from how many section columns (one a tick) screenshots some seconds
apart show, and the saver process's processor time over that span (utime +
stime from /proc) as a share of one core. Not part of the tests.
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "wine"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "common"))

import labkit  # noqa: E402
import winelab  # noqa: E402
from saver_cpu_share import cpu_seconds, saver_pid  # noqa: E402


def section_columns(shot, left, width, height):
    """Columns of the monitor's section drawn so far: the rightmost lit pixel
    on the section's middle row, from its left edge."""
    ux = width // 6
    uy = (height - 20) // 4
    cx, cy, W = 4 * ux, uy + 20, 2 * ux - 1
    row = cy * shot.width
    drawn = 0
    for x in range(cx - W, cx + W):
        if shot.rgb[(row + left + x) * 3:(row + left + x) * 3 + 3] != b"\0\0\0":
            drawn = x - (cx - W) + 1
    return drawn


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--monitors", type=int, default=3)
    parser.add_argument("--size", default="3840x2160")
    parser.add_argument("saver")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    reason = labkit.xorg_available()
    if reason:
        sys.exit(reason)
    winelab.Paths.saver = os.path.abspath(args.saver)
    winelab.Paths.probe = os.path.join(os.path.dirname(winelab.Paths.saver), "tests", "wine", "probe.exe")
    lab = winelab.Lab("pace", xorg=labkit.heads_config([(width, height)] * args.monitors))
    lab.start()
    try:
        lab.start_saver("/s")
        lab.find_saver()
        pid = saver_pid(lab, os.path.basename(args.saver))
        section = 2 * (2 * (width // 6) - 1)
        # Screenshots until every monitor's section is half drawn; the pace is
        # taken between the first and the last shot in which each monitor's
        # section is under way.
        samples = []
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            before = time.monotonic()
            shot = lab.screenshot()
            taken = (before + time.monotonic()) / 2
            columns = [section_columns(shot, k * width, width, height) for k in range(args.monitors)]
            samples.append((taken, cpu_seconds(pid), columns))
            if min(columns) > section // 2:
                break
            time.sleep(1.0)
        rates = []
        for k in range(args.monitors):
            under_way = [(t, c[k]) for t, _, c in samples if 0 < c[k] < section]
            if len(under_way) < 2:
                rates.append("?")
                continue
            (t0, c0), (t1, c1) = under_way[0], under_way[-1]
            rates.append("%.1f over %.0f s" % ((c1 - c0) / (t1 - t0), t1 - t0))
        (t0, c0, _), (t1, c1, _) = samples[0], samples[-1]
        with open("/proc/loadavg") as f:
            load = f.read().split()[0]
        print("%d x %s: ticks per second %s; saver %.1f %% of a core over %.1f s (load %s)"
              % (args.monitors, args.size, ", ".join(rates), 100.0 * (c1 - c0) / (t1 - t0), t1 - t0, load))
    finally:
        lab.stop()


if __name__ == "__main__":
    main()
