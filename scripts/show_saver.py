#!/usr/bin/env python3
"""Runs the real Ondelis.scr full screen under Wine on a private 1024x768
Xvfb display for one whole term and saves a screenshot of the finished cycle.

    show_saver.py BUILD_WIN32_DIR OUT.png
"""

import os
import shutil
import subprocess
import sys
import time

repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(repo, "tests", "wine"))

import winelab  # noqa: E402

WIDTH, HEIGHT = 1024, 768
CYCLE_LIMIT_S = 600


def right_image_centre(width, height):
    unit_x = width // 6
    unit_y = (height - 20) // 4
    return 5 * unit_x, 3 * unit_y + 20


def cross_is_drawn(lab, fx, fy):
    """True once the white centre cross of the right image is on screen; reads
    only the cross's 10x10 box, so that polling stays quick."""
    ppm = subprocess.run(["import", "-silent", "-window", "root", "-crop", "10x10+%d+%d" % (fx - 5, fy - 5),
                          "+repage", "-depth", "8", "ppm:-"], env=lab.env, stdout=subprocess.PIPE, check=True,
                         timeout=60).stdout
    # A binary PPM: "P6", width, height, maxval, one blank, then RGB bytes.
    rgb = ppm[-300:]
    white = [rgb[3 * (y * 10 + x):3 * (y * 10 + x) + 3] == b"\xff\xff\xff" for y in range(10) for x in range(10)]
    return all(white[5 * 10 + x] for x in range(10)) and all(white[y * 10 + 5] for y in range(10))


def main():
    build, out = sys.argv[1], sys.argv[2]
    winelab.Paths.saver = os.path.join(build, "Ondelis.scr")
    winelab.Paths.probe = os.path.join(build, "tests", "wine", "probe.exe")
    lab = winelab.Lab("run", screen=(WIDTH, HEIGHT))
    lab.start()
    try:
        saver = lab.start_saver("/s")
        lab.find_saver()
        # The screen starts black, so the right image's white cross appears
        # only when the first term's cycle is complete. The next term's first
        # rows lie above its disc, which leaves a few ticks for the shot.
        fx, fy = right_image_centre(WIDTH, HEIGHT)
        deadline = time.monotonic() + CYCLE_LIMIT_S
        print("Waiting for the saver to finish its first term...", file=sys.stderr)
        while True:
            if cross_is_drawn(lab, fx, fy):
                lab.screenshot()
                break
            if not saver.proc.running():
                raise SystemExit("the saver ended before its first cycle was complete")
            if time.monotonic() > deadline:
                raise SystemExit("the first cycle did not finish within %d s" % CYCLE_LIMIT_S)
            time.sleep(0.02)
        shutil.copyfile(lab.path("shot.png"), out)
        lab.xdotool("key", "a")
        saver.exit_code(60)
    finally:
        lab.stop()


if __name__ == "__main__":
    main()
