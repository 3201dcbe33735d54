"""The full-screen saver on several monitors and at 192 DPI, on an Xorg dummy
server of two heads under Xinerama: a 320x240 monitor left of a 480x270
primary (wider than 3:2, and of another height).

Each monitor must show a complete set of pictures of its own size: every
screenshot's part on a monitor is placed (which term, how many ticks) and
compared pixel for pixel with ondelis-render at that monitor's size and DPI,
as test_pixels does for one screen. Only the first term of each monitor is
watched, drawn over black, which keeps the placing simple.
"""

import os
import time
import unittest

import labkit
import test_pixels as pixels
import winelab
from labkit import Image, wait_until
from test_pixels import Layout, Placer, Renders, differences

lab = None


LEFT = (320, 240)
PRIMARY = (480, 270)


def setUpModule():
    global lab
    lab = winelab.start_lab("monitors", needs_render=True, xorg=labkit.two_heads_config(PRIMARY, LEFT, "LeftOf"))
    pixels.lab = lab  # the renders are made and kept in this lab's directory


def crop(shot, left, top, width, height):
    rows = [shot.rgb[((top + y) * shot.width + left) * 3:((top + y) * shot.width + left + width) * 3]
            for y in range(height)]
    return Image(width, height, b"".join(rows))


class Monitor:
    """One monitor's part of the X screen and what it must show."""

    cache = {}

    def __init__(self, left, top, width, height, dpi=96, hidden=None):
        self.box = (left, top, width, height)
        # (left, top, right, bottom) of a part that no monitor shows: the X
        # server reads back no pixels of its own there.
        self.hidden = set()
        if hidden:
            self.hidden = {(x, y) for x in range(hidden[0], hidden[2]) for y in range(hidden[1], hidden[3])}
        key = (width, height, dpi)
        if key not in Monitor.cache:
            layout = Layout(width, height, dpi=dpi)
            renders = Renders(layout)
            Monitor.cache[key] = (layout, renders, Placer(layout, renders))
        self.layout, self.renders, self.placer = Monitor.cache[key]

    def check(self, test, shot):
        """(term, ticks) that the monitor's part of the shot shows, after
        checking it against the render; None while too little is drawn."""
        part = crop(shot, *self.box)
        placed = self.placer.place(part, first_cycle=True)
        if placed is None:
            return None
        term, done, _ = placed
        if max(done) >= self.layout.ticks_per_term - 2:
            return None  # the next term may have begun over this one
        candidates = sorted({d + k for d in done for k in range(-2, 3) if d + k >= 0})
        ignored = self.layout.diagonals() | self.hidden
        strays, ticks = min(((differences(part, self.renders.render(term, n), self.layout, ignored), n)
                             for n in candidates), key=lambda pair: len(pair[0]))
        test.assertFalse(strays, "the monitor at %r (term %d after %d ticks) differs from the render in %d "
                         "pixels (x, y, seen, rendered): %s" % (self.box, term, ticks, len(strays), strays[:10]))
        return term, ticks


class MonitorCase(unittest.TestCase):
    def setUp(self):
        lab.start_afresh()

    def tearDown(self):
        lab.kill_wine()

    def start_saver(self):
        self.run = lab.start_saver("/s")
        return int(lab.find_saver()["hwnd"])

    def window(self, hwnd):
        facts = lab.probe("info", hwnd)
        return tuple(int(v) for v in facts["window"].split(",")) if "window" in facts else None

    def wait_window(self, hwnd, rect):
        return wait_until(lambda: self.window(hwnd) == rect, 60,
                          "the saver window to cover %r (it covers %r)" % (rect, self.window(hwnd)), interval=0.2)

    def watch(self, monitors, shots=4, timeout=60):
        """Screenshots until each monitor has been placed `shots` times; the
        (term, ticks) of each shot and monitor."""
        seen = []
        deadline = time.monotonic() + timeout
        while len(seen) < shots:
            self.assertLess(time.monotonic(), deadline, "the monitors were not all placed: %r" % seen)
            shot = lab.screenshot()
            found = [monitor.check(self, shot) for monitor in monitors]
            if all(found):
                seen.append(found)
        return seen


class SeveralMonitors(MonitorCase):
    def test_each_monitor_shows_pictures_of_its_own_in_step(self):
        # Ready before the saver starts: a first term takes only seconds.
        screens = [Monitor(0, 0, *LEFT), Monitor(320, 0, *PRIMARY)]
        hwnd = self.start_saver()
        # The window covers the virtual screen, which starts left of the
        # primary's origin.
        self.wait_window(hwnd, (-320, 0, 480, 270))
        seen = self.watch(screens, shots=6)
        # One tick draws one line on each: both have drawn as many. Wine hands
        # the drawing to the X server when the saver's thread is idle, so on a
        # busy machine a screenshot has caught one monitor a few ticks ahead
        # of the other (4 and 5 seen); a monitor that fell behind for good
        # would be ever further behind.
        gaps = [abs(left_ticks - right_ticks) for (_, left_ticks), (_, right_ticks) in seen]
        for (left, _), (right, _) in seen:
            self.assertNotEqual(left, right, "both monitors began with the same term")
        self.assertLessEqual(max(gaps), 12, seen)
        self.assertGreaterEqual(sum(gap <= 3 for gap in gaps), len(gaps) // 2, seen)
        print("\n  (term, ticks) left, primary: %r" % seen)

    def test_span_monitors_keeps_one_layout_over_the_virtual_screen(self):
        with open(lab.control_ini, "wb") as f:
            f.write(b"[ScreenSaver.Ondelis]\r\nSpan Monitors=1\r\n")
        # The strip under the left monitor shows nothing; the rest of the
        # one layout is compared.
        screens = [Monitor(0, 0, 800, 270, hidden=(0, 240, 320, 270))]
        hwnd = self.start_saver()
        self.wait_window(hwnd, (-320, 0, 480, 270))
        self.watch(screens, shots=2)


class HighDpi(MonitorCase):
    def tearDown(self):
        super().tearDown()
        # Written through a Wine session that the next setUp ends; the one after starts at 96 DPI.
        lab.set_registry(r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", 96)

    def test_192_dpi_captions_fit_their_band(self):
        lab.set_registry(r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", 192)
        lab.kill_wine()
        screens = [Monitor(0, 0, *LEFT, dpi=192), Monitor(320, 0, *PRIMARY, dpi=192)]
        hwnd = self.start_saver()
        self.wait_window(hwnd, (-320, 0, 480, 270))
        self.watch(screens, shots=2)
        # The band is 40 rows and its text rectangle 38: the letters are
        # twice as tall as at 96 DPI and whole (test_dpi checks their width).
        shot = wait_until(lambda: (lambda s: s if any(s.pixel(x, 19) != (0, 0, 0) for x in range(320, 800))
                                   else None)(lab.screenshot()), 30, "the captions")
        ink = [y for y in range(40) if any(shot.pixel(x, y) != (0, 0, 0) for x in range(320, 800))]
        self.assertGreater(max(ink), 20, "the text is as small as at 96 DPI")
        self.assertLess(max(ink), 38, "the text reaches out of its rectangle")


if __name__ == "__main__":
    unittest.main()
