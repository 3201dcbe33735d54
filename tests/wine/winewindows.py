"""A Lab's windows as Windows sees them through the probe, the X input that
reaches them, and their pictures."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))

from labkit import read_png, wait_until  # noqa: E402


WM_ACTIVATEAPP = 0x001C
WM_CONTEXTMENU = 0x007B
WM_HELP = 0x0053
WM_KEYDOWN = 0x0100
WM_SYSCOMMAND = 0x0112
WM_MOUSEMOVE = 0x0200
WM_LBUTTONDOWN = 0x0201
SC_NEXTWINDOW = 0xF040
SC_PREVWINDOW = 0xF050
SC_SCREENSAVE = 0xF140

SAVER_CLASS = "WindowsScreenSaverClass"
SAVER_TITLE = "Screen Saver"


class Windows:
    """The part of a Lab that finds, prods and photographs windows; it asks
    the Lab's `probe` and runs X tools on the Lab's display (`env`)."""

    def find_window(self, cls, title, timeout=60):
        facts = self.probe("find", cls, title, int(timeout * 1000), timeout=timeout + 30)
        if facts.get("hwnd", "0") == "0":
            raise AssertionError("no window of class %r titled %r within %gs" % (cls, title, timeout))
        return facts

    def find_saver(self, timeout=60):
        return self.find_window(SAVER_CLASS, SAVER_TITLE, timeout)

    def alive(self, hwnd):
        """True while the window exists and answers a message round trip."""
        return self.probe("ping", hwnd, 10000).get("ok") == "1"

    def settle(self, hwnd, rounds=3):
        """Returns once every message posted to hwnd before the call has been handled:
        a sent message is served before the next posted one is taken, so each round
        trip waits out at least one more posted message."""
        for _ in range(rounds):
            if not self.alive(hwnd):
                return False
        return True

    def post(self, hwnd, msg, wparam=0, lparam=0):
        return self.probe("post", hwnd, msg, wparam, lparam).get("ok") == "1"

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def cursor(self):
        """The cursor as Windows sees it: (x, y, flags, handle)."""
        facts = self.probe("cursor")
        return int(facts["x"]), int(facts["y"]), int(facts["flags"]), int(facts["handle"])

    def move_mouse(self, dx, dy, timeout=30):
        """Moves the X pointer and waits until Windows' cursor position follows it."""
        before = self.cursor()
        self.xdotool("mousemove_relative", "--", dx, dy)
        wait_until(lambda: self.cursor()[:2] == (before[0] + dx, before[1] + dy), timeout,
                   "the cursor to move by %d,%d" % (dx, dy), interval=0.1)

    # --- pixels -----------------------------------------------------------

    def x_window(self, name, timeout=60):
        def search():
            out = subprocess.run(["xdotool", "search", "--name", "^%s$" % re.escape(name)], env=self.env,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30).stdout
            ids = out.decode().split()
            return ids[0] if ids else None

        return wait_until(search, timeout, "the X window %r" % name, interval=0.2)

    def screenshot(self, window="root"):
        """An Image of the X window (or of the whole screen)."""
        target = self.path("shot.png")
        subprocess.run(["import", "-silent", "-window", window, "PNG24:" + target], env=self.env, check=True,
                       timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return read_png(target)
