"""Screen readers get names, the caption and landmarks; the controls' labels
are clear when they are used; axe-core finds nothing."""

import json
import os
import unittest

from page_lab import browser, open_running, paths
from page_lab import setUpModule  # noqa: F401 (it starts the run's one browser)


def axe_violations(test):
    """What axe-core finds wrong with the page as it is now."""
    global axe_script
    if axe_script is None:
        if not os.path.isfile(paths.axe):
            test.fail("axe-core is not installed at %s: scripts/test installs it (install_web_test_modules in"
                      " scripts/common.sh)" % paths.axe)
        with open(paths.axe) as f:
            axe_script = f.read()
    browser.evaluate("(() => { (0, eval)(%s); return 0; })()" % json.dumps(axe_script))
    return browser.evaluate("axe.run(document).then(r => r.violations.map(v => v.id + ': ' +"
                            " v.nodes.map(n => n.target.join(' ')).join(', ')))")


axe_script = None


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
        return axe_violations(self)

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
