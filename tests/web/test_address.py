"""The address is read leniently, what cannot be used is named, and sizes
the page cannot hold fall back to the window's."""

import unittest

from page_lab import browser, click, open_running, page_url, ticks_grow
from page_lab import setUpModule  # noqa: F401 (it starts the run's one browser)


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
                open_running(url=page_url() + "?" + query.replace(" ", "%20"))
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
