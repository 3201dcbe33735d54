"""The full-screen saver follows display changes: on an Xorg dummy server
with one head that RandR resizes and joins a second output to, the window
takes the new virtual screen and every monitor starts afresh, each compared
with ondelis-render at its new size as test_monitors does.

The run starts on two monitors; one is unplugged during it, the screen
changes its size, and the monitor comes back.
"""

import os
import subprocess
import time
import unittest

import labkit
import test_monitors as monitors
import test_pixels as pixels
import winelab
from test_monitors import Monitor, MonitorCase
from winelab import wait_until

lab = None


def setUpModule():
    global lab
    lab = winelab.start_lab("display", needs_render=True,
                            xorg=labkit.randr_config([(480, 270), (400, 300), (320, 240)], (1280, 400)))
    monitors.lab = pixels.lab = lab
    xrandr("-s", "400x300")
    screen("0,0,400,300")
    xrandr("--addmode", "DUMMY1", "320x240")
    xrandr("--output", "DUMMY1", "--mode", "320x240", "--left-of", "DUMMY0", "--output", "DUMMY0", "--primary")


def screen(wanted):
    wait_until(lambda: lab.probe("screen").get("clip") == wanted, 60, "Wine's screen to be %s" % wanted,
               interval=0.2)


def xrandr(*args):
    """Changes the outputs, then asks for them in full: Wine reads the
    server's current state, which the dummy driver brings up to date only
    when a client has them probed."""
    for argv in (["xrandr"] + list(args), ["xrandr"]):
        subprocess.run(argv, env=lab.env, check=True, timeout=60, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)


class DisplayChanges(MonitorCase):
    def setUp(self):
        if os.path.exists(lab.control_ini):
            os.remove(lab.control_ini)

    def tearDown(self):
        pass  # Wine stays up: the session setUpModule brought to two monitors ends with the lab

    def wait_window(self, hwnd, rect, change=None):
        """Waits for the saver's window to cover rect. Each full query brings
        the server's current state up to date again, should Wine have read it
        before the change settled; and where Wine itself has missed the change
        (a new process still sees the old screen), the change is made again.
        The saver is judged only on what Wine reports."""
        wanted = "%d,%d,%d,%d" % rect
        last = [time.monotonic(), time.monotonic()]

        def covered():
            now = time.monotonic()
            if now - last[0] > 2.0:
                subprocess.run(["xrandr"], env=lab.env, timeout=60, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                last[0] = now
            if change and now - last[1] > 15.0:
                if lab.probe("screen").get("clip") != wanted:
                    xrandr(*change)
                last[1] = time.monotonic()
            return self.window(hwnd) == rect

        try:
            return wait_until(covered, 90, "the saver window to cover %r" % (rect,), interval=0.2)
        except AssertionError as e:
            raise AssertionError("%s (it covers %r; a new process sees the screen %r)"
                                 % (e, self.window(hwnd), lab.probe("screen").get("clip")))

    def change(self, hwnd, rect, *args):
        xrandr(*args)
        self.wait_window(hwnd, rect, change=args)

    def close(self, hwnd):
        lab.post(hwnd, 0x0010)  # WM_CLOSE
        self.assertEqual(self.run.exit_code(60), 0)

    def test_monitors_unplugged_and_added_and_a_new_size_start_every_monitor_afresh(self):
        two = [Monitor(0, 0, 320, 240), Monitor(320, 0, 400, 300)]
        one = [Monitor(0, 0, 400, 300)]
        wide = [Monitor(0, 0, 480, 270)]
        screen("-320,0,400,300")
        hwnd = self.start_saver()
        self.wait_window(hwnd, (-320, 0, 400, 300))
        self.watch(two, shots=2)

        # Unplugged: the window leaves the monitor that went, and the pointer
        # it takes along does not end the saver.
        self.change(hwnd, (0, 0, 400, 300), "--output", "DUMMY1", "--off")
        self.watch(one, shots=2)

        self.change(hwnd, (0, 0, 480, 270), "--output", "DUMMY0", "--mode", "480x270")
        self.watch(wide, shots=2)

        # Plugged in again, left of the primary.
        self.change(hwnd, (-320, 0, 480, 270), "--output", "DUMMY1", "--mode", "320x240", "--left-of", "DUMMY0")
        self.watch([Monitor(0, 0, 320, 240), Monitor(320, 0, 480, 270)], shots=2)
        self.assertTrue(lab.alive(hwnd), "the saver closed on a display change")
        self.close(hwnd)


if __name__ == "__main__":
    unittest.main()
