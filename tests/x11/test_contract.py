"""The hack's contract with the saver daemon and with a user: where it draws,
how it ends, and how it answers bad input."""

import os
import random
import signal
import time
import unittest

from xlab import Lab, wait_until

lab = None


def setUpModule():
    global lab
    lab = Lab("contract")
    unittest.addModuleCleanup(lab.stop)
    lab.start()


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def lit(window, box=None):
    """How many pixels of the window are not black; 0 while it cannot be read."""
    shown = lab.dump(window)
    return shown.count(lambda r, g, b: r or g or b, box) if shown is not None else 0


def waiting_on_the_server(pid, quiet=0.5):
    """Whether the hack has slept in one wait for `quiet` seconds: its tick
    timer wakes it a hundred times a second, so only a write that the server
    does not take keeps it still that long."""
    def switches():
        with open("/proc/%d/status" % pid) as f:
            return next(line for line in f if line.startswith("voluntary_ctxt_switches"))
    before = switches()
    time.sleep(quiet)
    return switches() == before


def wait_for_own_window():
    return wait_until(lambda: lab.find_window("Ondelis"), 30, "the hack's window")


class Targets(unittest.TestCase):
    def test_root_takes_the_daemons_window_in_hex_and_decimal(self):
        windows = [lab.create_window(200, 150, x=0, y=0), lab.create_window(200, 150, x=210, y=0)]
        hacks = [lab.hack(["-root", "--term", "0", "--ticks", "40"], env={"XSCREENSAVER_WINDOW": hex(windows[0])}),
                 lab.hack(["--root", "--term", "0", "--ticks", "40"], env={"XSCREENSAVER_WINDOW": str(windows[1])})]
        expected = lab.render(200, 150, 0, 40)
        for window, hack in zip(windows, hacks):
            lab.wait_for_picture(window, expected)
            hack.signal(signal.SIGTERM)
            self.assertEqual(hack.wait(10), 0)
        self.assertEqual(lab.xwin_command("destroy %x" % windows[0]), "ok")
        self.assertEqual(lab.xwin_command("destroy %x" % windows[1]), "ok")

    def test_root_without_the_daemon_finds_the_virtual_root(self):
        window = lab.create_window(200, 150, x=420, y=0)
        self.assertEqual(lab.xwin_command("vroot %x" % window), "ok")
        hack = lab.hack(["-root", "--term", "9", "--ticks", "40"])
        lab.wait_for_picture(window, lab.render(200, 150, 9, 40))
        hack.signal(signal.SIGTERM)
        self.assertEqual(hack.wait(10), 0)
        self.assertEqual(lab.xwin_command("destroy %x" % window), "ok")

    def test_window_id_wins_over_root(self):
        named = lab.create_window(200, 150, x=630, y=0)
        other = lab.create_window(200, 150, x=840, y=0)
        hack = lab.hack(["--window-id", hex(named), "-root", "--term", "3", "--ticks", "20"],
                        env={"XSCREENSAVER_WINDOW": hex(other)})
        lab.wait_for_picture(named, lab.render(200, 150, 3, 20))
        self.assertEqual(lit(other), 0)
        hack.signal(signal.SIGTERM)
        self.assertEqual(hack.wait(10), 0)
        for window in (named, other):
            self.assertEqual(lab.xwin_command("destroy %x" % window), "ok")


class OwnWindow(unittest.TestCase):
    def test_draws_the_picture_and_then_waits_without_spinning(self):
        hack = lab.hack(["-geometry", "300x200", "--term", "1", "--ticks", "30"])
        window = wait_for_own_window()
        lab.wait_for_picture(window, lab.render(300, 200, 1, 30))
        before = cpu_seconds(hack.proc.pid)
        time.sleep(1.0)
        self.assertLess(cpu_seconds(hack.proc.pid) - before, 0.2, "an idle hack must not spin")
        self.assertEqual(lab.xwin_command("key %x q" % window), "ok")
        self.assertEqual(hack.wait(10), 0)
        self.assertIsNone(lab.find_window("Ondelis"))

    def test_keys_and_the_close_button_end_it(self):
        endings = [("key", "Q"), ("key", "Escape"), ("key", "c ctrl"), ("close", None)]
        for command, key in endings:
            with self.subTest(command=command, key=key):
                hack = lab.hack(["-geometry", "200x150"])
                window = wait_for_own_window()
                line = "%s %x" % (command, window) + (" " + key if key else "")
                self.assertEqual(lab.xwin_command(line), "ok")
                self.assertEqual(hack.wait(10), 0)
                self.assertIsNone(lab.find_window("Ondelis"))

    def test_a_key_other_than_the_quit_keys_is_ignored(self):
        hack = lab.hack(["-geometry", "200x150"])
        window = wait_for_own_window()
        self.assertEqual(lab.xwin_command("key %x a" % window), "ok")
        time.sleep(0.5)
        self.assertTrue(hack.running())
        hack.signal(signal.SIGTERM)
        self.assertEqual(hack.wait(10), 0)


class Endings(unittest.TestCase):
    def test_sigterm_while_drawing_and_sigint_while_holding(self):
        for number, args in ((signal.SIGTERM, []), (signal.SIGINT, ["--ticks", "5"])):
            with self.subTest(signal=number):
                hack = lab.hack(["-geometry", "200x150"] + args)
                window = wait_for_own_window()
                wait_until(lambda: lit(window), 30, "the first pixels")
                hack.signal(number)
                self.assertEqual(hack.wait(5), 0)
                self.assertIsNone(lab.find_window("Ondelis"))

    def test_a_signal_ends_it_while_the_server_is_stalled(self):
        # A full-screen picture fills the socket within moments of the server
        # stopping, and the hack then waits for the server to read.
        for number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=number):
                hack = lab.hack(["-geometry", "%dx%d" % lab.screen])
                window = wait_for_own_window()
                wait_until(lambda: lit(window), 30, "the first pixels")
                server = lab.server.proc.pid
                os.kill(server, signal.SIGSTOP)
                try:
                    wait_until(lambda: waiting_on_the_server(hack.proc.pid), 30, "the hack to wait for the server")
                    hack.signal(number)
                    self.assertEqual(hack.wait(5), 0)
                finally:
                    os.kill(server, signal.SIGCONT)
                wait_until(lambda: lab.find_window("Ondelis") is None, 30, "the server to drop the hack's window")

    def test_a_closed_standard_stream_is_dev_null(self):
        # Neither the display's socket nor the signal pipe may take its number.
        expected = lab.render(200, 150, 2, 20)
        for closed in (0, 1, 2):
            with self.subTest(closed=closed):
                window = lab.create_window(200, 150, x=900, y=300)
                hack = lab.hack(["-window-id", hex(window), "--term", "2", "--ticks", "20"], closed=closed)
                lab.wait_for_picture(window, expected)
                self.assertEqual(os.readlink("/proc/%d/fd/%d" % (hack.proc.pid, closed)), "/dev/null")
                hack.signal(signal.SIGTERM)
                self.assertEqual(hack.wait(10), 0)
                self.assertEqual(lab.xwin_command("destroy %x" % window), "ok")

    def test_a_destroyed_window_ends_the_hack(self):
        window = lab.create_window(320, 240, x=0, y=300)
        hack = lab.hack(["-window-id", hex(window)])
        wait_until(lambda: lit(window, (0, 20, 320, 240)), 30, "the first pixels")
        self.assertEqual(lab.xwin_command("destroy %x" % window), "ok")
        started = time.monotonic()
        self.assertEqual(hack.wait(10), 0)
        self.assertLess(time.monotonic() - started, 1.0)
        self.assertEqual(hack.stderr(), "")

    def test_a_window_destroyed_just_after_the_start(self):
        # Destroyed before the hack looks for it: "no window", status 2; at
        # any later moment: status 0, never a failure. Ten runs at a time,
        # their starts and destructions in the order they fall due.
        rng = random.Random(23)
        for _ in range(10):
            windows = [lab.create_window(64, 48, x=70 * i, y=700) for i in range(10)]
            hacks = [None] * 10
            begin = time.monotonic()
            events = []
            for i in range(10):
                start = begin + 0.005 * i
                events += [(start, "start", i), (start + rng.uniform(0, 0.030), "destroy", i)]
            for due, action, i in sorted(events):
                time.sleep(max(0.0, due - time.monotonic()))
                if action == "start":
                    hacks[i] = lab.hack(["-window-id", hex(windows[i])])
                else:
                    self.assertEqual(lab.xwin_command("destroy %x" % windows[i]), "ok")
            for hack in hacks:
                status = hack.wait(10)
                self.assertIn(status, (0, 2), hack.stderr())
                self.assertEqual(hack.stderr() == "", status == 0, hack.stderr())


class BadInput(unittest.TestCase):
    # (arguments, environment, exit status, words the message must hold)
    CASES = [
        (["--bogus"], {}, 2, "unknown option"),
        (["stray"], {}, 2, "unexpected argument"),
        (["--term"], {}, 2, "needs a value"),
        (["--term", "22"], {}, 2, "0 to 21"),
        (["--term", "Z3"], {}, 2, "Z number"),
        (["-term", "z04"], {}, 2, "Z number"),
        (["--ticks", "-1"], {}, 2, "--ticks"),
        (["-geometry", "0x10"], {}, 2, "-geometry"),
        (["--geometry", "640x"], {}, 2, "--geometry"),
        (["--scale", "cubic"], {}, 2, "linear or log"),
        (["--optics", "true"], {}, 2, "exact or defined"),
        (["--enlarge", "ten"], {}, 2, "--enlarge"),
        (["--enlarge", "1.5"], {}, 2, "--enlarge"),
        (["--defocus", "7" * 128], {}, 2, "127 bytes"),
        (["-window-id", "0x"], {}, 2, "window id"),
        (["-window-id", "12ab"], {}, 2, "window id"),
        (["-window-id", "0"], {}, 2, "window id"),
        (["-window-id", "0x3ffffff0"], {}, 2, "no window 0x3ffffff0"),
        (["-root"], {"XSCREENSAVER_WINDOW": "window"}, 2, "XSCREENSAVER_WINDOW"),
        (["-root"], {"XSCREENSAVER_WINDOW": "1073741808"}, 2, "no window 0x3ffffff0"),
        (["--settings", "/nonexistent/ondelis.ini"], {}, 2, "settings file"),
        (["--settings", "/dev/zero"], {}, 2, "not a regular file"),
        (["-display", ":777"], {}, 2, "cannot open display ':777'"),
    ]

    def test_each_bad_input_gets_one_line_and_its_status(self):
        windows = lab.top_level_count()
        for args, env, status, words in self.CASES:
            with self.subTest(args=args, env=env):
                hack = lab.hack(args, env=env)
                self.assertEqual(hack.wait(30), status)
                message = hack.stderr()
                self.assertTrue(message.startswith("ondelis: ") and message.count("\n") == 1, repr(message))
                self.assertIn(words, message)
                self.assertEqual(lab.top_level_count(), windows, "no window is left behind")

    def test_a_visual_it_cannot_draw(self):
        window = lab.create_window(100, 80, x=0, y=600, direct=True)
        hack = lab.hack(["-window-id", hex(window)])
        self.assertEqual(hack.wait(30), 1)
        message = hack.stderr()
        self.assertEqual(message.count("\n"), 1, repr(message))
        self.assertIn("DirectColor", message)

    def test_help_and_version(self):
        for option in ("-help", "--help"):
            hack = lab.hack([option])
            self.assertEqual(hack.wait(10), 0)
            for listed in ("-root", "-window-id", "-window", "-geometry", "-display", "-fps", "--scale",
                           "--enlarge", "--no-captions", "--defocus", "--aberration", "--optics", "--settings",
                           "--term", "--ticks"):
                self.assertIn(listed, hack.stdout())
        hack = lab.hack(["--version"])
        self.assertEqual(hack.wait(10), 0)
        self.assertRegex(hack.stdout(), r"^ondelis \d+\.\d+")
