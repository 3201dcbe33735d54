"""The full-screen saver's caption font at 96, 144 and 192 DPI, on a wide
Xvfb screen where every term's name fits its rectangle.

At 96 DPI the name is drawn with the stock system font, exactly as the
platform draws it. At any other resolution the font's width must follow its
height: the name's ink is as much wider as the resolution is higher (within
a tenth), and stays inside the caption's text rectangle.

The saver starts at a random term. Each run is watched until its first term's
wavefront map is complete; the map, compared with ondelis-render's, tells
which term it is and so which name the caption shows.
"""

import os
import re
import unittest

import test_pixels as pixels
import winelab
from test_pixels import Layout, Renders
from winelab import WM_KEYDOWN, wait_until

lab = None

SCREEN = (1920, 480)
DESKTOP = r"HKCU\Control Panel\Desktop"


def setUpModule():
    global lab
    lab = winelab.start_lab("dpi", needs_render=True, screen=SCREEN)
    pixels.lab = lab  # the renders and the probe's text are made in this lab


def term_names():
    """Every term's name, in the table's order (ondelis-render's --term)."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "optics", "terms.cpp")
    with open(source, encoding="utf-8") as f:
        names = re.findall(r'\{\s*\d+,\s*\d+,\s*"(Z\d+ [^"]*)"', f.read())
    if len(names) != pixels.TERMS:
        raise AssertionError("found %d term names in %s" % (len(names), source))
    return names


def ink_columns(rows):
    """The first and last column with ink, of rows of brightness pairs as
    text_bits gives them; None for no ink."""
    lit = [i // 2 for row in rows for i in range(0, len(row), 2) if row[i:i + 2] != "00"]
    return (min(lit), max(lit)) if lit else None


class CaptionFont(unittest.TestCase):
    renders = {}

    def setUp(self):
        lab.start_afresh()

    def tearDown(self):
        lab.kill_wine()
        lab.set_registry(DESKTOP, "LogPixels", "REG_DWORD", 96)
        lab.kill_wine()

    def at_dpi(self, dpi):
        lab.set_registry(DESKTOP, "LogPixels", "REG_DWORD", dpi)
        lab.kill_wine()

    def first_term(self, dpi):
        """Runs the saver until its first term's map is whole; the term and
        the name's rectangle as rows of yellow brightness."""
        layout = Layout(*SCREEN, dpi=dpi)
        if dpi not in self.renders:
            self.renders[dpi] = Renders(layout)
        renders = self.renders[dpi]
        map_ticks = 2 * layout.H
        offsets = [(y * layout.width + x) * 3 for unit in list(layout.units())[:map_ticks] for x, y in unit]

        def signature(rgb):
            return bytes(b for i in offsets for b in rgb[i:i + 3])

        maps = [signature(renders.render(term, map_ticks).rgb) for term in range(pixels.TERMS)]
        run = lab.start_saver("/s")
        saver = lab.find_saver()

        def placed():
            shot = lab.screenshot()
            seen = signature(shot.rgb)
            return next(((term, shot) for term in range(pixels.TERMS) if maps[term] == seen), None)

        term, shot = wait_until(placed, 120, "a whole wavefront map of the first term", interval=0.2)
        lab.post(saver["hwnd"], WM_KEYDOWN, 0x41, 0)
        self.assertEqual(run.exit_code(60), 0)

        def yellow(rgb):
            r, g, b = rgb
            return "%02X" % g if r == g and b == 0 else "??"

        right = 2 * layout.unit_x - 1
        rows = ["".join(yellow(shot.pixel(x, y)) for x in range(right)) for y in range(layout.band)]
        return term, rows

    def test_96_dpi_keeps_the_stock_font_and_other_resolutions_scale_its_width(self):
        names = term_names()
        stock = {}
        for dpi in (96, 144, 192):
            self.at_dpi(dpi)
            band = 20 * dpi // 96
            for attempt in range(2):
                with self.subTest(dpi=dpi, attempt=attempt):
                    term, rows = self.first_term(dpi)
                    name = names[term]
                    self.assertFalse(any(row.strip("0") for row in rows[band - 2:]),
                                     "%r reaches out of its text rectangle at %d DPI:\n%s"
                                     % (name, dpi, pixels.sketch(rows)))
                    if dpi == 96:
                        expected = pixels.text_bits(name, band - 2)
                        shown = [row[:len(expected[0])] for row in rows[:band - 2]]
                        self.assertEqual(shown, expected, "%r is drawn\n%s\ninstead of\n%s"
                                         % (name, pixels.sketch(shown), pixels.sketch(expected)))
                        stock[term] = ink_columns(expected)
                        continue
                    if term not in stock:
                        self.at_dpi(96)
                        stock[term] = ink_columns(pixels.text_bits(name, 18))
                        self.at_dpi(dpi)
                    first, last = ink_columns(rows)
                    width = last - first + 1
                    reference = stock[term][1] - stock[term][0] + 1
                    ratio = width / reference
                    print("\n  %d DPI: %r is %d px wide, %.2f times its %d px at 96 DPI"
                          % (dpi, name, width, ratio, reference))
                    expected = {144: 1.4, 192: 1.8}[dpi]
                    self.assertLessEqual(abs(ratio - expected), 0.1 * expected,
                                         "%r at %d DPI is %.2f times as wide as at 96 DPI, not %.1f"
                                         % (name, dpi, ratio, expected))


if __name__ == "__main__":
    unittest.main()
