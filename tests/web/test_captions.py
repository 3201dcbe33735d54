"""The caption's fields on the canvas: in the small sizes of settings
programs' previews and at twice the screen's scale, the renderer's pixels,
with "n = N   m = M" whole and no field's ink reaching another's."""

import page_lab as lab
from labkit import Image, check_caption_fields
from page_lab import PixelsMatch, browser, open_and_finish, render
from page_lab import setUpModule  # noqa: F401 (it starts the run's one browser)

TERM = 13


def caption_rows(dpi):
    return 20 * dpi // 96 - 2


class CaptionFields(PixelsMatch):
    def tearDown(self):
        if not lab.firefox:
            browser.command("Emulation.clearDeviceMetricsOverride", session=True)

    def check(self, size, dpi):
        open_and_finish(size="%dx%d" % size, term=TERM, ticks=1, controls=0)
        self.assertEqual(browser.evaluate("ondelis.dpi"), dpi)
        self.assertSamePixels(size, render(size, TERM, 1, dpi=dpi), "the page")
        width, height, seen = browser.canvas_rgb()
        wide = (2000, 300)
        check_caption_fields(self, Image(width, height, seen), caption_rows(dpi),
                             Image(*wide, render(wide, TERM, 1, dpi=dpi)))

    def test_small_sizes(self):
        for size in ((444, 249), (480, 300)):
            with self.subTest(size=size):
                self.check(size, 96)

    def test_twice_the_scale(self):
        if lab.firefox:
            self.skipTest("Marionette cannot set the ratio; Chromium's DevTools can")
        browser.command("Emulation.setDeviceMetricsOverride", session=True, width=1280, height=1024,
                        deviceScaleFactor=2, mobile=False)
        self.check((1024, 768), 192)
