#!/usr/bin/env python3
"""Runs the real Ondelis.scr full screen under Wine on a private 1024x768
Xvfb display for one whole term and saves a screenshot of it, taken where the
term's pictures and caption belong together: after the tick before the
cycle's last one, as the poster shows it.

    show_saver.py [--display :N] BUILD_WIN32_DIR OUT.png

The display is the first free one from :90, or :N, which must be free.
"""

import argparse
import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import time

repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(repo, "tests", "wine"))

import winelab  # noqa: E402
import labkit  # noqa: E402  (found through winelab's path)

WIDTH, HEIGHT = 1024, 768
CAPTION_ROWS = 20
CYCLE_LIMIT_S = 600
# Rows of the right image still to come when the watch for its last rows
# begins: 0.4 s ahead.
APPROACH_ROWS = 40
WATCH_LIMIT_S = 60
ATTEMPTS = 4


class Layout:
    def __init__(self, width, height):
        unit_x = width // 6
        unit_y = (height - CAPTION_ROWS) // 4
        self.right_x, self.right_y = 5 * unit_x, 3 * unit_y + CAPTION_ROWS
        self.half_width = unit_x - 1
        self.half_height = unit_y - 1

    def right_row_y(self, rows_from_end):
        """The screen row of the right image's row H - rows_from_end."""
        return self.right_y + self.half_height - rows_from_end


def grab(lab, geometry=None):
    """The screen, or a part of it, as (width, RGB bytes)."""
    argv = ["import", "-silent", "-window", "root"]
    if geometry:
        argv += ["-crop", geometry, "+repage"]
    ppm = subprocess.run(argv + ["-depth", "8", "ppm:-"], env=lab.env, stdout=subprocess.PIPE, check=True,
                         timeout=60).stdout
    # A binary PPM: "P6", width, height, maxval, one blank each, then RGB bytes.
    fields = ppm.split(maxsplit=4)
    return int(fields[1]), fields[4]


def image_row_drawn(rgb, width, x, y):
    """Every pixel of the focal images has full red; the screen starts black."""
    return rgb[(y * width + x) * 3] == 255


class XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort)]


class XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", XRectangle), ("geometry", XRectangle)]


class DamageWatch:
    """Reports every part of an X window that is drawn, as the X server draws
    it: the saver's drawing reaches the screen once per tick, when Wine copies
    what the tick drew."""

    def __init__(self, display, window):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.damage = ctypes.CDLL("libXdamage.so.1")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x11.XPending.argtypes = [ctypes.c_void_p]
        self.x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                      ctypes.POINTER(ctypes.c_int)]
        self.damage.XDamageCreate.restype = ctypes.c_ulong
        self.damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise SystemExit("cannot open the display %s" % display)
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not self.damage.XDamageQueryExtension(self.dpy, ctypes.byref(event_base), ctypes.byref(error_base)):
            raise SystemExit("the X server has no DAMAGE extension")
        self.notify = event_base.value  # XDamageNotify is the first event
        self.damage.XDamageCreate(self.dpy, window, 0)  # XDamageReportRawRectangles
        self.x11.XFlush(self.dpy)
        self.event = ctypes.create_string_buffer(192)  # sizeof(XEvent)

    def next_area(self, deadline):
        """The next drawn rectangle (x, y, width, height), waiting for it until
        the deadline (of time.monotonic())."""
        while True:
            while not self.x11.XPending(self.dpy):
                left = deadline - time.monotonic()
                if left <= 0:
                    raise SystemExit("the saver stopped drawing")
                select.select([self.x11.XConnectionNumber(self.dpy)], [], [], left)
            self.x11.XNextEvent(self.dpy, self.event)
            notify = XDamageNotifyEvent.from_buffer(self.event)
            if notify.type == self.notify:
                a = notify.area
                return a.x, a.y, a.width, a.height

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def saver_process(lab):
    """The Unix process id of the saver that this lab started."""
    prefix = ("WINEPREFIX=%s" % lab.prefix).encode()
    program = winelab.windows_path(lab.saver).encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv0 = f.read().split(b"\0")[0]
            with open("/proc/%s/environ" % entry, "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if argv0 == program and prefix in environment:
            return int(entry)
    raise SystemExit("the saver's process was not found")


def stopped(pid):
    """True once every thread of the process has stopped."""
    tasks = "/proc/%d/task" % pid
    for task in os.listdir(tasks):
        with open(os.path.join(tasks, task, "stat")) as f:
            if f.read().rpartition(")")[2].split()[0] not in "Tt":
                return False
    return True


def shoot_last_moment(lab, saver, layout):
    """Screenshot path of the first term one tick before its cycle ends, or
    None when the saver got past that tick before it could be held."""
    left = layout.right_x - layout.half_width
    # The screen starts black, so the right image's rows show how far the
    # first term has come.
    strip = "1x%d+%d+%d" % (APPROACH_ROWS, left, layout.right_row_y(APPROACH_ROWS))
    deadline = time.monotonic() + CYCLE_LIMIT_S
    while not image_row_drawn(grab(lab, strip)[1], 1, 0, 0):
        if not saver.proc.running():
            raise SystemExit("the saver ended before its first cycle was complete")
        if time.monotonic() > deadline:
            raise SystemExit("the first cycle did not finish within %d s" % CYCLE_LIMIT_S)
        time.sleep(0.02)

    # The tick before the last draws the right image's last row but one. The
    # saver is stopped the moment that row is drawn, some 10 ms before the
    # last tick is due.
    pid = saver_process(lab)
    window = int(lab.x_window(winelab.SAVER_TITLE))
    watch = DamageWatch(":%d" % lab.display, window)
    target = layout.right_row_y(2)
    deadline = time.monotonic() + WATCH_LIMIT_S
    try:
        while True:
            x, y, width, height = watch.next_area(deadline)
            # The first report is the whole window, as it stood.
            within = layout.right_row_y(APPROACH_ROWS) < y <= target < y + height
            if within and x < left + 2 * layout.half_width and left < x + width:
                os.kill(pid, signal.SIGSTOP)
                break
    finally:
        watch.close()
    try:
        winelab.wait_until(lambda: stopped(pid), 10, "the saver to stop", interval=0.001)
        width, rgb = grab(lab)
        band_lit = any(rgb[:width * (CAPTION_ROWS - 1) * 3])
        if image_row_drawn(rgb, width, left, layout.right_row_y(1)) or not band_lit:
            return None  # the last tick has run: the band is blank or names the next term
        if not image_row_drawn(rgb, width, left, target):
            raise SystemExit("the saver was held before the row it was held for reached the screen")
        lab.screenshot()
        return lab.path("shot.png")
    finally:
        os.kill(pid, signal.SIGCONT)


def display_number(text):
    """The number of a display written ":N" or "N"."""
    digits = text[1:] if text.startswith(":") else text
    if not digits.isdigit() or not digits.isascii() or int(digits) > 65535:
        raise argparse.ArgumentTypeError("%r is no local display, such as :95" % text)
    return int(digits)


def main():
    parser = argparse.ArgumentParser(description="Screenshot of the saver under Wine on a private display.")
    parser.add_argument("--display", type=display_number, help="the private display, :N; it must be free")
    parser.add_argument("build")
    parser.add_argument("out")
    args = parser.parse_args()
    build, out = args.build, args.out
    displays = winelab.DISPLAYS
    if args.display is not None:
        if labkit.display_taken(args.display):
            raise SystemExit("show_saver.py: the display :%d is taken; choose a free one" % args.display)
        displays = range(args.display, args.display + 1)
    winelab.Paths.saver = os.path.join(build, "Ondelis.scr")
    winelab.Paths.probe = os.path.join(build, "tests", "wine", "probe.exe")
    lab = winelab.Lab("run", screen=(WIDTH, HEIGHT), displays=displays)
    lab.start()
    try:
        layout = Layout(WIDTH, HEIGHT)
        for attempt in range(ATTEMPTS):
            saver = lab.start_saver("/s")
            lab.find_saver()
            if attempt == 0:
                print("Waiting for the saver to finish its first term...", file=sys.stderr)
            shot = shoot_last_moment(lab, saver, layout)
            lab.xdotool("key", "a")
            saver.exit_code(60)
            if shot:
                shutil.copyfile(shot, out)
                return
            print("The saver got past that tick before it was held; once more...", file=sys.stderr)
        raise SystemExit("no screenshot in %d tries" % ATTEMPTS)
    finally:
        lab.stop()


if __name__ == "__main__":
    main()
