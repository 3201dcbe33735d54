"""The hack's window shows exactly what ondelis-render draws for the same
size, term, settings and ticks, captions included."""

import re
import signal
import time
import unittest

from xlab import Image, Lab, check_caption_fields, wait_until

lab = None


def setUpModule():
    global lab
    lab = Lab("pixels")
    unittest.addModuleCleanup(lab.stop)
    lab.start()


def caption_rows(dpi):
    """The rows of the caption band's text rectangle."""
    return 20 * dpi // 96 - 2


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
    return path


class WindowPixels(unittest.TestCase):
    def test_two_sizes_two_terms_and_a_32_bit_visual(self):
        # 641 ticks at 320x240 are a whole cycle but its last tick, so the
        # captions still show; 600 at 640x480 reach the first focal image.
        cases = [
            dict(size=(320, 240), depth=24, at=(0, 0), term=4, ticks=641),
            dict(size=(640, 480), depth=32, at=(330, 0), term=13, ticks=600),
        ]
        for case in cases:
            case["window"] = lab.create_window(*case["size"], depth=case["depth"], x=case["at"][0],
                                               y=case["at"][1])
            case["hack"] = lab.hack(["-window-id", hex(case["window"]), "--term", str(case["term"]),
                                     "--ticks", str(case["ticks"])])
        for case in cases:
            with self.subTest(size=case["size"], depth=case["depth"]):
                expected = lab.render(*case["size"], case["term"], case["ticks"])
                lab.wait_for_picture(case["window"], expected)
                self.assertTrue(case["hack"].running(), "--ticks keeps the picture until the hack is ended")
                case["hack"].signal(15)
                self.assertEqual(case["hack"].wait(10), 0)
                self.assertEqual(case["hack"].stderr(), "")

    def test_settings_file_with_options_after_it_winning(self):
        # The --enlarge before the file is overridden by it; the options after
        # it override the file.
        given = write(lab.path("given.ini"), "[ScreenSaver.Ondelis]\nLinear=1\nEnlarge Factor=25\n"
                      "Display Illustration=1\nDefocus=3.0\nAberration=1.5\n")
        meant = write(lab.path("meant.ini"), "[ScreenSaver.Ondelis]\nLinear=1\nEnlarge Factor=25\n"
                      "Display Illustration=0\nDefocus=3.0\nAberration=0.8\n")
        window = lab.create_window(320, 240, x=0, y=250)
        hack = lab.hack(["--window-id", str(window), "--enlarge", "99", "--settings", given, "--no-captions",
                         "--aberration", "0.8", "--term", "7", "--ticks", "300"])
        lab.wait_for_picture(window, lab.render(320, 240, 7, 300, settings=meant))
        hack.signal(15)
        self.assertEqual(hack.wait(10), 0)

    def test_values_outside_the_ranges_take_the_defaults_with_a_warning(self):
        # 200 ticks at 160x120 reach the first focal image, at -defocus; the
        # caption shows the coefficient's text.
        cases = [["--enlarge", "0", "--defocus", "0", "--aberration", "2.5"],
                 ["--enlarge", "-3", "--defocus", "25", "--aberration", "abc"],
                 ["--enlarge", "2147483648", "--defocus", "abc", "--aberration", "0"]]
        runs = []
        for i, args in enumerate(cases):
            window = lab.create_window(160, 120, x=170 * i, y=810)
            runs.append((window, lab.hack(["-window-id", hex(window), "--term", "5", "--ticks", "200"] + args),
                         args))
        expected = lab.render(160, 120, 5, 200)
        for window, hack, args in runs:
            with self.subTest(args=args):
                lab.wait_for_picture(window, expected)
                hack.signal(15)
                self.assertEqual(hack.wait(10), 0)
                warnings = hack.stderr().splitlines()
                self.assertEqual(len(warnings), 3, warnings)
                for warning, default in zip(warnings, ("using 10", "using 5.0", "using 2.0")):
                    self.assertTrue(warning.startswith("ondelis: warning: ") and warning.endswith(default),
                                    warning)
                lab.xwin_command("destroy %x" % window)
        # A settings file's values are taken as the file holds them, as the
        # saver and the renderer take them.
        odd = write(lab.path("odd.ini"), "[ScreenSaver.Ondelis]\nEnlarge Factor=0\nDefocus=25\n"
                    "Aberration=abc\n")
        window = lab.create_window(160, 120, x=510, y=810)
        hack = lab.hack(["-window-id", hex(window), "--term", "5", "--ticks", "200", "--settings", odd])
        odd_picture = lab.render(160, 120, 5, 200, settings=odd)
        self.assertNotEqual(odd_picture.rgb, expected.rgb)
        lab.wait_for_picture(window, odd_picture)
        hack.signal(15)
        self.assertEqual((hack.wait(10), hack.stderr()), (0, ""))
        lab.xwin_command("destroy %x" % window)

    def test_fps_shows_the_pace_beside_the_pictures_and_counts_only_the_ticks(self):
        # The corner under the caption band that the disc leaves black.
        box = (2, 22, 66, 35)
        lit = lambda r, g, b: r or g or b  # noqa: E731
        window = lab.create_window(640, 480, x=490, y=490)
        started = time.monotonic()
        hack = lab.hack(["-window-id", hex(window), "--term", "3", "--ticks", "150", "-fps"])
        expected = lab.render(640, 480, 3, 150)
        self.assertEqual(expected.count(lit, box), 0)

        def pictures_and_pace():
            shown = lab.dump(window)
            if shown is None or shown.count(lit, box) < 20:
                return False
            # Everything but the box is the renderer's picture.
            rows = [shown.rgb[y * 640 * 3:(y + 1) * 640 * 3] for y in range(480)]
            for y in range(box[1], box[3]):
                rows[y] = rows[y][:box[0] * 3] + bytes((box[2] - box[0]) * 3) + rows[y][box[2] * 3:]
            return b"".join(rows) == expected.rgb

        wait_until(pictures_and_pace, 120, "the pictures and the frame rate", interval=0.25)
        done = time.monotonic()
        time.sleep(1.5)  # the finished picture is held: that time must not count
        hack.signal(15)
        self.assertEqual(hack.wait(10), 0)
        match = re.fullmatch(r"ondelis: 150 ticks in ([0-9.]+) s, ([0-9.]+) per second\n", hack.stderr())
        self.assertIsNotNone(match, hack.stderr())
        seconds, rate = float(match.group(1)), float(match.group(2))
        self.assertLess(seconds, done - started + 0.1)
        self.assertAlmostEqual(rate, 150 / seconds, delta=0.02 * rate)
        lab.xwin_command("destroy %x" % window)

    def test_exact_optics_draws_the_renderers_exact_pixels(self):
        # A whole cycle at 240x220 but its last tick.
        exact = write(lab.path("exact.ini"), "[ScreenSaver.Ondelis]\nExact Optics=1\n")
        window = lab.create_window(240, 220, x=980, y=0)
        hack = lab.hack(["--window-id", str(window), "--optics", "exact", "--term", "15", "--ticks", "549"])
        expected = lab.render(240, 220, 15, 549, settings=exact)
        self.assertNotEqual(expected.rgb, lab.render(240, 220, 15, 549).rgb)
        lab.wait_for_picture(window, expected)
        hack.signal(15)
        self.assertEqual((hack.wait(10), hack.stderr()), (0, ""))
        lab.xwin_command("destroy %x" % window)

    def test_a_term_by_its_z_number(self):
        # Z12 is row 7 of the table; 200 ticks at 160x120 reach its first
        # focal image under the caption that names it.
        expected = lab.render(160, 120, 7, 200)
        for option, term in (("--term", "Z12"), ("-term", "z12")):
            with self.subTest(term=term):
                window = lab.create_window(160, 120, x=1100, y=810)
                hack = lab.hack(["-window-id", hex(window), option, term, "--ticks", "200"])
                lab.wait_for_picture(window, expected)
                hack.signal(15)
                self.assertEqual((hack.wait(10), hack.stderr()), (0, ""))
                lab.xwin_command("destroy %x" % window)

    def test_resize_restarts_the_term_at_the_new_layout(self):
        window = lab.create_window(320, 240, x=0, y=500)
        hack = lab.hack(["-window-id", hex(window), "--term", "2", "--ticks", "150"])
        lab.wait_for_picture(window, lab.render(320, 240, 2, 150))
        self.assertEqual(lab.xwin_command("resize %x 400 300" % window), "ok")
        lab.wait_for_picture(window, lab.render(400, 300, 2, 150))
        hack.signal(15)
        self.assertEqual(hack.wait(10), 0)

    def test_a_resize_storm_ends_at_the_last_size_and_yields_to_sigterm(self):
        # 300 size changes within about a second, ten at a time, most of them
        # larger than the screen: the picture is the last size's soon after,
        # and SIGTERM right after a storm ends the hack at once, whatever it
        # still has queued. (A restart at every size would take seconds for each.)
        window = lab.create_window(1000, 800, x=0, y=0)
        self.addCleanup(lab.xwin_command, "destroy %x" % window)
        hack = lab.hack(["-window-id", hex(window), "--term", "5", "--ticks", "20"])
        lab.wait_for_picture(window, lab.render(1000, 800, 5, 20))
        expected = lab.render(1100, 900, 5, 20)

        def storm(final):
            for group in range(30):
                sizes = [(1500 + (37 * i) % 420, 1000 + (23 * i) % 200) for i in range(group * 10, group * 10 + 10)]
                if group == 29:
                    sizes[-1] = final
                self.assertEqual(lab.xwin_commands(["resize %x %d %d" % ((window,) + size) for size in sizes]),
                                 ["ok"] * 10)
                time.sleep(0.03)

        storm((1100, 900))
        lab.wait_for_picture(window, expected, timeout=3)
        storm((1000, 800))
        hack.signal(signal.SIGTERM)
        self.assertEqual(hack.wait(2), 0)
        self.assertEqual(hack.stderr(), "")

    def test_captions_keep_apart_in_small_windows_and_at_high_resolution(self):
        # The settings programs' previews and a window at the desktop's
        # Xft.dpi of 192: the renderer's pixels, with "n = N   m = M" whole
        # and no field's ink reaching another's.
        for size, dpi in (((444, 249), 96), ((480, 300), 96), ((1024, 768), 192)):
            with self.subTest(size=size, dpi=dpi):
                resources = write(lab.path("dpi-%d" % dpi), "Xft.dpi: %d\n" % dpi)
                window = lab.create_window(*size)
                hack = lab.hack(["-window-id", hex(window), "--term", "13", "--ticks", "1"],
                                env={"XENVIRONMENT": resources})
                lab.wait_for_picture(window, lab.render(*size, 13, 1, dpi=dpi))
                hack.signal(15)
                self.assertEqual(hack.wait(10), 0)
                shown = lab.dump(window)
                self.assertIsNotNone(shown)
                check_caption_fields(self, shown, caption_rows(dpi), lab.render(2000, 300, 13, 1, dpi=dpi))
                lab.xwin_command("destroy %x" % window)


class SixteenBitScreen(unittest.TestCase):
    def test_colours_keep_the_high_bits_of_each_channel(self):
        small = Lab("pixels16", screen=(400, 300), depth=16)
        self.addCleanup(small.stop)
        small.start()
        window = small.create_window(320, 240)
        hack = small.hack(["-window-id", hex(window), "--term", "6", "--ticks", "300"])
        full = lab.render(320, 240, 6, 300)
        # 5 bits of red, 6 of green, 5 of blue, read back with zero low bits.
        kept = bytes(value & (0xFC if i % 3 == 1 else 0xF8) for i, value in enumerate(full.rgb))
        small.wait_for_picture(window, Image(320, 240, kept))
        hack.signal(15)
        self.assertEqual(hack.wait(10), 0)
