#!/usr/bin/env python3
"""The running saver's share of one core under Wine, read from the kernel.

    bench/saver_cpu_share.py [--seconds S] [--sizes WxH,...] SCR [SCR ...]

For each size, every SCR given runs full screen (/s) at the same time, each
on its own Xvfb display of that size in its own Wine prefix (the test
harness's winelab.Lab). Started within one second of each other, they begin
at the same random term, so two builds can be compared side by side. After a
warm-up the script reads the processor time (utime + stime in
/proc/PID/stat) of each saver process over S seconds and prints it as a
share of one core, with that of its Xvfb server for information, and the
machine's load average, which the figures depend on. Not part of the tests.
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "wine"))

import winelab  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
WARM_UP_SECONDS = 10


def cpu_seconds(pid):
    """utime + stime of a process, in seconds."""
    with open("/proc/%d/stat" % pid) as stat:
        # The command name may hold blanks; the fields after it are fixed.
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def saver_pid(lab, name):
    """The Wine process that runs the saver of this lab's prefix."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                program = f.read().decode("latin-1").split("\0")[0]
            # Wine shows the Windows program as the process's command line.
            if os.path.basename(program.replace("\\", "/")).lower() != name.lower():
                continue
            with open("/proc/%s/environ" % entry, "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        if ("WINEPREFIX=%s" % lab.prefix).encode() in environ:
            return int(entry)
    return None


def measure(savers, size, seconds):
    labs = []
    try:
        for _ in savers:
            lab = winelab.Lab("cpu", screen=size)
            labs.append(lab)
            lab.start()
        runs = []
        for index, (lab, saver) in enumerate(zip(labs, savers)):
            name = "saver%d.scr" % index
            path = lab.install(saver, lab.bin, name)
            lab.spawn(["wine", path, "/s"], name)
            runs.append((lab, name))
        pids = [winelab.wait_until(lambda: saver_pid(lab, name), 60, "the saver process " + name)
                for lab, name in runs]
        # Past its start a saver's processor time grows with its ticks.
        for pid in pids:
            first = cpu_seconds(pid)
            winelab.wait_until(lambda: cpu_seconds(pid) > first + 0.2, 60, "the saver's ticks")
        time.sleep(WARM_UP_SECONDS)
        start = time.monotonic()
        before = [cpu_seconds(pid) for pid in pids]
        xvfb_before = [cpu_seconds(lab.xvfb.pid) for lab in labs]
        load_before = os.getloadavg()[0]
        time.sleep(seconds)
        after = [cpu_seconds(pid) for pid in pids]
        xvfb_after = [cpu_seconds(lab.xvfb.pid) for lab in labs]
        wall = time.monotonic() - start
        load_after = os.getloadavg()[0]
        for saver, b, a, xb, xa in zip(savers, before, after, xvfb_before, xvfb_after):
            print("%dx%d %s: saver %.1f %% of a core, its Xvfb %.1f %%, over %.0f s (load %.1f to %.1f)"
                  % (size[0], size[1], saver, 100.0 * (a - b) / wall, 100.0 * (xa - xb) / wall, wall,
                     load_before, load_after), flush=True)
    finally:
        for lab in labs:
            lab.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=180.0)
    parser.add_argument("--sizes", default="1024x768,3840x2160")
    parser.add_argument("savers", nargs="+")
    args = parser.parse_args()
    savers = [os.path.abspath(s) for s in args.savers]
    winelab.Paths.saver = savers[0]
    winelab.Paths.probe = savers[0]  # a Lab wants one; nothing here runs it
    for size in args.sizes.split(","):
        width, height = (int(x) for x in size.split("x"))
        measure(savers, (width, height), args.seconds)


if __name__ == "__main__":
    main()
