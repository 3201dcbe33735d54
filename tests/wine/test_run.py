#!/usr/bin/env python3
"""scripts/show_saver.py, the screenshot run of scripts/run: on the private
display it is told (ONDELIS_DISPLAY) or refusing a taken one.

    test_run.py --build BUILD_WIN32_DIR [TEST...]

Its displays are :400 to :499, which no other tests take.
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))

import labkit  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHOW_SAVER = os.path.join(REPO, "scripts", "show_saver.py")
DISPLAYS = range(400, 500)
build = None


def free_display(after):
    return next(n for n in DISPLAYS if n > after and not labkit.display_taken(n))


def server_command(number):
    """The command line of the process that holds the display's lock, or ""."""
    owner = labkit.lock_owner(number)
    try:
        with open("/proc/%d/cmdline" % owner, "rb") as f:
            return f.read().replace(b"\0", b" ").decode()
    except (OSError, TypeError):
        return ""


class ChosenDisplay(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ondelis-run-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", self.tmp]))
        self.out = os.path.join(self.tmp, "saver.png")

    def show(self, display):
        proc = subprocess.Popen([sys.executable, SHOW_SAVER, "--display", display, build, self.out],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                preexec_fn=labkit.die_with_parent)
        self.addCleanup(self.end, proc)
        return proc

    @staticmethod
    def end(proc):
        """After a failure: SIGINT lets the run end its server and Wine."""
        if proc.poll() is None:
            proc.send_signal(signal.SIGINT)
            try:
                proc.wait(60)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()

    def test_a_taken_or_malformed_display_is_refused_before_anything_starts(self):
        server = labkit.XvfbServer(self.tmp, DISPLAYS, (320, 240))
        taken = server.start()
        self.addCleanup(server.stop)
        for display, status, reason in ((":%d" % taken, 1, "the display :%d is taken" % taken),
                                        (":x", 2, "is no local display")):
            with self.subTest(display=display):
                proc = self.show(display)
                _, err = proc.communicate(timeout=60)
                self.assertEqual(proc.returncode, status, err)
                self.assertIn(reason, err)
                self.assertFalse(os.path.exists(self.out))
        self.assertTrue(server_command(taken).startswith("Xvfb :%d " % taken))

    def test_the_screenshot_is_taken_on_the_chosen_display(self):
        chosen = free_display(DISPLAYS[0] - 1)
        proc = self.show(":%d" % chosen)
        labkit.wait_until(lambda: server_command(chosen).startswith("Xvfb :%d " % chosen) or proc.poll() is not None,
                          120, "a server on :%d" % chosen)
        self.assertIsNone(proc.poll(), "show_saver.py ended before its server was seen")
        _, err = proc.communicate(timeout=900)
        self.assertEqual(proc.returncode, 0, err)
        picture = labkit.read_png(self.out)
        self.assertEqual((picture.width, picture.height), (1024, 768))
        self.assertFalse(labkit.display_taken(chosen), "the private display is left behind")


def main():
    global build
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the win32 build tree, with Ondelis.scr")
    parser.add_argument("tests", nargs="*")
    args = parser.parse_args()
    build = args.build
    if not os.path.isfile(os.path.join(build, "Ondelis.scr")):
        print("SKIPPED: the saver has not been built in %s" % build)
        return 77
    return labkit.run_tests(sys.modules[__name__], args.tests)


if __name__ == "__main__":
    sys.exit(main())
