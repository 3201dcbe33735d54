"""What the page's tests share: the one browser of a run, the renderer's
pixels to compare with, opening the page and waiting for it, and the
comparison of the canvas with the render."""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "common"))
import devtools  # noqa: E402
import marionette  # noqa: E402
from labkit import read_png  # noqa: E402

paths = argparse.Namespace()
firefox = False
workdir = None


class OneBrowser:
    """The browser of the whole run, started by the first module whose tests
    run and ended by the entry script, so that every themed module drives the
    same one."""

    def __init__(self):
        self.started = None
        self.failure = None

    def __getattr__(self, name):
        return getattr(self.started, name)

    def start(self):
        global workdir
        if self.failure:
            raise self.failure  # a browser that failed to start is not tried again by each module
        if self.started:
            return
        try:
            workdir = tempfile.TemporaryDirectory(prefix="ondelis-web-")
            self.started = marionette.Browser(paths.browser) if firefox else devtools.Browser(paths.browser)
        except Exception as error:
            self.failure = error
            raise

    def close(self):
        if self.started:
            self.started.close()
        if workdir:
            workdir.cleanup()


browser = OneBrowser()


def setUpModule():
    if not os.path.isfile(paths.render):
        raise unittest.SkipTest("the native renderer %s has not been built; build the native configuration first"
                                % paths.render)
    browser.start()


def page_url(**params):
    query = urllib.parse.urlencode(params)
    return "file://" + urllib.parse.quote(os.path.abspath(paths.page)) + ("?" + query if query else "")


def ticks_per_term(width, height):
    unit_x, unit_y = width // 6, (height - 20) // 4
    return 8 * (unit_y - 1) + 2 * (2 * unit_x - 1)


def render(size, term, ticks, settings=None, dpi=96):
    """ondelis-render's RGB pixels."""
    out = os.path.join(workdir.name, "render.png")
    argv = [paths.render, "--size", "%dx%d" % size, "--dpi", str(dpi), "--term", str(term), "--ticks", str(ticks),
            "--out", out]
    if settings:
        ini = os.path.join(workdir.name, "settings.ini")
        with open(ini, "w") as f:
            f.write("[ScreenSaver.Ondelis]\n" + "".join("%s=%s\n" % item for item in settings.items()))
        argv[1:1] = ["--settings", ini]
    subprocess.run(argv, check=True, timeout=300, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return read_png(out).rgb


def open_and_finish(**params):
    browser.open(page_url(**params))
    browser.wait_for(lambda: browser.evaluate("document.title") == "done", "%r to finish" % params, timeout=300)


def open_running(url=None, min_ticks=0, what="the animation to run", **params):
    """Opens the page (url, or the local page with params) and waits until it
    has run more than min_ticks ticks."""
    browser.open(url or page_url(**params))
    browser.wait_for(lambda: browser.evaluate("window.ondelis !== undefined && ondelis.ticks > %d" % min_ticks),
                     what)


def click(element_id):
    browser.evaluate("document.getElementById(%s).click()" % json.dumps(element_id))


def click_step(times):
    browser.evaluate("(() => { for (let i = 0; i < %d; ++i) document.getElementById('step').click(); return 0; })()"
                     % times)


def ticks_grow(what):
    before = browser.evaluate("ondelis.ticks")
    browser.wait_for(lambda: browser.evaluate("ondelis.ticks") > before + 20, what)


class PixelsMatch(unittest.TestCase):
    def assertSamePixels(self, size, expected, what):
        width, height, seen = browser.canvas_rgb()
        self.assertEqual((width, height), size, what)
        if seen != expected:
            wrong = [(i // 3 % width, i // 3 // width) for i in range(0, len(seen), 3)
                     if seen[i:i + 3] != expected[i:i + 3]]
            self.fail("%s: %d pixels differ from the render, first at (x, y) %s" % (what, len(wrong), wrong[:8]))
