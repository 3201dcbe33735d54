"""The canvas against ondelis-render: the same pixels for the same size,
term, settings and ticks, captions included, also in real time and after the
screen's scale changes."""

import page_lab as lab
from page_lab import (PixelsMatch, browser, click_step, open_and_finish, open_running, page_url, render,
                      ticks_per_term)
from page_lab import setUpModule  # noqa: F401 (it starts the run's one browser)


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
            if lab.firefox and index not in self.FIREFOX_CASES:
                continue
            with self.subTest(size=size, term=term, ticks=ticks, params=params):
                open_and_finish(size="%dX%d" % size if params.get("SCALE") else "%dx%d" % size,
                                term=term, ticks=ticks, controls=0, **params)
                self.assertSamePixels(size, render(size, term, ticks, settings), "the page")

    def test_all_terms_at_the_small_size(self):
        if lab.firefox:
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


class DevicePixelRatio(PixelsMatch):
    SIZE = (320, 240)
    STEPS = 100

    def step(self):
        click_step(self.STEPS)

    def tearDown(self):
        if not lab.firefox:
            browser.command("Emulation.clearDeviceMetricsOverride", session=True)

    def test_captions_follow_a_change_of_the_ratio_alone(self):
        if lab.firefox:
            self.skipTest("Marionette cannot change the ratio of a running page; Chromium's DevTools can")
        open_running(size="%dx%d" % self.SIZE, term=3)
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
