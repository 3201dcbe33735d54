"""The controls and keys change what is drawn, a focused control keeps its
own keys, and a finished ticks=N run goes on from what it drew."""

import json
import unittest

from page_lab import PixelsMatch, browser, click, click_step, open_and_finish, open_running, render, ticks_grow
from page_lab import setUpModule  # noqa: F401 (it starts the run's one browser)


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
        click_step(self.STEPS)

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
