"""The page by touch and on small screens, on an emulated phone and tablet
in both orientations and on the desktop: at rest the controls are a handle
that covers (nearly) nothing of the pictures; every target is big enough for
a finger on a touch screen and for a mouse elsewhere; a tap on the pictures
pauses and the next goes on; nothing typed is lost to a resize; a change
while paused shows the new term's start; what the page ignores is said on
the page."""

import json
import unittest

import page_lab as lab
from page_lab import PixelsMatch, browser, open_and_finish, open_running, page_url, render
from page_lab import setUpModule  # noqa: F401 (it starts the run's one browser)
from test_accessible import axe_violations

# (name, CSS width, height, device pixels per CSS pixel, touch)
SCREENS = [
    ("phone", 390, 844, 3, True),
    ("phone on its side", 844, 390, 3, True),
    ("tablet", 820, 1180, 2, True),
    ("tablet on its side", 1180, 820, 2, True),
    ("desktop", 1280, 800, 1, False),
    ("small window", 480, 300, 1, False),
]

# The share of each picture's drawn pixels that the controls hide, measured
# on the canvas itself: the map, the section and the three focal-plane
# images, each in its panel of the layout.
COVER = """(() => {
    const c = document.getElementById('canvas');
    const r = devicePixelRatio;
    const W = c.width, H = c.height, band = Math.floor(20 * Math.round(96 * r) / 96);
    const ux = Math.floor(W / 6), uy = Math.floor((H - band) / 4);
    const panels = [[0, band, 2 * ux, 2 * uy], [2 * ux, band, 4 * ux, 2 * uy]];
    for (let k = 0; k < 3; ++k) panels.push([2 * k * ux, band + 2 * uy, 2 * ux, 2 * uy]);
    // What shows of each element: none where it or an ancestor is fully
    // transparent, and only the part its clipping ancestors leave.
    const shown = (e) => {
      const b = e.getBoundingClientRect();
      let [l, t, rr, bb] = [b.left, b.top, b.right, b.bottom];
      for (let a = e; a; a = a.parentElement) {
        const style = getComputedStyle(a);
        if (style.opacity === '0' || style.visibility === 'hidden' || style.display === 'none') return null;
        if (a !== e && style.overflow !== 'visible') {
          const ab = a.getBoundingClientRect();
          [l, t, rr, bb] = [Math.max(l, ab.left), Math.max(t, ab.top), Math.min(rr, ab.right), Math.min(bb, ab.bottom)];
        }
      }
      return rr > l && bb > t ? [l * r, t * r, rr * r, bb * r] : null;
    };
    const covers = [...document.querySelectorAll('#dock, #dock *, #notice, #notice *')].map(shown).filter((x) => x);
    const data = c.getContext('2d').getImageData(0, 0, W, H).data;
    return panels.map(([x0, y0, w, h]) => {
      let drawn = 0, hidden = 0;
      for (let y = y0; y < y0 + h; ++y) {
        for (let x = x0; x < x0 + w; ++x) {
          const i = 4 * (y * W + x);
          if (data[i] + data[i + 1] + data[i + 2] === 0) continue;
          ++drawn;
          if (covers.some(([l, t, rr, b]) => x + 0.5 > l && x + 0.5 < rr && y + 0.5 > t && y + 0.5 < b)) ++hidden;
        }
      }
      return drawn ? hidden / drawn : 0;
    });
})()"""

# Every target of the open panel (a check box or radio button by its label,
# which takes its taps) as [id or text, left, top, right, bottom].
TARGETS = """(() => {
    const dock = document.getElementById('dock');
    const targets = [...dock.querySelectorAll('button, select, input[type=text], label')]
      .filter((e) => !(e.tagName === 'LABEL' && e.querySelector('input[type=text]')));
    return targets.map((e) => {
      const b = e.getBoundingClientRect();
      return [e.id || e.textContent.trim(), b.left, b.top, b.right, b.bottom];
    });
})()"""


def ticks_per_term(width, height, scale):
    band = 20 * scale
    unit_x, unit_y = width // 6, (height - band) // 4
    return 8 * (unit_y - 1) + 2 * (2 * unit_x - 1)


def open_handle(touch):
    x, y, w, h = browser.evaluate("(b => [b.left, b.top, b.width, b.height])"
                                  "(document.getElementById('handle').getBoundingClientRect())")
    if touch:
        browser.tap(x + w / 2, y + h / 2)
    else:
        browser.move_pointer(x + w / 2, y + h / 2)
    browser.wait_for(lambda: browser.evaluate("document.getElementById('dock').classList.contains('open')"),
                     "the panel to open")


def check_pictures_first(test, name, width, height, scale, touch):
    """At rest the controls cover at most 3 % of any picture; open, every
    target is 44 px or more on a touch screen (24 elsewhere), 4 px or more
    from the next, and the panel stays on the screen. Prints the figures."""
    ticks = ticks_per_term(width * scale, height * scale, scale) - 1
    open_and_finish(term=7, ticks=ticks)
    covers = browser.evaluate(COVER)
    print("\n%s: the controls at rest cover %s of the pictures;" % (
        name, ", ".join("%.2f %%" % (100 * c) for c in covers)), end=" ")
    test.assertLessEqual(max(covers), 0.03, covers)
    test.assertEqual(browser.evaluate("document.getElementById('handle').getAttribute('aria-label')"), "Controls")

    open_handle(touch)
    test.assertEqual(browser.evaluate("document.getElementById('handle').getAttribute('aria-expanded')"), "true")
    targets = browser.evaluate(TARGETS)
    sizes = [(min(r - l, b - t), what) for what, l, t, r, b in targets]
    print("smallest target %.0f px (%s)" % min(sizes), end=" ")
    test.assertGreaterEqual(min(sizes)[0], 44 if touch else 24, sizes)
    gaps = []
    for i, (what, l, t, r, b) in enumerate(targets):
        for other, l2, t2, r2, b2 in targets[i + 1:]:
            gaps.append((max(l2 - r, l - r2, t2 - b, t - b2), what, other))
    print("at least %.0f px apart (%s and %s)" % min(gaps), end=" ")
    test.assertGreaterEqual(min(gaps)[0], 8 if touch else 4, min(gaps))
    test.assertEqual(axe_violations(test), [], "%s, the panel open" % name)
    panel = browser.evaluate("(b => [b.right, b.bottom])(document.getElementById('controls').getBoundingClientRect())")
    test.assertLessEqual(panel[0], width, "the panel stays inside the screen")
    test.assertLessEqual(panel[1], height, "the panel stays inside the screen")


class Screens(unittest.TestCase):
    """What must hold on every screen, with the figures printed for the record."""

    def setUp(self):
        if lab.firefox:
            self.skipTest("Marionette cannot emulate a phone; Chromium's DevTools can (the desktop is in Desktop)")

    def tearDown(self):
        if not lab.firefox:
            browser.end_emulation()

    def rect(self, element_id):
        return browser.evaluate("(b => [b.left, b.top, b.width, b.height])(document.getElementById(%s)"
                                ".getBoundingClientRect())" % json.dumps(element_id))

    def test_pictures_first_and_targets_for_a_finger(self):
        for name, width, height, scale, touch in SCREENS:
            with self.subTest(name):
                browser.emulate(width, height, scale, touch)
                check_pictures_first(self, name, width, height, scale, touch)

    def test_a_tap_on_the_pictures_pauses_and_the_next_goes_on(self):
        for name, width, height, scale, touch in SCREENS[:4]:
            with self.subTest(name):
                browser.emulate(width, height, scale, touch)
                open_running(term=2, min_ticks=5)
                x, y = width - 20, height - 20  # the third focal-plane image, clear of the open panel
                browser.tap(x, y)
                self.assertTrue(browser.evaluate("ondelis.paused"))
                # A second tap at once goes on, and zooms nothing.
                browser.tap(x, y)
                self.assertFalse(browser.evaluate("ondelis.paused"))
                lab.ticks_grow("ticks after the second tap")
                self.assertEqual(browser.evaluate("visualViewport.scale"), 1)
                # Open, the panel takes a tap on the pictures for folding it.
                open_handle(True)
                browser.tap(x, y)
                self.assertEqual(browser.evaluate("[document.getElementById('dock').className, ondelis.paused]"),
                                 ["", False])

    def test_a_rotation_while_paused_shows_the_terms_start(self):
        browser.emulate(390, 844, 3, True)
        open_running(term=9, min_ticks=50)
        browser.tap(370, 820)
        self.assertTrue(browser.evaluate("ondelis.paused"))
        browser.emulate(844, 390, 3, True)
        browser.wait_for(lambda: browser.evaluate("[ondelis.width, ondelis.height]") == [2532, 1170],
                         "the page to start afresh on its side")
        self.assertEqual(browser.evaluate("[ondelis.paused, ondelis.ticks, Number(document.getElementById('term')"
                                          ".value)]"), [True, 0, 9])
        # The caption band has its text; the pictures are still to come.
        inked = browser.evaluate("""(() => {
            const c = document.getElementById('canvas');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let band = 0, below = 0;
            for (let i = 0; i < d.length; i += 4) {
              if (d[i] + d[i + 1] + d[i + 2] === 0) continue;
              if (i / 4 / c.width < 60) ++band; else ++below;
            }
            return [band > 0, below];
        })()""")
        self.assertEqual(inked, [True, 0])

    def test_the_panel_folds_again_after_use(self):
        browser.emulate(390, 844, 3, True)
        open_running(term=5, min_ticks=5)
        open_handle(True)
        x, y, w, h = browser.evaluate("(b => [b.left, b.top, b.width, b.height])"
                                      "(document.getElementById('captions').parentNode.getBoundingClientRect())")
        browser.tap(x + w / 2, y + h / 2)
        self.assertFalse(browser.evaluate("document.getElementById('captions').checked"))
        # A spell with nothing done in it folds the panel.
        browser.wait_for(lambda: not browser.evaluate("document.getElementById('dock').classList.contains('open')"),
                         "the panel to fold", timeout=60)
        self.assertEqual(browser.evaluate("document.getElementById('handle').getAttribute('aria-expanded')"), "false")

    def test_the_notice_speaks_in_css_pixels_inside_the_screen(self):
        browser.emulate(390, 844, 3, True)
        open_running(size="16384x16384", term=5)
        text = browser.evaluate("document.getElementById('notice-list').textContent")
        self.assertIn("It draws at 390x844 (1170x2532 pixels of the screen), the window's size, instead.", text)
        x, y, w, h = self.rect("notice")
        self.assertLessEqual(x + w, 390)
        x, y, w, h = self.rect("notice-close")
        self.assertGreaterEqual(min(w, h), 44)

    def test_nothing_typed_is_lost_to_a_resize(self):
        # (the screen, typed into which field, then the sizes an on-screen
        # keyboard and a rotation give it)
        cases = [
            ((390, 844, 3), "aberration", "1.5", "\u03a8=1.5*", [(390, 420), (844, 390)]),
            ((1180, 820, 2), "defocus", "2.5", None, [(1180, 500), (820, 1180)]),
        ]
        for (width, height, scale), field, text, caption, sizes in cases:
            with self.subTest(screen=(width, height), field=field):
                browser.emulate(width, height, scale, True)
                open_running(term=5, min_ticks=5)
                open_handle(True)
                x, y, w, h = self.rect(field)
                browser.tap(x + w / 2, y + h / 2)
                browser.wait_for(lambda: browser.evaluate("document.activeElement.id") == field, "the field's focus")
                browser.evaluate("document.activeElement.select()")
                browser.type_text(text)
                for size in sizes:
                    browser.emulate(*size, scale, True)
                    browser.wait_for(lambda: browser.evaluate("[ondelis.width, ondelis.height]")
                                     == [scale * size[0], scale * size[1]], "the page to start afresh at %dx%d" % size)
                    self.assertEqual(browser.evaluate("[document.activeElement.id, document.activeElement.value]"),
                                     [field, text])
                # Uncommitted, the text has started nothing.
                self.assertIn("\u03a8=2.0*", browser.evaluate("document.getElementById('caption').textContent"))
                lab.ticks_grow("ticks with the text still uncommitted")
                before = browser.evaluate("ondelis.ticks")
                browser.press("Enter")
                browser.wait_for(lambda: browser.evaluate("ondelis.ticks") < before, "Enter to start the term afresh")
                if caption:
                    self.assertIn(caption, browser.evaluate("document.getElementById('caption').textContent"))
                self.assertEqual(browser.evaluate("document.getElementById(%s).value" % json.dumps(field)), text)


class Desktop(PixelsMatch):
    """In both browsers, at the browser's own window."""
    SIZE = (320, 240)

    def test_pictures_first_at_the_browsers_window(self):
        width, height = browser.evaluate("[innerWidth, innerHeight]")
        check_pictures_first(self, "the window", width, height, 1, False)

    def test_a_click_on_the_pictures_pauses_and_the_next_goes_on(self):
        open_running(size="320x240", term=2, min_ticks=5)
        browser.click_at(250, 60)  # the section
        self.assertTrue(browser.evaluate("ondelis.paused"))
        self.assertEqual(browser.evaluate("document.getElementById('pause').textContent"), "Resume")
        browser.click_at(250, 60)
        self.assertFalse(browser.evaluate("ondelis.paused"))
        lab.ticks_grow("ticks after the second click")

    def test_a_change_while_paused_shows_the_new_terms_start(self):
        cases = [
            ("the next term", 4, {}, lambda: browser.press("ArrowRight")),
            ("a setting", 3, {"Linear": "1"},
             lambda: browser.evaluate("(e => { e.checked = true; e.dispatchEvent(new Event('change')); })"
                                      "(document.getElementById('linear'))")),
            ("the term list", 11, {}, lambda: browser.evaluate(
                "(s => { s.value = '11'; s.dispatchEvent(new Event('change')); })(document.getElementById('term'))")),
        ]
        band = 20
        for what, term, settings, act in cases:
            with self.subTest(what):
                open_running(size="%dx%d" % self.SIZE, term=3, min_ticks=50)
                browser.press(" ")
                act()
                browser.wait_for(lambda: browser.evaluate("ondelis.ticks") == 0, "the new start")
                self.assertTrue(browser.evaluate("ondelis.paused"))
                # The captions of the term's first tick, and nothing else yet.
                first = render(self.SIZE, term, 1, settings)
                width, height, seen = browser.canvas_rgb()
                split = band * width * 3
                self.assertEqual(seen[:split], first[:split], "the captions")
                self.assertEqual(seen[split:], bytes(len(seen) - split), "the pictures are still to come")
                # Stepping on from there is the term's own first ticks.
                lab.click_step(40)
                self.assertSamePixels(self.SIZE, render(self.SIZE, term, 40, settings), what + ", 40 steps on")

    def test_what_the_page_ignores_is_said_on_the_page(self):
        browser.take_console()
        query = "enlarge=abc&colour=red&term=Z99&defocus=30"
        open_running(url=page_url() + "?" + query)
        items = browser.evaluate("[...document.querySelectorAll('#notice-list li')].map((li) => li.textContent)")
        self.assertEqual(len(items), 4, items)
        for name, why in [("enlarge=abc", "whole number from 1 to 2147483647"), ("colour=red", "knows only"),
                          ("term=Z99", "Z number"), ("defocus=30", "at most 20.0")]:
            self.assertTrue(any(name in item and why in item for item in items), (name, items))
        # Numbers past 32 bits, or past any number, are named too.
        for value in ["99999999999999999999", "4294967306"]:
            browser.take_console()
            open_running(url=page_url(enlarge=value, size="320x240"))
            self.assertEqual(browser.evaluate("document.getElementById('enlarge').value"), "10")
            warnings = [text for level, text in browser.take_console() if level == "warning"]
            self.assertTrue(any("enlarge=%s is ignored" % value in text for text in warnings), warnings)
            self.assertIn("enlarge=%s" % value, browser.evaluate("document.getElementById('notice').textContent"))
        lab.click("notice-close")
        self.assertTrue(browser.evaluate("document.getElementById('notice').hidden"))

    def test_a_term_by_its_z_number(self):
        for text, term in [("Z4", 2), ("z7", 4), (" Z37 ", 21), ("+3", 3)]:
            with self.subTest(text):
                open_running(url=page_url(size="320x240", term=text))
                self.assertEqual(browser.evaluate("Number(document.getElementById('term').value)"), term)
                self.assertTrue(browser.evaluate("document.getElementById('notice').hidden"))
        labels = browser.evaluate("[...document.getElementById('term').options].map((o) => o.textContent)")
        self.assertEqual(len(labels), 22)
        self.assertTrue(all(label.startswith("Z%d " % int(label[1:3].strip())) for label in labels), labels)

    def test_a_value_out_of_range_is_named_beside_its_field(self):
        open_running(size="320x240", term=5)
        ranges = browser.evaluate("['aberration', 'defocus', 'enlarge'].map((id) => "
                                  "document.getElementById(id + '-range').textContent)")
        self.assertEqual(ranges, ["more than 0, at most 2.0", "more than 0, at most 20.0", "1 or more, in tenths"])
        browser.take_console()
        problem = "document.getElementById('aberration-problem').textContent"
        browser.evaluate("(e => { e.value = '3'; e.dispatchEvent(new Event('change')); })"
                         "(document.getElementById('aberration'))")
        self.assertEqual(browser.evaluate(problem), "3 is outside the range, more than 0, at most 2.0; 2.0 is used.")
        self.assertTrue(any("Aberration: 3 is outside" in text for _, text in browser.take_console()))
        for text, why in [("4294967306", "4294967306 is more than the largest, 2147483647; 10 is used."),
                          ("2.5", "2.5 is not a whole number; 10 is used."),
                          ("", "A value is needed, 1 or more, in tenths; 10 is used.")]:
            browser.evaluate("(e => { e.value = %s; e.dispatchEvent(new Event('change')); })"
                             "(document.getElementById('enlarge'))" % json.dumps(text))
            self.assertEqual(browser.evaluate("document.getElementById('enlarge-problem').textContent"), why)
        # The next commit checks every field afresh: the enlarge field now
        # holds the default it was given, and its message goes.
        browser.evaluate("(e => { e.value = '1.5'; e.dispatchEvent(new Event('change')); })"
                         "(document.getElementById('aberration'))")
        self.assertEqual(browser.evaluate("[%s, document.getElementById('enlarge-problem').textContent]" % problem),
                         ["", ""])

    def test_the_keyboard_opens_and_folds_the_panel(self):
        open_running(size="320x240", term=1)
        is_open = "document.getElementById('dock').classList.contains('open')"
        browser.press("Tab")
        browser.wait_for(lambda: browser.evaluate(is_open), "the focus on the handle to open the panel")
        self.assertEqual(browser.evaluate("document.activeElement.id"), "handle")
        browser.press("Tab")
        self.assertEqual(browser.evaluate("document.activeElement.id"), "term")
        browser.press("Escape")
        browser.wait_for(lambda: not browser.evaluate(is_open), "Escape to fold the panel")
        self.assertEqual(browser.evaluate("document.activeElement.id"), "handle")
        # The handle's own press opens and folds it too, and space still pauses.
        browser.press("Enter")
        self.assertTrue(browser.evaluate(is_open))
        browser.press("Enter")
        self.assertFalse(browser.evaluate(is_open))
        browser.evaluate("document.activeElement.blur()")
        browser.press(" ")
        self.assertTrue(browser.evaluate("ondelis.paused"))

    def test_the_mouse_opens_the_panel_and_leaving_folds_it(self):
        open_running(size="320x240", term=1)
        is_open = "document.getElementById('dock').classList.contains('open')"
        x, bottom = browser.evaluate("(b => [b.left + b.width / 2, b.bottom])"
                                     "(document.getElementById('handle').getBoundingClientRect())")
        browser.move_pointer(x, bottom - 4)
        browser.wait_for(lambda: browser.evaluate(is_open), "the mouse on the handle to open the panel")
        # Across the gap under the handle and into the panel it stays open.
        for y in range(int(bottom), int(bottom) + 40, 2):
            browser.move_pointer(x, y)
            self.assertTrue(browser.evaluate(is_open), "the pointer at y %d" % y)
        browser.move_pointer(600, 400)
        browser.wait_for(lambda: not browser.evaluate(is_open), "the panel to fold when the mouse leaves")

    def test_restarts_cause_no_console_warning(self):
        open_running(size="320x240", term=1)
        browser.take_console()
        for _ in range(4):
            browser.press("ArrowRight")
        browser.evaluate("new Promise(r => requestAnimationFrame(() => r(0)))")
        self.assertEqual([entry for entry in browser.take_console() if entry[0] != "log"], [])

    def test_the_full_screen_button_says_what_it_will_do(self):
        if lab.firefox:
            self.skipTest("the button is pressed with DevTools' own mouse events, which count as the user's")
        open_running(size="320x240", term=1)
        button = "document.getElementById('fullscreen')"
        browser.move_pointer(15, 35)  # the handle
        browser.wait_for(lambda: browser.evaluate("document.getElementById('dock').classList.contains('open')"),
                         "the panel to open")
        x, y = browser.evaluate("(b => [b.left + b.width / 2, b.top + b.height / 2])(%s.getBoundingClientRect())"
                                % button)
        browser.click_at(x, y)
        browser.wait_for(lambda: browser.evaluate(button + ".textContent") == "Exit full screen", "full screen")
        browser.evaluate("document.exitFullscreen()")
        browser.wait_for(lambda: browser.evaluate(button + ".textContent") == "Full screen", "the end of full screen")
