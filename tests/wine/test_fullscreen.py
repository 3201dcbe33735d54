"""The full-screen saver window: its shape, the cursor, a second start, and the
input rules that close it or leave it running."""

import os
import time
import unittest

import winelab
from winelab import (SC_NEXTWINDOW, SC_PREVWINDOW, SC_SCREENSAVE, WM_ACTIVATEAPP, WM_SYSCOMMAND,
                     wait_until)

WM_POWER = 0x0048
WM_POWERBROADCAST = 0x0218

lab = None


def setUpModule():
    global lab
    lab = winelab.start_lab("fullscreen", screen=(640, 480))


class SaverCase(unittest.TestCase):
    def start(self):
        self.run_ = lab.start_saver("/s")
        self.hwnd = int(lab.find_saver()["hwnd"])
        wait_until(lambda: lab.probe("foreground")["hwnd"] == str(self.hwnd), 30, "the saver in front")
        self.assertTrue(lab.settle(self.hwnd))
        return self.hwnd

    def assertStays(self, why):
        # Input from the X server reaches the saver's queue when its process
        # reads X events, which is not ordered with the probe's round trips:
        # give it a while, then make sure everything queued has been served.
        time.sleep(1.0)
        self.assertTrue(lab.settle(self.hwnd), "the saver closed after %s" % why)
        self.assertFalse(self.run_.ended(), "the saver ended after %s" % why)

    def assertCloses(self, why):
        self.assertEqual(self.run_.exit_code(30), 0, "after %s" % why)

    def tearDown(self):
        run = getattr(self, "run_", None)
        if run is not None and not run.ended():
            lab.kill_wine()


class Window(SaverCase):
    def test_topmost_popup_over_the_clip_box_with_the_cursor_hidden(self):
        # Put the pointer over a window with an arrow cursor first, so that the
        # hidden cursor is a change the saver made.
        stop = lab.path("stop-window")
        other = lab.spawn(["wine", lab.probe_exe, "window", "Other", winelab.windows_path(stop)], "window")
        other.wait_line("window hwnd=", 60)
        lab.xdotool("mousemove", 60, 60)
        wait_until(lambda: lab.cursor()[3] != 0, 30, "an arrow cursor over the other window")
        screen = lab.probe("screen")["clip"]
        self.assertEqual(screen, "0,0,640,480")

        hwnd = self.start()
        facts = lab.probe("info", hwnd)
        self.assertEqual(facts["class"], "WindowsScreenSaverClass")
        self.assertEqual(facts["title"], "Screen Saver")
        self.assertEqual(int(facts["style"], 16), 0x96000000)
        self.assertTrue(int(facts["exstyle"], 16) & 0x8, "WS_EX_TOPMOST")
        self.assertEqual(facts["window"], screen)
        self.assertEqual(facts["client"], screen)
        self.assertEqual(lab.cursor()[3], 0, "the cursor should be hidden")

        answer = lab.probe("settext", hwnd, "Renamed")
        self.assertEqual((answer["result"], answer["title"]), ("0", "Screen Saver"))
        self.assertStays("WM_SETTEXT")
        with open(stop, "w"):
            pass

    def test_second_start_ends_with_0_and_the_first_keeps_running(self):
        hwnd = self.start()
        self.assertEqual(lab.run_saver("/s", timeout=30), 0)
        self.assertStays("a second start")
        self.assertEqual(lab.find_saver()["hwnd"], str(hwnd))
        self.assertEqual(lab.probe("foreground")["hwnd"], str(hwnd))


class QuickStarts(SaverCase):
    def test_two_starts_within_milliseconds_give_exactly_one_saver(self):
        # Without one step for finding a running saver and creating one, most
        # such pairs opened two windows.
        for attempt in range(5):
            with self.subTest(attempt=attempt):
                pair = lab.spawn(["wine", lab.probe_exe, "pair", "300000", winelab.windows_path(lab.saver),
                                  "/s"], "saver pair")
                try:
                    pair.wait_line("started", 60)
                    self.assertEqual(pair.wait_line("first ", 60), "first exit=0 windows=1")
                    self.hwnd = int(lab.find_saver()["hwnd"])
                    self.assertTrue(lab.settle(self.hwnd), "no saver left running")
                    self.assertEqual(lab.probe("count", winelab.SAVER_CLASS, winelab.SAVER_TITLE)["n"], "1")
                    lab.post(self.hwnd, winelab.WM_KEYDOWN, 0x41, 0)
                    self.assertEqual(pair.wait_line("second ", 60), "second exit=0")
                finally:
                    pair.end()
                    if not pair.has_line("second "):
                        lab.kill_wine()


class LongCaption(SaverCase):
    def test_a_127_byte_aberration_text_draws_without_harm(self):
        # The formula line then needs far more than the caption's 128 bytes.
        with open(lab.control_ini, "wb") as f:
            f.write(b"[ScreenSaver.Ondelis]\r\nAberration=1.5" + b"7" * 124 + b"\r\n")
        try:
            self.start()
            self.assertStays("the first ticks with a long caption")
            # Through the first term change, which writes the caption again.
            time.sleep(3)
            self.assertStays("more ticks with a long caption")
            lab.post(self.hwnd, winelab.WM_KEYDOWN, 0x41, 0)
            self.assertCloses("a key")
        finally:
            os.remove(lab.control_ini)


class Closing(SaverCase):
    def test_input_and_events_that_close(self):
        actions = [
            ("a key", lambda: lab.xdotool("key", "a")),
            ("a mouse button", lambda: lab.xdotool("click", "1")),
            ("travel of 3 across and 2 down", lambda: lab.xdotool("mousemove_relative", "--", 3, 2)),
            ("travel of 5 back", lambda: lab.xdotool("mousemove_relative", "--", -5, 0)),
            ("another window taking the foreground", self.other_window),
            ("WM_ACTIVATEAPP 0", lambda: lab.post(self.hwnd, WM_ACTIVATEAPP, 0, 0)),
            ("WM_POWER 3", lambda: lab.post(self.hwnd, WM_POWER, 3, 0)),
            ("WM_POWERBROADCAST", lambda: lab.post(self.hwnd, WM_POWERBROADCAST, 7, 0)),
        ]
        for why, action in actions:
            with self.subTest(why):
                self.start()
                action()
                self.assertCloses(why)
                if self.other is not None:
                    self.other.end()
                    self.other = None

    other = None

    def other_window(self):
        self.other = lab.spawn(["wine", lab.probe_exe, "window", "Other", "Z:\\nonexistent\\never"],
                               "window")

    def test_travel_counts_from_the_start_position_not_the_last_message(self):
        self.start()
        # Back and forth: 12 pixels of path, never more than 2 from the start.
        for dx in (2, -2, 2, -2, 2, -2):
            lab.move_mouse(dx, 0)
        self.assertStays("travel back and forth")
        # Slow drift in single steps adds up to 3 across and 1 down: still 4.
        for dx, dy in ((1, 0), (1, 1), (1, 0)):
            lab.move_mouse(dx, dy)
        self.assertStays("a drift of 3 across and 1 down")
        # One more pixel is 5 from the start, though only 1 from the last message.
        lab.xdotool("mousemove_relative", "--", 1, 0)
        self.assertCloses("a drift of 4 across and 1 down")

    def test_messages_that_leave_it_running(self):
        hwnd = self.start()
        for msg, wparam, why in [
            (WM_ACTIVATEAPP, 1, "WM_ACTIVATEAPP 1"),
            (WM_SYSCOMMAND, SC_SCREENSAVE, "SC_SCREENSAVE"),
            (WM_SYSCOMMAND, SC_NEXTWINDOW, "SC_NEXTWINDOW"),
            (WM_SYSCOMMAND, SC_PREVWINDOW, "SC_PREVWINDOW"),
            (WM_POWER, 1, "WM_POWER 1"),
            (WM_POWER, 2, "WM_POWER 2"),
        ]:
            with self.subTest(why):
                self.assertTrue(lab.post(hwnd, msg, wparam, 0))
                self.assertTrue(lab.settle(hwnd), "the saver closed after %s" % why)
                self.assertFalse(self.run_.ended(), why)


if __name__ == "__main__":
    unittest.main()
