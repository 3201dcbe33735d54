#!/usr/bin/env python3
"""The hack's share of one core over one whole cycle of a term, drawn on the
root window of an Xvfb display of each size.

    hack_cpu_share.py ONDELIS [--term K] [--sizes 1024x768,3840x2160]

For each size it starts Xvfb (a free display in :300-:399), runs the hack with
-root for the nominal time of a cycle (8 x halfHeight + 2 x sectionHalfWidth
ticks of 10 ms), reads the CPU time of the hack and of the X server from /proc,
and ends both. It prints ticks per second and the CPU shares.
"""

import argparse
import os
import re
import subprocess
import sys
import time


def cycle_ticks(width, height):
    unit_x, unit_y = width // 6, (height - 20) // 4
    return 8 * (unit_y - 1) + 2 * (2 * unit_x - 1)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def start_xvfb(width, height):
    for number in range(300, 400):
        if os.path.exists("/tmp/.X%d-lock" % number):
            continue
        proc = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "%dx%dx24" % (width, height),
                                 "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while proc.poll() is None and time.monotonic() < deadline:
            if subprocess.run(["xdpyinfo", "-display", ":%d" % number], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                return proc, ":%d" % number
            time.sleep(0.1)
        if proc.poll() is None:
            proc.kill()
        proc.wait()
    sys.exit("no free X display in :300-:399")


def measure(hack, width, height, term):
    xvfb, display = start_xvfb(width, height)
    try:
        ticks = cycle_ticks(width, height)
        seconds = ticks * 0.010
        env = dict(os.environ, DISPLAY=display)
        env.pop("XSCREENSAVER_WINDOW", None)
        server_before = cpu_seconds(xvfb.pid)
        started = time.monotonic()
        proc = subprocess.Popen([hack, "-root", "--term", str(term), "-fps"], env=env,
                                stderr=subprocess.PIPE, text=True)
        time.sleep(seconds)
        hack_cpu = cpu_seconds(proc.pid)
        wall = time.monotonic() - started
        server_cpu = cpu_seconds(xvfb.pid) - server_before
        proc.terminate()
        _, err = proc.communicate(timeout=30)
        match = re.search(r"(\d+) ticks in ([\d.]+) s", err)
        done = int(match.group(1)) if match else 0
        return dict(size="%dx%d" % (width, height), cycle=ticks, done=done, wall=wall,
                    rate=done / wall, hack=hack_cpu / wall, server=server_cpu / wall)
    finally:
        xvfb.terminate()
        xvfb.wait(30)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("hack")
    parser.add_argument("--term", type=int, default=4)
    parser.add_argument("--sizes", default="1024x768,3840x2160")
    args = parser.parse_args()
    print("term %d, one cycle each, on the root window of Xvfb" % args.term)
    print("%-10s %8s %8s %8s %10s %12s %12s" % ("size", "cycle", "ticks", "wall s", "ticks/s", "hack core",
                                              "X server"))
    for size in args.sizes.split(","):
        width, height = (int(side) for side in size.split("x"))
        r = measure(args.hack, width, height, args.term)
        print("%-10s %8d %8d %8.1f %10.1f %11.1f%% %11.1f%%" % (r["size"], r["cycle"], r["done"], r["wall"],
                                                              r["rate"], 100 * r["hack"], 100 * r["server"]))


if __name__ == "__main__":
    main()
