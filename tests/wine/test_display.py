"""The full-screen saver follows display changes: on an Xorg dummy server
with one head that RandR resizes and joins a second output to, the window
takes the new virtual screen and every monitor starts afresh, each compared
with ondelis-render at its new size as test_monitors does.

Wine takes a second output's arrival only before its first window of the
session, so the run starts on two monitors; one is unplugged during it and
then the screen changes its size.
"""

import os
import subprocess
import unittest

import labkit
import test_monitors as monitors
import test_pixels as pixels
import winelab
from test_monitors import Monitor, MonitorCase
from winelab import Lab, wait_until

lab = None


def setUpModule():
    global lab
    reason = labkit.xorg_available()
    if reason:
        raise unittest.SkipTest(reason)
    if not os.path.isfile(winelab.Paths.render or ""):
        raise unittest.SkipTest("the native renderer %s has not been built" % winelab.Paths.render)
    lab = Lab("display", xorg=labkit.randr_config([(480, 270), (400, 300), (320, 240)], (1280, 400)))
    unittest.addModuleCleanup(lab.stop)
    lab.start()
    monitors.lab = pixels.lab = lab
    xrandr("--addmode", "DUMMY1", "320x240")
    xrandr("--output", "DUMMY0", "--mode", "400x300", "--primary", "--output", "DUMMY1", "--mode", "320x240",
           "--left-of", "DUMMY0")


def xrandr(*args):
    subprocess.run(["xrandr"] + list(args), env=lab.env, check=True, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class DisplayChanges(MonitorCase):
    def setUp(self):
        if os.path.exists(lab.control_ini):
            os.remove(lab.control_ini)

    def tearDown(self):
        pass  # the whole run keeps one Wine session: see above

    def screen(self, rect):
        wanted = "%d,%d,%d,%d" % rect
        wait_until(lambda: lab.probe("screen").get("clip") == wanted, 60, "Wine's screen to be %s" % wanted,
                   interval=0.2)

    def close(self, hwnd):
        lab.post(hwnd, 0x0010)  # WM_CLOSE
        self.assertEqual(self.run.exit_code(60), 0)

    def test_an_unplugged_monitor_and_a_new_size_start_every_monitor_afresh(self):
        two = [Monitor(0, 0, 320, 240), Monitor(320, 0, 400, 300)]
        one = [Monitor(0, 0, 400, 300)]
        wide = [Monitor(0, 0, 480, 270)]
        self.screen((-320, 0, 400, 300))
        hwnd = self.start_saver()
        self.wait_window(hwnd, (-320, 0, 400, 300))
        self.watch(two, shots=2)

        # Unplugged: the window leaves the monitor that went, and the pointer
        # it takes along does not end the saver.
        xrandr("--output", "DUMMY1", "--off")
        self.wait_window(hwnd, (0, 0, 400, 300))
        self.watch(one, shots=2)

        xrandr("-s", "480x270")
        self.wait_window(hwnd, (0, 0, 480, 270))
        self.watch(wide, shots=2)
        self.assertTrue(lab.alive(hwnd), "the saver closed on a display change")
        self.close(hwnd)


if __name__ == "__main__":
    unittest.main()
