#!/usr/bin/env python3
"""Runs the real Ondelis.scr full screen under Wine on a private 1024x768
Xvfb display for one whole term and saves a screenshot of it, taken where the
term's pictures and caption belong together: after the tick before the
cycle's last one, as the poster shows it.

    show_saver.py BUILD_WIN32_DIR OUT.png
"""

import os
import shutil
import signal
import subprocess
import sys
import time

repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(repo, "tests", "wine"))

import winelab  # noqa: E402

WIDTH, HEIGHT = 1024, 768
CAPTION_ROWS = 20
CYCLE_LIMIT_S = 600
# Rows of the right image still to come when the saver is first held.
APPROACH_ROWS = 40
# How long the held saver may run between two looks: well under the 10 ms
# tick period, so that one look at most sees one tick more.
STEP_S = 0.0005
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


class HeldProcess:
    """The saver's own Unix process, stopped and let run a little at a time."""

    def __init__(self, lab):
        self.pid = self.find(lab)
        self.held = False

    @staticmethod
    def find(lab):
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

    def stopped(self):
        tasks = "/proc/%d/task" % self.pid
        for task in os.listdir(tasks):
            with open(os.path.join(tasks, task, "stat")) as f:
                if f.read().rpartition(")")[2].split()[0] not in "Tt":
                    return False
        return True

    def hold(self):
        os.kill(self.pid, signal.SIGSTOP)
        self.held = True
        winelab.wait_until(self.stopped, 10, "the saver to stop", interval=0.001)

    def step(self):
        os.kill(self.pid, signal.SIGCONT)
        time.sleep(STEP_S)
        self.hold()

    def release(self):
        if self.held:
            os.kill(self.pid, signal.SIGCONT)
            self.held = False


def shoot_last_moment(lab, saver, layout):
    """Screenshot path of the first term one tick before its cycle ends, or
    None when the saver got past that tick between two looks."""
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

    process = HeldProcess(lab)
    try:
        process.hold()
        while True:
            width, rgb = grab(lab)
            if image_row_drawn(rgb, width, left, layout.right_row_y(1)):
                return None  # the last tick has run: the band names the next term
            if image_row_drawn(rgb, width, left, layout.right_row_y(2)):
                if not any(rgb[:width * (CAPTION_ROWS - 1) * 3]):
                    return None
                lab.screenshot()
                return lab.path("shot.png")
            process.step()
    finally:
        process.release()


def main():
    build, out = sys.argv[1], sys.argv[2]
    winelab.Paths.saver = os.path.join(build, "Ondelis.scr")
    winelab.Paths.probe = os.path.join(build, "tests", "wine", "probe.exe")
    lab = winelab.Lab("run", screen=(WIDTH, HEIGHT))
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
            print("The term ended between two looks; once more...", file=sys.stderr)
        raise SystemExit("no screenshot in %d tries" % ATTEMPTS)
    finally:
        lab.stop()


if __name__ == "__main__":
    main()
