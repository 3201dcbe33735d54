"""What the full-screen saver draws, pixel for pixel, against the headless
renderer ondelis-render.

The saver runs in a small Wine virtual desktop. It starts on a black screen at
a random term and draws one row or column per tick, so a screenshot shows the
screen after some unknown number of ticks. Each screenshot is first placed:
every row or column that a tick draws (a "unit") is compared with the finished
pictures of all 22 terms, which gives the current term and how many of its
units are done. The renderer, started at the saver's first term, then renders
exactly that many ticks (give or take two, for a screenshot taken between a
tick's drawing and its reaching the screen), and the whole screen must agree
with the closest of those renders, except the caption text (set in another
font) and the one-pixel neighbourhoods of the section's two diagonals.
"""

import os
import subprocess
import time
import unittest

import labkit
import winelab
from winelab import read_png, run_dialog_driver, wait_until

TERMS = 22
CAPTION_ROWS = 20

lab = None


def setUpModule():
    global lab
    lab = winelab.start_lab("pixels", needs_render=True, screen=(640, 480))


class Layout:
    def __init__(self, width, height, defocus=5.0, dpi=96):
        self.width, self.height = width, height
        self.dpi = dpi
        band = 20 * min(max(dpi, 48), 960) // 96
        self.band = band
        ux = width // 6
        uy = (height - band) // 4
        self.unit_x = ux
        self.map_center = (ux, uy + band)
        self.section_center = (4 * ux, uy + band)
        self.focus_centers = [(ux, 3 * uy + band), (3 * ux, 3 * uy + band), (5 * ux, 3 * uy + band)]
        self.R = ux - 1
        self.W = 2 * ux - 1
        self.H = uy - 1
        # The disc keeps four rows for its legend; on wide areas, a tenth of H.
        self.disc_R = self.R if self.H - self.R >= 4 else max(0, self.H - max(4, self.H // 10))
        self.defocus = defocus
        self.ticks_per_term = 8 * self.H + 2 * self.W

    def units(self):
        """The pixels each tick of a term draws, in tick order."""
        R, W, H, D = self.R, self.W, self.H, self.disc_R
        mx, my = self.map_center
        for r in range(-H, H):
            yield [(mx + c, my + r) for c in range(-D, D) if c * c + r * r <= D * D]
        cx, cy = self.section_center
        for c in range(-W, W):
            yield [(cx + c, cy + r) for r in range(-H, H)]
        for fx, fy in self.focus_centers:
            for r in range(-H, H):
                yield [(fx + c, fy + r) for c in range(-R, R)]

    def diagonals(self):
        """The one-pixel neighbourhoods of the section's two diagonals."""
        cx, cy = self.section_center
        R, H = self.R, self.H
        near = set()
        for (x0, y0), (x1, y1) in (((cx - R, cy - H), (cx + R - 1, cy + H - 1)),
                                   ((cx - R, cy + H - 1), (cx + R - 1, cy - H))):
            steps = max(abs(x1 - x0), abs(y1 - y0), 1) * 4
            for i in range(steps + 1):
                x = x0 + (x1 - x0) * i / steps
                y = y0 + (y1 - y0) * i / steps
                for px in (int(x), int(x) + 1):
                    for py in (int(y), int(y) + 1):
                        for dx in (-1, 0, 1):
                            for dy in (-1, 0, 1):
                                near.add((px + dx, py + dy))
        return near

    def guides(self):
        """Pixels that a term draws over its pictures after drawing them: plane
        markers, centre crosses and the section's ticks. Mid-cycle they show
        neither term's finished picture, so placing a screenshot ignores them."""
        cx, cy = self.section_center
        W, H = self.W, self.H
        marker = int(W * self.defocus / 20.0)
        points = set()
        for x in (cx - marker, cx, cx + marker):
            points.update((x, y) for y in range(cy - H, cy + H))
        for fx, fy in self.focus_centers:
            points.update((fx, y) for y in range(fy - 5, fy + 5))
            points.update((x, fy) for x in range(fx - 5, fx + 5))
        for i in range(20):
            w = int(W * i / 20.0)
            for x in (cx - w, cx + w):
                points.update((x, y) for y in range(cy - H, cy - H + 5))
                points.update((x, y) for y in range(cy + H - 5, cy + H))
        for j in range(10):
            h = int(H * j / 10.0)
            for y in (cy - h, cy + h):
                points.update((x, y) for x in range(cx - W, cx - W + 5))
                points.update((x, y) for x in range(cx + W - 6, cx + W - 1))
        return points


class Renders:
    """ondelis-render's pictures, cached for the test run."""

    def __init__(self, layout, settings=None):
        self.layout = layout
        self.settings = settings
        self.cache = {}
        self.directory = lab.path("renders-%dx%d-%d" % (layout.width, layout.height, len(os.listdir(lab.root))))
        self.directory += "-%d" % layout.dpi
        os.makedirs(self.directory)

    def render(self, term, ticks):
        key = (term, ticks)
        if key not in self.cache:
            out = os.path.join(self.directory, "t%d-n%d.png" % key)
            argv = [winelab.Paths.render, "--size", "%dx%d" % (self.layout.width, self.layout.height),
                    "--dpi", str(self.layout.dpi), "--term", str(term), "--ticks", str(ticks), "--out", out]
            if self.settings:
                argv[1:1] = ["--settings", self.settings]
            subprocess.run(argv, check=True, timeout=300, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.cache[key] = read_png(out)
        return self.cache[key]

    def finished(self, term):
        return self.render(term, self.layout.ticks_per_term)


class Placer:
    """Finds the term and tick count that a screenshot shows."""

    def __init__(self, layout, renders):
        self.layout = layout
        self.units = list(layout.units())
        ignored = layout.guides() | layout.diagonals()
        width = layout.width
        self.offsets = [[(y * width + x) * 3 for x, y in unit if (x, y) not in ignored] for unit in self.units]
        self.finished = [self.signature(renders.finished(term).rgb) for term in range(TERMS)]
        self.black = self.signature(bytes(width * layout.height * 3))

    def signature(self, rgb):
        return [bytes(b for i in offsets for b in rgb[i:i + 3]) for offsets in self.offsets]

    def place(self, shot, first_cycle):
        """(term, the numbers of units done that explain the shot best, how many
        units they explain), or None while the shot fits more than one term
        equally well (early in a term, when its few drawn pixels may look like
        another's). Units that look the same in both terms make the number of
        units done ambiguous; every tied number is returned."""
        seen = self.signature(shot.rgb)
        per_term = []
        for term in range(TERMS):
            current = self.finished[term]
            previous = self.black if first_cycle else self.finished[(term - 1) % TERMS]
            fits_current = [a == b for a, b in zip(seen, current)]
            fits_previous = [a == b for a, b in zip(seen, previous)]
            # Units done: a prefix fits the current term, the rest the previous one.
            score = sum(fits_previous)
            best = (term, [0], score)
            for done in range(1, len(seen) + 1):
                score += fits_current[done - 1] - fits_previous[done - 1]
                if score > best[2]:
                    best = (term, [done], score)
                elif score == best[2]:
                    best[1].append(done)
            per_term.append(best)
        top = max(score for _, _, score in per_term)
        winners = [entry for entry in per_term if entry[2] == top]
        return winners[0] if len(winners) == 1 else None


def differences(shot, expected, layout, ignored):
    found = []
    for y in range(layout.band, layout.height):
        row = y * layout.width * 3
        a = shot.rgb[row:row + layout.width * 3]
        b = expected.rgb[row:row + layout.width * 3]
        if a == b:
            continue
        for x in range(layout.width):
            if a[x * 3:x * 3 + 3] != b[x * 3:x * 3 + 3] and (x, y) not in ignored:
                found.append((x, y, tuple(a[x * 3:x * 3 + 3]), tuple(b[x * 3:x * 3 + 3])))
    return found


def caption_colours(shot, layout):
    """Which of the three caption colours appear in their rectangles; None when
    the band is black (between two terms)."""
    ux = layout.unit_x
    band = shot.rgb[:CAPTION_ROWS * layout.width * 3]
    if not any(band):
        return None

    def present(colour, x0, x1):
        return any(shot.pixel(x, y) == colour for y in range(0, CAPTION_ROWS - 2) for x in range(x0, x1))

    return (present((255, 255, 0), 0, 2 * ux - 1), present((255, 0, 255), 2 * ux, 3 * ux),
            present((0, 255, 255), 3 * ux, 6 * ux - 1))


FORMULA_PREFIX = "\u03a8=2.0*\u03bb/2\u03c0*"  # what the formula line starts with for "2.0"


def text_bits(text, height, env=None):
    """The text as the platform draws it with the stock system font, white on
    black: rows of brightness values, two hex digits a pixel."""
    hexed = "".join("%04X" % ord(c) for c in text)
    out = lab.wine([lab.probe_exe, "textbits", hexed, str(height)], env=env).stdout.decode("latin-1").split()
    if not out or not out[0] == "textbits":
        raise AssertionError("probe textbits printed %r" % out)
    return out[3:3 + height]


def formula_start(shot, expected, ellipsis_width):
    """The start of the cyan formula line in the screenshot and of `expected`
    (text_bits of what the line starts with), both in text_bits' form and,
    where the line's room ends in an ellipsis sooner, both cut before it. The
    line is found by its first cyan ink, aligned with the first ink of
    `expected`; "??" for a pixel that is no shade of cyan on black."""
    rows = CAPTION_ROWS - 2
    spans, _, _ = labkit.caption_ink(shot, rows)
    if spans["formula"] is None:
        return None, expected
    lit = [i // 2 for row in expected for i in range(0, len(row), 2) if row[i:i + 2] != "00"]
    x0 = spans["formula"][0] - min(lit)
    width = min(len(expected[0]) // 2, spans["formula"][1] + 1 - ellipsis_width - x0)
    if 2 * width < len(expected[0]) // 2:
        return None, expected  # too little of the line to tell

    def brightness(rgb):
        r, g, b = rgb
        return "%02X" % g if r == 0 and g == b else "??"

    seen = ["".join(brightness(shot.pixel(x, y)) for x in range(x0, x0 + width)) for y in range(rows)]
    return seen, [row[:2 * width] for row in expected]


def sketch(bits):
    """Rows of text_bits or formula_start as a picture: '#' lit, '.' dark."""
    return "\n".join("".join("." if row[i:i + 2] == "00" else "#" for i in range(0, len(row), 2)) for row in bits)


class PixelCase(unittest.TestCase):
    def watch(self, size, settings=None, cycles=1, min_shots=6):
        """Runs the saver in a virtual desktop of `size` and checks screenshots
        until `cycles` term changes have been seen; returns the screenshots."""
        layout = Layout(*size, defocus=getattr(self, "defocus", 5.0))
        renders = Renders(layout, settings)
        placer = Placer(layout, renders)
        diagonals = layout.diagonals()

        lab.kill_wine()
        wait_until(lambda: not self.desktop_exists(), 30, "the previous desktop to close")
        lab.spawn(["wine", "explorer", "/desktop=ondelis,%dx%d" % size, winelab.windows_path(lab.saver), "/s"],
                  "desktop")
        window = lab.x_window("ondelis - Wine desktop")

        shots, report = [], []
        first_term = None
        terms_seen = []
        deadline = time.monotonic() + 60 + cycles * layout.ticks_per_term * 0.05
        # Enough shots, and a few of them after the last term change, so that
        # pictures of the new term drawn over the old one are among them.
        while (len(set(terms_seen)) <= cycles or terms_seen.count(terms_seen[-1]) < 3
               or len(shots) < min_shots):
            self.assertLess(time.monotonic(), deadline, "the saver did not get through %d terms: %s"
                            % (cycles, report))
            shot = lab.screenshot(window)
            self.assertEqual((shot.width, shot.height), size)
            if first_term is None:
                placed = placer.place(shot, first_cycle=True)
                if placed is None:
                    continue  # nothing drawn yet, or too little to tell the term
                first_term = placed[0]
            else:
                placed = placer.place(shot, first_cycle=False)
                if all(seen == first_term for seen in terms_seen):
                    # Still the first term over the black screen, unless the
                    # second term has begun.
                    first = placer.place(shot, first_cycle=True)
                    if first is not None and first[0] == first_term and (placed is None or first[2] >= placed[2]):
                        placed = first
                if placed is None:
                    continue
            term, done, _ = placed
            cycle = (term - first_term) % TERMS
            # Give or take two ticks: the screenshot may fall between a tick's
            # drawing and its reaching the screen.
            candidates = sorted({cycle * layout.ticks_per_term + d + k for d in done for k in range(-2, 3)})
            candidates = [n for n in candidates if n >= 0]
            self.assertLessEqual(len(candidates), 60, "screenshot %d cannot be placed" % len(shots))
            best = min(((differences(shot, renders.render(first_term, n), layout, diagonals), n)
                        for n in candidates), key=lambda pair: len(pair[0]))
            strays, n = best
            on_diagonals = sum(1 for x, y, _, _ in differences(shot, renders.render(first_term, n), layout, set())
                               if (x, y) in diagonals)
            report.append("term %d tick %d: %d stray pixels %s, %d differences on the diagonals"
                          % (term, n, len(strays), strays[:6], on_diagonals))
            # Both programs compute every pixel with the same functions in the
            # same order: any difference is a fault.
            self.assertFalse(strays, "screenshot %d (term %d after %d ticks) differs from the render in %d "
                             "pixels (x, y, seen, rendered): %s" % (len(shots), term, n, len(strays), strays[:10]))
            terms_seen.append(term)
            shots.append(shot)
        print("\n  %dx%d, first term %d:\n    %s" % (size[0], size[1], first_term, "\n    ".join(report)))
        return layout, shots

    def desktop_exists(self):
        out = subprocess.run(["xdotool", "search", "--name", "^ondelis - Wine desktop$"], env=lab.env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30).stdout
        return bool(out.split())

    def tearDown(self):
        lab.kill_wine()


class Pixels(PixelCase):
    def test_screen_matches_the_render_tick_for_tick(self):
        if os.path.exists(lab.control_ini):
            os.remove(lab.control_ini)
        for size in ((320, 240), (400, 300)):
            with self.subTest(size=size):
                layout, shots = self.watch(size)
                colours = [caption_colours(shot, layout) for shot in shots]
                self.assertIn((True, True, True), colours)
                for found in colours:
                    self.assertIn(found, (None, (True, True, True)), "yellow, magenta and cyan captions")
                # The Greek letters appear as glyphs, not as the bytes of another
                # code page: the line starts exactly as the platform draws it.
                expected = text_bits(FORMULA_PREFIX, CAPTION_ROWS - 2)
                ellipsis = len(text_bits("...", CAPTION_ROWS - 2)[0]) // 2
                for shot, found in zip(shots, colours):
                    if found is not None:
                        seen, shown = formula_start(shot, expected, ellipsis)
                        self.assertEqual(seen, shown)
                        # The three fields a column apart in the system font too.
                        spans, _, _ = labkit.caption_ink(shot, CAPTION_ROWS - 2)
                        self.assertLess(spans["name"][1] + 1, spans["indices"][0])
                        self.assertLess(spans["indices"][1] + 1, spans["formula"][0])

    def test_settings_saved_by_the_dialog_change_the_next_run(self):
        if os.path.exists(lab.control_ini):
            os.remove(lab.control_ini)
        # Linear brightness, no illustrations, another defocus and gain, and
        # the exact optics.
        _, code = run_dialog_driver(lab, "/c", ["click:3007", "click:3005", "set:3009:3.5", "set:3006:25",
                                                "click:3010", "cmd:1"])
        self.assertEqual(code, "1")
        settings = lab.path("settings.ini")
        with open(lab.control_ini, "rb") as source, open(settings, "wb") as target:
            target.write(source.read())
        with open(settings, "rb") as f:
            self.assertIn(b"Exact Optics=1", f.read())
        self.defocus = 3.5
        layout, shots = self.watch((320, 240), settings=settings, min_shots=3)
        for shot in shots:
            self.assertFalse(any(shot.rgb[:CAPTION_ROWS * layout.width * 3]), "the caption band stays black")
        # The same moment with the defaults would look different.
        default = Renders(layout).finished(0)
        changed = Renders(layout, settings).finished(0)
        self.assertNotEqual(default.rgb, changed.rgb)


class UserText(PixelCase):
    def test_aberration_text_draws_as_typed_in_the_ansi_code_page(self):
        # The settings file holds the user's text in the system's ANSI code
        # page, which Wine takes from the locale.
        cases = (("C.UTF-8", "cp1252", "1.5 \u00b5m"),
                 ("ja_JP.UTF-8", "cp932", "1.5 \u6ce2\u9577"))
        size = (400, 300)
        layout = Layout(*size)
        for locale, code_page, text in cases:
            with self.subTest(locale=locale):
                stored = ("[ScreenSaver.Ondelis]\r\nAberration=%s\r\n" % text).encode(code_page)
                with open(lab.control_ini, "wb") as f:
                    f.write(stored)
                env = {"LC_ALL": locale}
                expected = text_bits("\u03a8=%s*\u03bb/2\u03c0*" % text, CAPTION_ROWS - 2, env=env)

                lab.kill_wine()
                wait_until(lambda: not self.desktop_exists(), 30, "the previous desktop to close")
                lab.spawn(["wine", "explorer", "/desktop=ondelis,%dx%d" % size, winelab.windows_path(lab.saver),
                           "/s"], "desktop", env=env)
                window = lab.x_window("ondelis - Wine desktop")
                # The first tick writes the captions.
                shot = wait_until(lambda: (lambda shot: shot if caption_colours(shot, layout) == (True, True, True)
                                           else None)(lab.screenshot(window)), 60, "the captions", interval=0.2)
                seen, shown = formula_start(shot, expected, len(text_bits("...", CAPTION_ROWS - 2, env=env)[0]) // 2)
                if seen != shown:
                    self.fail("the formula line starts\n%s\ninstead of\n%s" % (sketch(seen or []), sketch(shown)))
                with open(lab.control_ini, "rb") as f:
                    self.assertEqual(f.read(), stored)


if __name__ == "__main__":
    unittest.main()
