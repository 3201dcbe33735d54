#!/usr/bin/env python3
"""The full-screen saver's pace and share of one core on several monitors.

    bench/monitors_pace.py [--monitors N] [--size WxH] SCR

Runs SCR full screen (/s) under Wine on an Xorg dummy server of N heads of
WxH side by side (as root: tests/common/labkit.py starts it), and measures,
from the start of the first term until every monitor has drawn half its
through-focus section, two things from outside: the ticks per second of each
monitor, from how many section columns (one a tick) its section's middle
row, read from the X server every half second, shows; and the saver
process's processor time over that span (utime + stime from /proc) as a
share of one core. Not part of the tests.
"""

import argparse
import ctypes
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "wine"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "common"))

import labkit  # noqa: E402
import winelab  # noqa: E402
from saver_cpu_share import cpu_seconds, saver_pid  # noqa: E402


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint8)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class SectionRows:
    """Reads each monitor's section row straight from the X server: one row
    takes a millisecond, where a screenshot of three 4K monitors takes
    seconds, too long for the moment it shows to be known."""

    def __init__(self, display, width, height, monitors):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display %s" % display)
        self.root = self.x11.XDefaultRootWindow(self.display)
        ux = width // 6
        uy = (height - 20) // 4
        self.left, self.row, self.span = 4 * ux - (2 * ux - 1), uy + 20, 2 * (2 * ux - 1)
        self.width, self.monitors = width, monitors

    def columns(self):
        """For each monitor, the section columns drawn so far: up to the
        rightmost lit pixel of the section's middle row."""
        found = []
        for k in range(self.monitors):
            image = self.x11.XGetImage(self.display, self.root, k * self.width + self.left, self.row, self.span, 1,
                                       0xFFFFFFFF, 2)  # ZPixmap
            data = ctypes.string_at(image.contents.data, self.span * 4)
            drawn = 0
            for x in range(self.span):
                if data[4 * x:4 * x + 3] != b"\0\0\0":
                    drawn = x + 1
            self.x11.XFree(image.contents.data)
            self.x11.XFree(image)
            found.append(drawn)
        return found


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
        rows = SectionRows(lab.env["DISPLAY"], width, height, args.monitors)
        section = rows.span
        # Until every monitor's section is half drawn; the pace is taken
        # between the first and the last sample in which each monitor's
        # section is under way, after the window has covered the screen.
        time.sleep(3.0)
        samples = []
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            columns = rows.columns()
            samples.append((time.monotonic(), cpu_seconds(pid), columns))
            if min(columns) > section // 2:
                break
            time.sleep(0.5)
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
