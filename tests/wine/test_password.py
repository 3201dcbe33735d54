"""The Windows 98 family's screen-saver password: the prompt through
PASSWORD.CPL, the 200 ms refusal after it, the switch in the registry, and the
password change through MPR.DLL. The libraries are test doubles that log."""

import os
import time
import unittest

import winelab
from winelab import PreviewParent, wait_until

DESKTOP = r"HKCU\Control Panel\Desktop"
WINE = r"HKCU\Software\Wine"
SWITCH = "ScreenSaveUsePassword"

lab = None


def setUpModule():
    global lab
    # A small screen keeps the drawing ticks short, so that close requests are
    # served within a few milliseconds of their posting.
    lab = winelab.start_lab("password", screen=(320, 240))
    lab.set_registry(WINE, "Version", "REG_SZ", "win98")
    lab.install(winelab.Paths.password_double, lab.bin, "PASSWORD.CPL")
    lab.mpr_bin = lab.path("bin-mpr")
    os.makedirs(lab.mpr_bin)
    lab.mpr_saver = lab.install(winelab.Paths.saver, lab.mpr_bin)
    lab.install(winelab.Paths.mpr_double, lab.mpr_bin, "mpr.dll")


class PasswordCase(unittest.TestCase):
    def setUp(self):
        self.log = lab.path("pwd-%s.log" % self._testMethodName)
        self.run_ = None

    def tearDown(self):
        if self.run_ is not None and not self.run_.ended():
            lab.kill_wine()

    def start(self, script):
        env = {"ONDELIS_PWD_LOG": winelab.windows_path(self.log), "ONDELIS_PWD_SCRIPT": script,
               "ONDELIS_PWD_HOLD_MS": "100"}
        self.run_ = lab.start_saver("/s", env=env)
        self.hwnd = int(lab.find_saver()["hwnd"])
        wait_until(lambda: lab.probe("foreground")["hwnd"] == str(self.hwnd), 30, "the saver in front")
        self.assertTrue(lab.settle(self.hwnd))

    def events(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [line.split() for line in f.read().splitlines()]

    def kinds(self):
        return [event[0] for event in self.events()]

    def wait_for(self, kind, count):
        wait_until(lambda: self.kinds().count(kind) >= count, 30, "%d %r lines in %s" % (count, kind, self.kinds()))

    def assertStays(self, why):
        time.sleep(0.5)
        self.assertTrue(lab.settle(self.hwnd), "the saver closed after %s" % why)
        self.assertFalse(self.run_.ended(), why)


class Prompt(PasswordCase):
    def setUp(self):
        super().setUp()
        lab.set_registry(DESKTOP, SWITCH, "REG_DWORD", 1)

    def test_a_key_prompts_a_refusal_keeps_running_an_acceptance_closes(self):
        self.start("0,1")
        lab.xdotool("key", "a")
        self.wait_for("end", 1)
        self.assertStays("a refused prompt")
        lab.xdotool("key", "a")
        self.assertEqual(self.run_.exit_code(30), 0)
        events = self.events()
        self.assertEqual([e[0] for e in events], ["load", "begin", "end", "begin", "end"])
        self.assertEqual([int(e[2]) for e in events if e[0] == "begin"], [self.hwnd, self.hwnd])

    def test_travel_is_measured_afresh_after_a_refused_prompt(self):
        self.start("0,1")
        lab.move_mouse(3, 1)
        self.assertStays("travel of 4")
        lab.xdotool("key", "a")
        self.wait_for("end", 1)
        # 6 across and 2 down from where the saver started, 3 and 1 from where
        # the cursor was when the prompt was refused.
        lab.move_mouse(3, 1)
        self.assertStays("travel of 4 since the refused prompt")
        self.assertEqual(self.kinds().count("begin"), 1)
        lab.xdotool("mousemove_relative", "--", 1, 0)
        self.wait_for("begin", 2)
        self.assertEqual(self.run_.exit_code(30), 0)

    def test_close_requests_within_200_ms_of_a_prompt_are_refused_without_one(self):
        # The double posts a close request as the first prompt returns and
        # another 400 ms later; only the second may prompt.
        self.start("0+0+400,1")
        lab.xdotool("key", "a")
        self.assertEqual(self.run_.exit_code(30), 0)
        events = self.events()
        self.assertEqual([e[0] for e in events], ["load", "begin", "end", "post", "post", "begin", "end"], events)
        end, first_post, second_post, second_begin = (int(events[i][1]) for i in (2, 3, 4, 5))
        self.assertLess(first_post - end, 200)
        # 400 ms as the tick counter's granularity allows.
        self.assertGreaterEqual(second_post - end, 300)
        self.assertGreaterEqual(second_begin, second_post)


class NoPassword(PasswordCase):
    def test_switch_off_missing_or_8_bytes_loads_nothing_and_a_key_closes(self):
        for why, kind, data in [("0", "REG_DWORD", 0), ("missing", None, None), ("an 8-byte value", "REG_QWORD", 1)]:
            with self.subTest(why):
                if kind is None:
                    lab.delete_registry(DESKTOP, SWITCH)
                else:
                    lab.set_registry(DESKTOP, SWITCH, kind, data)
                self.start("0")
                lab.xdotool("key", "a")
                self.assertEqual(self.run_.exit_code(30), 0)
                self.assertEqual(self.events(), [])


class ChangePassword(PasswordCase):
    def mpr_env(self):
        self.mpr_log = lab.path("mpr-%s.log" % self._testMethodName)
        return {"ONDELIS_MPR_LOG": winelab.windows_path(self.mpr_log),
                "WINEDLLOVERRIDES": lab.env["WINEDLLOVERRIDES"] + ";mpr=n,b"}

    def mpr_calls(self):
        """The calls that the double recorded since the last look, split into words."""
        calls = []
        if os.path.exists(self.mpr_log):
            with open(self.mpr_log) as f:
                calls = [line.split() for line in f.read().splitlines()]
            os.remove(self.mpr_log)
        return calls

    def change(self, args):
        code = lab.run_saver(args, timeout=30, saver=lab.mpr_saver, env=self.mpr_env())
        return code, self.mpr_calls()

    def test_a_calls_pwdchangepassworda_with_scrsave_and_the_parent(self):
        parent = PreviewParent(lab)
        try:
            code, calls = self.change("/a %d" % parent.hwnd)
            self.assertEqual(code, 0)
            self.assertEqual(calls, [["PwdChangePasswordA", "SCRSAVE", str(parent.hwnd), "0", "0", "window"]])
            # A dead handle gives way to the foreground window.
            foreground = lab.probe("foreground")["hwnd"]
            code, calls = self.change("-A 99999")
            self.assertEqual(code, 0)
            self.assertEqual(calls, [["PwdChangePasswordA", "SCRSAVE", foreground, "0", "0", "window"]])
        finally:
            parent.destroy()

    def test_a_drops_a_foreground_window_that_is_gone(self):
        # The launcher's window is the foreground window when /a starts and
        # goes while the saver loads MPR.DLL (the double holds the loading
        # until then): the platform's dialog gets no owner rather than a
        # dead one, over which it would not open.
        result = lab.wine([lab.helper(winelab.Paths.fleeting_owner), winelab.windows_path(lab.mpr_saver), "0", "a"],
                          env=self.mpr_env(), timeout=120)
        lines = result.stdout.decode("latin-1").splitlines()
        self.assertEqual(lines[-1:], ["exit=0"], lines)
        self.assertEqual(self.mpr_calls(), [["PwdChangePasswordA", "SCRSAVE", "0", "0", "0", "none"]], lines)

    def test_nt_family_has_no_password_features(self):
        lab.delete_registry(WINE, "Version")
        try:
            code, calls = self.change("/a 1234")
            self.assertEqual((code, calls), (-1, []))
            # With the switch on and the double beside the saver, nothing is loaded.
            lab.set_registry(DESKTOP, SWITCH, "REG_DWORD", 1)
            self.start("0")
            lab.xdotool("key", "a")
            self.assertEqual(self.run_.exit_code(30), 0)
            self.assertEqual(self.events(), [])
        finally:
            lab.set_registry(WINE, "Version", "REG_SZ", "win98")


if __name__ == "__main__":
    unittest.main()
