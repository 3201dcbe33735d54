"""The web page in headless Chromium or Firefox against the headless renderer:
the same pixels for the same size, term, settings and ticks, captions
included, also in real time; the controls and keys change what is drawn and
leave a focused control its own keys; nothing is scheduled while nothing
changes; the address is read leniently and sizes the page cannot hold fall
back to the window's; screen readers get names, the caption and landmarks;
the page runs from file:// and from a web server."""

import argparse
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "common"))
import devtools  # noqa: E402
import marionette  # noqa: E402
from labkit import read_png, run_tests  # noqa: E402

paths = argparse.Namespace()
browser = None
workdir = None
firefox = False


def setUpModule():
    global browser, workdir
    if not os.path.isfile(paths.render):
        raise unittest.SkipTest("the native renderer %s has not been built; build the native configuration first"
                                % paths.render)
    workdir = tempfile.TemporaryDirectory(prefix="ondelis-web-")
    unittest.addModuleCleanup(workdir.cleanup)
    browser = marionette.Browser(paths.browser) if firefox else devtools.Browser(paths.browser)
    unittest.addModuleCleanup(browser.close)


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


def open_running(**params):
    browser.open(page_url(**params))
    browser.wait_for(lambda: browser.evaluate("window.ondelis !== undefined && ondelis.ticks > 0"),
                     "the animation to run")


def click(element_id):
    browser.evaluate("document.getElementById(%s).click()" % json.dumps(element_id))


def ticks_grow(what):
    before = browser.evaluate("ondelis.ticks")
    browser.wait_for(lambda: browser.evaluate("ondelis.ticks") > before + 20, what)


# Every function the page could ask to be called back by, counted from now,
# by a script of the page's own (a driver's sandbox may not outlive its call).
COUNT_CALLBACKS = """(() => {
    const script = document.createElement('script');
    script.textContent = `
      window.callbacksAsked = 0;
      for (const name of ['requestAnimationFrame', 'setTimeout', 'setInterval', 'requestIdleCallback']) {
        const original = window[name];
        if (original) window[name] = function (...args) { ++window.callbacksAsked; return original.apply(this, args); };
      }`;
    document.head.appendChild(script);
    script.remove();
    return 0;
})()"""


class PixelsMatch(unittest.TestCase):
    def assertSamePixels(self, size, expected, what):
        width, height, seen = browser.canvas_rgb()
        self.assertEqual((width, height), size, what)
        if seen != expected:
            wrong = [(i // 3 % width, i // 3 // width) for i in range(0, len(seen), 3)
                     if seen[i:i + 3] != expected[i:i + 3]]
            self.fail("%s: %d pixels differ from the render, first at (x, y) %s" % (what, len(wrong), wrong[:8]))


class CanvasEqualsTheRender(PixelsMatch):
    # (size, term, ticks, the address's settings, the same in the settings
    # file). One less than a whole cycle leaves the captions standing; more
    # than one shows the next term drawn over the last. 240x220 is where a
    # WebAssembly library's own elementary functions once moved pixels.
    CASES = [
        ((240, 220), 4, ticks_per_term(240, 220) - 1, {}, {}),
        ((320, 240), 21, ticks_per_term(320, 240) + 150, {}, {}),
        ((640, 480), 7, ticks_per_term(640, 480) - 1, {}, {}),
        ((400, 300), 12, 900, {"scale": "linear", "enlarge": "25", "defocus": "3.5", "aberration": "1.5 rad"},
         {"Linear": "1", "Logarithm": "0", "Enlarge Factor": "25", "Defocus": "3.5", "Aberration": "1.5 rad"}),
        ((320, 240), 2, 400, {"captions": "0", "aberration": "0.7"},
         {"Display Illustration": "0", "Aberration": "0.7"}),
        # Other spellings of the same choices.
        ((320, 240), 9, 700, {"SCALE": " Linear", "Captions": "NO"}, {"Linear": "1", "Display Illustration": "0"}),
        # The exact optics.
        ((320, 240), 15, ticks_per_term(320, 240) - 1, {"optics": "exact"}, {"Exact Optics": "1"}),
        ((400, 300), 21, ticks_per_term(400, 300) - 1, {"optics": "Exact", "aberration": "1.2"},
         {"Exact Optics": "1", "Aberration": "1.2"}),
    ]
    # In the second browser a few of them do.
    FIREFOX_CASES = [0, 3, 5]

    def test_canvas_equals_the_render(self):
        for index, (size, term, ticks, params, settings) in enumerate(self.CASES):
            if firefox and index not in self.FIREFOX_CASES:
                continue
            with self.subTest(size=size, term=term, ticks=ticks, params=params):
                open_and_finish(size="%dX%d" % size if params.get("SCALE") else "%dx%d" % size,
                                term=term, ticks=ticks, controls=0, **params)
                self.assertSamePixels(size, render(size, term, ticks, settings), "the page")

    def test_all_terms_at_the_small_size(self):
        if firefox:
            self.skipTest("the first browser covers every term")
        size = (240, 220)
        ticks = ticks_per_term(*size) - 1
        for term in range(22):
            with self.subTest(term=term):
                open_and_finish(size="240x220", term=term, ticks=ticks, controls=0)
                self.assertSamePixels(size, render(size, term, ticks), "term %d" % term)

    def test_in_real_time(self):
        # Ticks paced by the browser's frames, each copying its own line.
        size = (320, 240)
        browser.open(page_url(size="320x240", term=16, controls=0))
        browser.wait_for(lambda: browser.evaluate("ondelis.ticks") >= 450, "450 ticks in real time")
        browser.press(" ")
        ticks = browser.evaluate("ondelis.ticks")
        self.assertTrue(browser.evaluate("ondelis.paused"))
        self.assertSamePixels(size, render(size, 16, ticks), "after %d ticks in real time" % ticks)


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
        open_running(size="%dx%d" % self.SIZE, **params)
        click("pause")

    def step(self):
        browser.evaluate("(() => { for (let i = 0; i < %d; ++i) document.getElementById('step').click(); return 0; })()"
                         % self.STEPS)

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
                browser.evaluate("(() => { %s; return 0; })()" % script)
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
            document.getElementById('exact').checked = true;
            set('enlarge', '25'); set('defocus', '2.5'); set('aberration', '3');
            document.getElementById('aberration').dispatchEvent(new Event('change'));
            return 0;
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
        expected = render(self.SIZE, 5, self.STEPS, {"Linear": "1", "Enlarge Factor": "25", "Defocus": "2.5",
                                                     "Exact Optics": "1"})
        self.assertSamePixels(self.SIZE, expected, "linear, gain 2.5, defocus 2.5, exact optics")


class Keys(unittest.TestCase):
    """Real key presses, as the keyboard sends them to the focused element."""

    def state(self):
        return browser.evaluate("[ondelis.ticks, ondelis.paused, Number(document.getElementById('term').value),"
                                " document.getElementById('linear').checked, document.activeElement.id]")

    def test_space_pauses_and_resumes(self):
        open_running(size="320x240", term=0)
        browser.press(" ")
        paused_at = browser.evaluate("ondelis.ticks")
        self.assertTrue(browser.evaluate("ondelis.paused"))
        browser.evaluate("new Promise(r => setTimeout(r, 300))")
        self.assertEqual(browser.evaluate("ondelis.ticks"), paused_at)
        browser.press(" ")
        ticks_grow("ticks after resuming")

    def test_a_focused_control_keeps_its_own_keys(self):
        # (what has the focus, the key, then: the ticks ("+1": one more, "=":
        # as before, 0: a new start, None: running), paused, term, linear)
        cases = [
            ("step", " ", "+1", True, 3, False),
            ("step", "Enter", "+1", True, 3, False),
            ("step", "ArrowRight", 0, True, 4, False),
            ("pause", " ", None, False, 3, False),
            ("pause", "Enter", None, False, 3, False),
            ("log", "ArrowUp", 0, True, 3, True),
            ("captions", "ArrowRight", 0, True, 4, False),
            ("defocus", "ArrowRight", "=", True, 3, False),
            ("defocus", " ", "=", True, 3, False),
            ("enlarge", "f", "=", True, 3, False),
        ]
        for focused, key, ticks, paused, term, linear in cases:
            with self.subTest(focused=focused, key=key):
                open_running(size="320x240", term=3)
                click("pause")
                browser.evaluate("document.getElementById(%s).focus()" % json.dumps(focused))
                before = browser.evaluate("ondelis.ticks")
                browser.press(key)
                browser.wait_for(lambda: browser.evaluate("ondelis.paused") == paused, "paused to be %s" % paused)
                now_ticks, _, now_term, now_linear, active = self.state()
                expected = {"+1": before + 1, "=": before}.get(ticks, ticks)
                if expected is not None:
                    self.assertEqual(now_ticks, expected)
                self.assertEqual((now_term, now_linear), (term, linear))
                # The control keeps the focus (in a radio group, the one
                # chosen), so the next press goes there too.
                self.assertEqual(active, {"log": "linear"}.get(focused, focused))
                self.assertFalse(browser.evaluate("document.fullscreenElement !== null"))


class FinishedRuns(unittest.TestCase):
    def test_after_a_run_a_key_or_control_goes_on_in_real_time(self):
        cases = [
            ("space", lambda: browser.press(" "), 6),
            ("the Resume button", lambda: click("pause"), 6),
            ("the right arrow", lambda: browser.press("ArrowRight"), 7),
            ("the term list", lambda: browser.evaluate(
                "(s => { s.value = '12'; s.dispatchEvent(new Event('change')); return 0; })"
                "(document.getElementById('term'))"), 12),
        ]
        for what, act, term in cases:
            with self.subTest(what):
                open_and_finish(size="320x240", term=6, ticks=200)
                self.assertEqual(browser.evaluate("document.getElementById('pause').textContent"), "Resume")
                act()
                ticks_grow("ticks in real time after %s" % what)
                self.assertEqual(browser.evaluate("[document.title, ondelis.paused, document.getElementById('pause')"
                                                  ".textContent, Number(document.getElementById('term').value)]"),
                                 ["Ondelis", False, "Pause", term])

    def test_a_step_after_a_run_goes_on_from_its_picture(self):
        open_and_finish(size="320x240", term=6, ticks=200)
        click("step")
        self.assertEqual(browser.evaluate("[ondelis.ticks, ondelis.paused, document.title]"), [201, True, "Ondelis"])


class Idle(unittest.TestCase):
    """While nothing changes the page asks for no frame and no timer."""

    def assertNothingScheduled(self, what):
        browser.evaluate(COUNT_CALLBACKS)
        ticks = browser.evaluate("ondelis.ticks")
        browser.evaluate("new Promise(r => window.setTimeout.call(window, r, 400))")
        # The wait above asked for one callback itself.
        self.assertEqual(browser.evaluate("[window.callbacksAsked - 1, ondelis.frames, ondelis.ticks]"),
                         [0, False, ticks], what)

    def test_paused_and_finished_pages_schedule_nothing(self):
        open_running(size="320x240", term=1)
        browser.press(" ")
        self.assertNothingScheduled("paused")
        browser.press(" ")
        ticks_grow("ticks after resuming")
        self.assertTrue(browser.evaluate("ondelis.frames"))

        open_and_finish(size="320x240", term=1, ticks=50)
        self.assertNothingScheduled("after a ticks=N run")

    def test_a_hidden_page_schedules_nothing(self):
        open_running(size="320x240", term=1)
        browser.evaluate("""(() => {
            window.seen = [];
            document.addEventListener('visibilitychange', () => {
              seen.push([document.visibilityState, ondelis.frames, ondelis.ticks]);
            });
            return 0;
        })()""")
        browser.hide_page()
        try:
            time.sleep(0.3)  # time for a tick that should not come
        finally:
            browser.show_page()
        browser.wait_for(lambda: len(browser.evaluate("seen")) >= 2, "the page to be hidden and shown")
        (hidden, frames_hidden, ticks_hidden), (shown, frames_shown, _) = browser.evaluate("seen")[:2]
        self.assertEqual((hidden, frames_hidden, shown, frames_shown), ("hidden", False, "visible", True))
        self.assertLessEqual(browser.evaluate("seen[1][2]"), ticks_hidden, "ticks while hidden")
        ticks_grow("ticks once shown again")


class Address(unittest.TestCase):
    def warnings(self):
        return [text for level, text in browser.take_console() if level == "warning" and text.startswith("Ondelis")]

    def test_parameters_are_read_leniently_and_ignored_ones_named(self):
        # (the address, what the page then shows, what the console names)
        cases = [
            ("scale=LINEAR&Captions=false&size=640X480&term=21", [True, False, [640, 480], 21], []),
            ("scale=Log&captions=Yes&size=320 x 240&TERM=+3", [False, True, [320, 240], 3], []),
            ("scale=dB&captions=maybe&size=800by600&term=22&tick=5&term=4",
             [False, True, None, None], ["scale=dB", "captions=maybe", "size=800by600", "term=22", "tick=5",
                                         "term=4"]),
            ("size=99999x200&enlarge=0&defocus=25", [False, True, None, None], ["size=99999x200", "enlarge=0",
                                                                                "defocus=25"]),
        ]
        browser.take_console()
        for query, (linear, captions, size, term), named in cases:
            with self.subTest(query):
                browser.open(page_url() + "?" + query.replace(" ", "%20"))
                browser.wait_for(lambda: browser.evaluate("window.ondelis !== undefined && ondelis.ticks > 0"),
                                 "the animation to run")
                shown = browser.evaluate("[document.getElementById('linear').checked,"
                                         " document.getElementById('captions').checked,"
                                         " [ondelis.width, ondelis.height], Number(document.getElementById('term').value)]")
                self.assertEqual(shown[:2], [linear, captions])
                if size:
                    self.assertEqual(shown[2], size)
                else:
                    self.assertEqual(shown[2], browser.evaluate("[innerWidth, innerHeight]"))
                if term is not None:
                    self.assertEqual(shown[3], term)
                warnings = self.warnings()
                for name in named:
                    self.assertTrue(any(("parameter %s is ignored: " % name) in text for text in warnings),
                                    "%s in %s" % (name, warnings))
                self.assertEqual(len(warnings), len(named), warnings)

    def test_ticks_are_capped(self):
        browser.take_console()
        browser.open(page_url(size="40x40", ticks="1000000000000"))
        browser.wait_for(lambda: self.warnings_seen(), "the console to name the cap")
        self.assertIn("it runs 1000000 ticks", self.seen[0])

    def warnings_seen(self):
        self.seen = self.warnings()
        return self.seen

    def test_a_size_the_page_cannot_hold_falls_back_to_the_window(self):
        browser.take_console()
        open_running(size="16384x16384", term=5)
        window = browser.evaluate("[innerWidth, innerHeight]")
        self.assertEqual(browser.evaluate("[ondelis.width, ondelis.height]"), window)
        self.assertEqual(browser.evaluate("(c => [c.width, c.height])(document.getElementById('canvas'))"), window)
        notice = browser.evaluate("(n => n.hidden ? '' : n.textContent)(document.getElementById('notice'))")
        self.assertIn("cannot draw on an area of 16384x16384 pixels", notice)
        self.assertIn("It draws at %dx%d, the window's size, instead." % tuple(window), notice)
        self.assertTrue(any(text == "Ondelis: " + notice.replace("Dismiss", "") for text in self.warnings_seen()),
                        self.seen)
        # The page runs on and its controls work.
        ticks_grow("ticks at the window's size")
        browser.press("ArrowRight")
        self.assertEqual(browser.evaluate("Number(document.getElementById('term').value)"), 6)
        click("notice-close")
        self.assertTrue(browser.evaluate("document.getElementById('notice').hidden"))


class Accessible(unittest.TestCase):
    # The contrast of each label's text on the controls' own background, with
    # every ancestor's opacity, the whole over black.
    LABEL_CONTRAST = """(() => {
        const channels = (text) => text.match(/[\\d.]+/g).map(Number);
        const luminance = (rgb) => {
          const [r, g, b] = rgb.map((c) => { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; });
          return 0.2126 * r + 0.7152 * g + 0.0722 * b;
        };
        const over = (top, alpha, below) => top.map((c, i) => c * alpha + below[i] * (1 - alpha));
        const controls = document.getElementById('controls');
        const box = channels(getComputedStyle(controls).backgroundColor);
        const background = over(box.slice(0, 3), box.length > 3 ? box[3] : 1, [0, 0, 0]);
        let worst = Infinity;
        for (const label of controls.querySelectorAll('label')) {
          let opacity = 1;
          for (let e = label; e; e = e.parentElement) opacity *= Number(getComputedStyle(e).opacity);
          const text = channels(getComputedStyle(label).color).slice(0, 3);
          const [a, b] = [over(text, opacity, [0, 0, 0]), over(background, opacity, [0, 0, 0])].map(luminance);
          worst = Math.min(worst, (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05));
        }
        return worst;
    })()"""

    def axe_violations(self):
        if not hasattr(Accessible, "axe"):
            if not os.path.isfile(paths.axe):
                self.fail("axe-core is not installed at %s: scripts/test installs it (install_web_test_modules in"
                          " scripts/common.sh)" % paths.axe)
            with open(paths.axe) as f:
                Accessible.axe = f.read()
        browser.evaluate("(() => { (0, eval)(%s); return 0; })()" % json.dumps(self.axe))
        return browser.evaluate("axe.run(document).then(r => r.violations.map(v => v.id + ': ' +"
                                " v.nodes.map(n => n.target.join(' ')).join(', ')))")

    def test_axe_finds_nothing(self):
        open_running(term=8)
        self.assertEqual(self.axe_violations(), [], "at rest")
        browser.evaluate("document.getElementById('defocus').focus()")
        self.assertEqual(self.axe_violations(), [], "with the focus on the controls")

    def test_names_and_the_spoken_caption(self):
        open_running(size="320x240", term=4)
        self.assertTrue(browser.evaluate("document.getElementById('canvas').getAttribute('aria-label').length > 20"))
        caption = "document.getElementById('caption')"
        self.assertEqual(browser.evaluate(caption + ".getAttribute('aria-live')"), "polite")
        self.assertEqual(browser.evaluate(caption + ".textContent"),
                         "Z7, Primary y-coma, n = 3, m = 1, \u03a8=2.0*\u03bb/2\u03c0*(3\u03c1^3-2\u03c1)cos\u03c8")
        browser.press("ArrowRight")
        browser.wait_for(lambda: browser.evaluate(caption + ".textContent").startswith("Z9, Primary spherical aberration, "),
                         "the next term's caption")
        self.assertEqual(browser.evaluate("document.querySelector('label[for=term]').textContent"), "Term")
        self.assertTrue(browser.evaluate("document.getElementById('controls').closest('main') !== null"))

    def test_the_controls_labels_are_clear_under_the_pointer_or_focus(self):
        open_running(size="320x240", term=4)
        opacity = "Number(getComputedStyle(document.getElementById('controls')).opacity)"
        self.assertLess(browser.evaluate(self.LABEL_CONTRAST), 4.5, "faint at rest")
        for what, act, undo in [
            ("focus", lambda: browser.evaluate("document.getElementById('aberration').focus()"),
             lambda: browser.evaluate("document.activeElement.blur()")),
            ("pointer", lambda: browser.move_pointer(*browser.evaluate(
                "(r => [r.left + r.width / 2, r.top + 4])(document.getElementById('controls').getBoundingClientRect())")),
             lambda: browser.move_pointer(5, 5)),
        ]:
            with self.subTest(what):
                act()
                browser.wait_for(lambda: browser.evaluate(opacity) == 1, "the controls to come forward")
                self.assertGreaterEqual(browser.evaluate(self.LABEL_CONTRAST), 4.5)
                undo()
                browser.wait_for(lambda: browser.evaluate(opacity) < 1, "the controls to go faint")


class Served(unittest.TestCase):
    def test_the_page_asks_a_web_server_for_nothing_else(self):
        asked = []

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=os.path.dirname(os.path.abspath(paths.page)), **kwargs)

            def log_message(self, format, *args):
                asked.append((self.path, args[1] if len(args) > 1 else ""))

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        try:
            browser.take_console()
            url = "http://127.0.0.1:%d/%s?size=320x240&term=2" % (server.server_address[1],
                                                                  os.path.basename(paths.page))
            browser.open(url)
            browser.wait_for(lambda: browser.evaluate("window.ondelis !== undefined && ondelis.ticks > 30"),
                             "ticks from the server")
            browser.evaluate("new Promise(r => setTimeout(r, 500))")  # time for an icon's request
            self.assertEqual(asked, [("/%s?size=320x240&term=2" % os.path.basename(paths.page), "200")])
            if not firefox:
                errors = [entry for entry in browser.take_console() if entry[0] in ("error", "exception")]
                self.assertEqual(errors, [])
            self.assertTrue(browser.evaluate("document.querySelector('link[rel=icon]').href.startsWith('data:')"))
        finally:
            server.shutdown()
            server.server_close()


class DevicePixelRatio(PixelsMatch):
    SIZE = Controls.SIZE
    STEPS = 100
    step = Controls.step

    def tearDown(self):
        if not firefox:
            browser.command("Emulation.clearDeviceMetricsOverride", session=True)

    def test_captions_follow_a_change_of_the_ratio_alone(self):
        if firefox:
            self.skipTest("Marionette cannot change the ratio of a running page; Chromium's DevTools can")
        browser.open(page_url(size="%dx%d" % self.SIZE, term=3))
        browser.wait_for(lambda: browser.evaluate("window.ondelis !== undefined && ondelis.ticks > 0"),
                         "the animation to run")
        self.assertEqual(browser.evaluate("ondelis.dpi"), 96)
        # As when the window moves to a screen of twice the scale: the size
        # stays, the ratio alone changes, and the term starts afresh with
        # captions for 192 DPI.
        browser.command("Emulation.setDeviceMetricsOverride", session=True, width=1024, height=768,
                        deviceScaleFactor=2, mobile=False)
        browser.wait_for(lambda: browser.evaluate("ondelis.dpi") == 192, "the page to start afresh at 192 DPI")
        browser.evaluate("document.getElementById('pause').click()")
        self.step()
        ticks = browser.evaluate("ondelis.ticks")
        self.assertLess(ticks, 600, "the term did not start afresh")
        self.assertSamePixels(self.SIZE, render(self.SIZE, 3, ticks, dpi=192), "at devicePixelRatio 2")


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
    parser.add_argument("--axe", required=True, help="axe.min.js, from axe-core")
    parser.add_argument("--chromium")
    parser.add_argument("--firefox")
    args, rest = parser.parse_known_args()
    if bool(args.chromium) == bool(args.firefox):
        parser.error("name one browser: --chromium PATH or --firefox PATH")
    paths.page, paths.render, paths.axe = args.page, args.render, args.axe
    paths.browser = args.chromium or args.firefox
    firefox = bool(args.firefox)
    try:
        status = run_tests(sys.modules[__name__], rest)
    finally:
        # Also when ctest's SIGTERM cuts the run short of the module's cleanups.
        if browser:
            browser.close()
    sys.exit(status)
