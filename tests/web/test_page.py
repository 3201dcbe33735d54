"""The web page in headless Chromium against the headless renderer: the same
pixels for the same size, term, settings and ticks, captions included; the
controls and keys change what is drawn; the page runs from file://."""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from devtools import Browser  # noqa: E402
from labkit import read_png  # noqa: E402

paths = argparse.Namespace()
browser = None
workdir = None


def setUpModule():
    global browser, workdir
    if not os.path.isfile(paths.render):
        raise unittest.SkipTest("the native renderer %s has not been built; build the native configuration first"
                                % paths.render)
    workdir = tempfile.TemporaryDirectory(prefix="ondelis-web-")
    unittest.addModuleCleanup(workdir.cleanup)
    browser = Browser(paths.chromium)
    unittest.addModuleCleanup(browser.close)


def page_url(**params):
    query = urllib.parse.urlencode(params)
    return "file://" + urllib.parse.quote(os.path.abspath(paths.page)) + ("?" + query if query else "")


def ticks_per_term(width, height):
    unit_x, unit_y = width // 6, (height - 20) // 4
    return 8 * (unit_y - 1) + 2 * (2 * unit_x - 1)


def render(size, term, ticks, settings=None):
    """ondelis-render's RGB pixels."""
    out = os.path.join(workdir.name, "render.png")
    argv = [paths.render, "--size", "%dx%d" % size, "--term", str(term), "--ticks", str(ticks), "--out", out]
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


class PixelsMatch(unittest.TestCase):
    def assertSamePixels(self, size, expected, what):
        width, height, seen = browser.canvas_rgb()
        self.assertEqual((width, height), size, what)
        if seen != expected:
            wrong = [(i // 3 % width, i // 3 // width) for i in range(0, len(seen), 3)
                     if seen[i:i + 3] != expected[i:i + 3]]
            self.fail("%s: %d pixels differ from the render, first at (x, y) %s" % (what, len(wrong), wrong[:8]))


class CanvasEqualsTheRender(PixelsMatch):
    # One less than a whole cycle leaves the captions standing; more than one
    # shows the next term drawn over the last. 240x220 is where a WebAssembly
    # library's own elementary functions once moved pixels.
    CASES = [
        ((240, 220), 4, ticks_per_term(240, 220) - 1, {}),
        ((320, 240), 21, ticks_per_term(320, 240) + 150, {}),
        ((640, 480), 7, ticks_per_term(640, 480) - 1, {}),
        ((400, 300), 12, 900, {"scale": "linear", "enlarge": "25", "defocus": "3.5",
                                 "aberration": "1.5 rad"}),
        ((320, 240), 2, 400, {"captions": "0", "aberration": "0.7"}),
    ]
    TO_INI = {"scale": ("Linear", {"linear": "1", "log": "0"}), "enlarge": ("Enlarge Factor", None),
              "captions": ("Display Illustration", None), "defocus": ("Defocus", None),
              "aberration": ("Aberration", None)}

    def test_canvas_equals_the_render(self):
        for size, term, ticks, params in self.CASES:
            with self.subTest(size=size, term=term, ticks=ticks, params=params):
                settings = {}
                for key, value in params.items():
                    name, mapping = self.TO_INI[key]
                    settings[name] = mapping[value] if mapping else value
                open_and_finish(size="%dx%d" % size, term=term, ticks=ticks, controls=0, **params)
                self.assertSamePixels(size, render(size, term, ticks, settings), "the page")

    def test_all_terms_at_the_small_size(self):
        size = (240, 220)
        ticks = ticks_per_term(*size) - 1
        for term in range(22):
            with self.subTest(term=term):
                open_and_finish(size="240x220", term=term, ticks=ticks, controls=0)
                self.assertSamePixels(size, render(size, term, ticks), "term %d" % term)


class Controls(PixelsMatch):
    SIZE = (320, 240)
    STEPS = 300

    def last_section_column(self):
        """[x, y, width, height] of the section column the last step drew."""
        width, height = self.SIZE
        unit_x, unit_y = width // 6, (height - 20) // 4
        map_ticks = 2 * (unit_y - 1)
        column = -(2 * unit_x - 1) + self.STEPS - map_ticks - 1
        return [4 * unit_x + column, unit_y + 20 - (unit_y - 1), 1, 2 * (unit_y - 1)]

    def start_paused(self, **params):
        browser.open(page_url(size="%dx%d" % self.SIZE, **params))
        browser.wait_for(lambda: browser.evaluate("window.ondelis !== undefined && ondelis.ticks > 0"),
                         "the animation to run")
        browser.evaluate("document.getElementById('pause').click()")

    def step(self):
        browser.evaluate("for (let i = 0; i < %d; ++i) document.getElementById('step').click()" % self.STEPS)

    def test_a_control_or_key_gives_that_terms_pictures(self):
        cases = [
            ("the term list", 9, "const s = document.getElementById('term'); s.value = '9';"
                                 "s.dispatchEvent(new Event('change'))"),
            ("the right arrow", 4, "document.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowRight'}))"),
            ("the left arrow", 2, "document.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowLeft'}))"),
        ]
        for what, term, script in cases:
            with self.subTest(what):
                self.start_paused(term=3)
                browser.evaluate(script)
                self.step()
                self.assertEqual(browser.evaluate("ondelis.ticks"), self.STEPS)
                # The last step drew one column of the section, and only that
                # reached the canvas.
                self.assertEqual(browser.evaluate("ondelis.painted"), self.last_section_column())
                self.assertSamePixels(self.SIZE, render(self.SIZE, term, self.STEPS), what)

    def test_settings_controls_change_the_picture(self):
        self.start_paused(term=5)
        browser.evaluate("""(() => {
            const set = (id, value) => { const e = document.getElementById(id); e.value = value; };
            document.getElementById('linear').checked = true;
            set('enlarge', '25'); set('defocus', '2.5'); set('aberration', '3');
            document.getElementById('aberration').dispatchEvent(new Event('change'));
        })()""")
        # Out of the dialog's range, the aberration takes its default.
        self.assertEqual(browser.evaluate("document.getElementById('aberration').value"), "2.0")
        # So does an enlarge factor beyond 32 bits, and the hints give the
        # ranges the core checks.
        browser.evaluate("""(() => {
            const e = document.getElementById('enlarge'); e.value = '4294967297';
            e.dispatchEvent(new Event('change'));
        })()""")
        self.assertEqual(browser.evaluate("document.getElementById('enlarge').value"), "10")
        hints = browser.evaluate("['aberration', 'defocus', 'enlarge'].map("
                                 "(id) => document.getElementById(id).parentNode.title).join('|')")
        self.assertEqual(hints, "more than 0, at most 2.0|more than 0, at most 20.0|1 or more, in tenths")
        browser.evaluate("""(() => {
            const e = document.getElementById('enlarge'); e.value = '25';
            e.dispatchEvent(new Event('change'));
        })()""")
        self.step()
        expected = render(self.SIZE, 5, self.STEPS, {"Linear": "1", "Enlarge Factor": "25", "Defocus": "2.5"})
        self.assertSamePixels(self.SIZE, expected, "linear, gain 2.5, defocus 2.5")

    def test_space_pauses(self):
        self.start_paused(term=0)
        before = browser.evaluate("ondelis.ticks")
        browser.evaluate("document.dispatchEvent(new KeyboardEvent('keydown', {key: ' '}))")
        browser.wait_for(lambda: browser.evaluate("ondelis.ticks") > before + 20, "ticks after resuming")
        browser.evaluate("document.dispatchEvent(new KeyboardEvent('keydown', {key: ' '}))")
        paused_at = browser.evaluate("ondelis.ticks")
        browser.evaluate("new Promise(r => setTimeout(r, 300))")
        self.assertEqual(browser.evaluate("ondelis.ticks"), paused_at)


class FromFile(unittest.TestCase):
    def test_the_page_runs_from_file_with_and_without_controls(self):
        browser.open(page_url())
        browser.wait_for(lambda: browser.evaluate("window.ondelis !== undefined && ondelis.ticks > 30"),
                         "ticks from file://")
        self.assertEqual(browser.evaluate("[innerWidth, innerHeight]"),
                         browser.evaluate("(c => [c.width, c.height])(document.getElementById('canvas'))"),
                         "the canvas takes the window's size")
        self.assertEqual(browser.evaluate("document.getElementById('term').options.length"), 22)
        self.assertEqual(browser.evaluate("document.getElementById('term').options[0].textContent"), "Z1  Bias")
        self.assertTrue(browser.evaluate("getComputedStyle(document.getElementById('controls')).display != 'none'"))

        browser.open(page_url(controls=0, size="200x150"))
        browser.wait_for(lambda: browser.evaluate("window.ondelis !== undefined && ondelis.ticks > 0"),
                         "ticks without controls")
        self.assertEqual(browser.evaluate("getComputedStyle(document.getElementById('controls')).display"), "none")
        box = browser.evaluate("(r => [r.left, r.top, r.width, r.height])"
                               "(document.getElementById('canvas').getBoundingClientRect())")
        self.assertEqual(box, [0, 0, 200, 150])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--chromium", default="chromium")
    args, rest = parser.parse_known_args()
    paths.page, paths.render, paths.chromium = args.page, args.render, args.chromium
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
