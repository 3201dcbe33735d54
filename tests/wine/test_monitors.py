"""The full-screen saver on several monitors, through display changes and at
192 DPI, on an Xorg dummy server whose one head RandR makes into one or two
monitors.

Each monitor must show a complete set of pictures of its own size: every
screenshot's part on a monitor is placed (which term, how many ticks) and
compared pixel for pixel with ondelis-render at that monitor's size and DPI,
as test_pixels does for one screen. Only the first term of each monitor is
watched, drawn over black, which keeps the placing simple.
"""

import os
import subprocess
import time
import unittest

import labkit
import test_pixels as pixels
import winelab
from labkit import Image, wait_until
from test_pixels import Layout, Placer, Renders, differences
from winelab import Lab

lab = None


def setUpModule():
    global lab
    reason = labkit.xorg_available()
    if reason:
        raise unittest.SkipTest(reason)
    if not os.path.isfile(winelab.Paths.render or ""):
        raise unittest.SkipTest("the native renderer %s has not been built" % winelab.Paths.render)
    sizes = [(480, 270), (400, 300), (320, 240)]
    lab = Lab("monitors", xorg=labkit.randr_config(sizes, (1280, 400)))
    unittest.addModuleCleanup(lab.stop)
    lab.start()
    pixels.lab = lab  # the renders are made and kept in this lab's directory
    for size in sizes[1:]:
        xrandr("--addmode", "DUMMY1", "%dx%d" % size)


def xrandr(*args):
    subprocess.run(["xrandr"] + list(args), env=lab.env, check=True, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def crop(shot, left, top, width, height):
    rows = [shot.rgb[((top + y) * shot.width + left) * 3:((top + y) * shot.width + left + width) * 3]
            for y in range(height)]
    return Image(width, height, b"".join(rows))


class Monitor:
    """One monitor's part of the X screen and what it must show."""

    cache = {}

    def __init__(self, left, top, width, height, dpi=96):
        self.box = (left, top, width, height)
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
        ignored = self.layout.diagonals()
        strays, ticks = min(((differences(part, self.renders.render(term, n), self.layout, ignored), n)
                             for n in candidates), key=lambda pair: len(pair[0]))
        test.assertFalse(strays, "the monitor at %r (term %d after %d ticks) differs from the render in %d "
                         "pixels (x, y, seen, rendered): %s" % (self.box, term, ticks, len(strays), strays[:10]))
        return term, ticks


class MonitorCase(unittest.TestCase):
    def setUp(self):
        lab.kill_wine()
        if os.path.exists(lab.control_ini):
            os.remove(lab.control_ini)

    def tearDown(self):
        lab.kill_wine()
        xrandr("--output", "DUMMY1", "--off", "--output", "DUMMY0", "--mode", "480x270", "--pos", "0x0",
               "--primary")

    def screen(self, left, top, right, bottom):
        """Waits until Wine's screen is (left, top, right, bottom)."""
        wanted = "%d,%d,%d,%d" % (left, top, right, bottom)
        wait_until(lambda: lab.probe("screen").get("clip") == wanted, 60, "Wine's screen to be %s" % wanted,
                   interval=0.2)

    def start_saver(self):
        self.run = lab.start_saver("/s")
        return int(lab.find_saver()["hwnd"])

    def window(self, hwnd):
        facts = lab.probe("info", hwnd)
        return tuple(int(v) for v in facts["window"].split(",")), facts["client"]

    def wait_window(self, hwnd, rect):
        return wait_until(lambda: self.window(hwnd)[0] == rect, 60,
                          "the saver window to cover %r (it covers %r)" % (rect, self.window(hwnd)[0]),
                          interval=0.2)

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
    def test_two_monitors_side_by_side_each_show_their_own_pictures(self):
        xrandr("--output", "DUMMY0", "--mode", "400x300", "--primary", "--output", "DUMMY1", "--mode",
               "400x300", "--right-of", "DUMMY0")
        self.screen(0, 0, 800, 300)
        hwnd = self.start_saver()
        self.wait_window(hwnd, (0, 0, 800, 300))
        seen = self.watch([Monitor(0, 0, 400, 300), Monitor(400, 0, 400, 300)])
        for (left, left_ticks), (right, right_ticks) in seen:
            self.assertNotEqual(left, right, "both monitors began with the same term")
            # One tick draws one line on each: equal monitors keep step.
            self.assertLessEqual(abs(left_ticks - right_ticks), 2, seen)

    def test_monitor_left_of_the_primary_with_another_height(self):
        xrandr("--output", "DUMMY0", "--mode", "480x270", "--primary", "--output", "DUMMY1", "--mode",
               "320x240", "--left-of", "DUMMY0")
        self.screen(-320, 0, 480, 270)
        hwnd = self.start_saver()
        # The virtual screen starts left of the primary's origin.
        self.wait_window(hwnd, (-320, 0, 480, 270))
        # The 480x270 primary is wider than 3:2: its disc is whole, with its legend.
        self.watch([Monitor(0, 0, 320, 240), Monitor(320, 0, 480, 270)])

    def test_span_monitors_keeps_one_layout_over_the_virtual_screen(self):
        xrandr("--output", "DUMMY0", "--mode", "400x300", "--primary", "--output", "DUMMY1", "--mode",
               "400x300", "--right-of", "DUMMY0")
        with open(lab.control_ini, "wb") as f:
            f.write(b"[ScreenSaver.Ondelis]\r\nSpan Monitors=1\r\n")
        self.screen(0, 0, 800, 300)
        hwnd = self.start_saver()
        self.wait_window(hwnd, (0, 0, 800, 300))
        self.watch([Monitor(0, 0, 800, 300)], shots=2)


class DisplayChanges(MonitorCase):
    def test_new_size_and_monitors_added_and_removed_start_afresh(self):
        self.screen(0, 0, 480, 270)
        hwnd = self.start_saver()
        self.wait_window(hwnd, (0, 0, 480, 270))
        self.watch([Monitor(0, 0, 480, 270)], shots=2)

        xrandr("-s", "400x300")
        self.wait_window(hwnd, (0, 0, 400, 300))
        self.watch([Monitor(0, 0, 400, 300)], shots=2)

        xrandr("--output", "DUMMY1", "--mode", "320x240", "--left-of", "DUMMY0", "--output", "DUMMY0",
               "--primary")
        self.wait_window(hwnd, (-320, 0, 400, 300))
        self.watch([Monitor(0, 0, 320, 240), Monitor(320, 0, 400, 300)], shots=2)

        # Unplugged: the window leaves the monitor that went.
        xrandr("--output", "DUMMY1", "--off")
        self.wait_window(hwnd, (0, 0, 400, 300))
        self.watch([Monitor(0, 0, 400, 300)], shots=2)
        self.assertTrue(lab.alive(hwnd), "the saver closed on a display change")


class HighDpi(MonitorCase):
    def tearDown(self):
        super().tearDown()
        lab.set_registry(r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", 96)
        lab.kill_wine()

    def test_192_dpi_captions_fit_their_band(self):
        lab.set_registry(r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", 192)
        lab.kill_wine()
        self.screen(0, 0, 480, 270)
        hwnd = self.start_saver()
        self.wait_window(hwnd, (0, 0, 480, 270))
        monitor = Monitor(0, 0, 480, 270, dpi=192)
        self.watch([monitor], shots=2)
        # The band is 40 rows; the stock font's 31-row cell fits the 38-row
        # text rectangle, so the letters are whole: the formula line starts
        # exactly as the platform draws it in that rectangle.
        shot = wait_until(lambda: (lambda s: s if any(s.rgb[:40 * s.width * 3]) else None)(lab.screenshot()),
                          30, "the captions")
        expected = pixels.text_bits(pixels.FORMULA_PREFIX, 38)
        x0 = 3 * monitor.layout.unit_x

        def cyan(rgb):
            r, g, b = rgb
            return "%02X" % g if r == 0 and g == b else "??"

        seen = ["".join(cyan(shot.pixel(x, y)) for x in range(x0, x0 + len(expected[0]) // 2))
                for y in range(38)]
        self.assertEqual(seen, expected, "the formula line starts\n%s\ninstead of\n%s"
                         % (pixels.sketch(seen), pixels.sketch(expected)))
        ink = [y for y in range(40) if any(shot.pixel(x, y) != (0, 0, 0) for x in range(480))]
        self.assertGreater(max(ink), 20, "the text is as small as at 96 DPI")
        self.assertLess(max(ink), 38, "the text reaches out of its rectangle")


if __name__ == "__main__":
    unittest.main()
