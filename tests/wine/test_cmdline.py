"""The command line: mode letters, the characters before them, window handles and exit codes."""

import os
import unittest

import winelab
from winelab import PreviewParent, WM_KEYDOWN, parse_facts, run_dialog_driver, windows_path
from resource_ids import IDCANCEL

lab = None


def setUpModule():
    global lab
    lab = winelab.start_lab("cmdline")


class BadCommandLines(unittest.TestCase):
    # ExitProcess(-1) reaches the shell as 255; `probe run` reports the 32-bit
    # code as a signed number.
    CASES = [
        "/x", "x", "-X", "/ -z 1234", "\t/q",
        "/p", "/p:1234", "/P 99999", "/l 99999", "/p 0", "/p -5", "/p 0x1234",
        "/p\t1234", "/p \t1234", "/\ts", " -\t/s",
        "/a 1234", "-A1234",  # on the NT family the password change does not exist
    ]

    def test_bad_lines_end_with_minus_one(self):
        for args in self.CASES:
            with self.subTest(args=args):
                self.assertEqual(lab.run_saver(args, timeout=30), -1)

    def test_exit_code_reaches_the_shell_as_255(self):
        result = lab.wine([lab.saver, "/x"], timeout=60)
        self.assertEqual(result.returncode, 255)


class DialogModes(unittest.TestCase):
    # The driver leaves its window B in the foreground; A is alive but not
    # active, so an owner of A proves that the handle was used.
    CASES = [
        (None, "none"), ("  ", "none"), ("/c", "B"), ("-C", "B"), ("c", "B"), (" -/-c", "B"),
        ("/c:0", "B"), ("/c:abc", "B"), ("/c:99999", "B"), ("/c {A}", "B"),
        ("/c:{A}", "A"), ("/C:000{A}", "A"), ("/c:{A}xyz", "A"), ("- /c:{A}", "A"),
    ]

    def test_dialog_opens_with_the_right_owner_and_cancel_gives_0(self):
        for args, owner in self.CASES:
            with self.subTest(args=args):
                lines, code = run_dialog_driver(lab, args if args is not None else "", ["owner", f"cmd:{IDCANCEL}"])
                facts = parse_facts(next(line for line in lines if line.startswith("owner")))
                expected = {"none": "0", "A": facts["A"], "B": facts["B"]}[owner]
                self.assertEqual(facts["owner"], expected, lines)
                self.assertEqual(code, "0")


class VanishedOwner(unittest.TestCase):
    # A launcher that closes as it starts /c leaves the saver a foreground
    # window that is gone by the time the dialog is made, or goes meanwhile.
    DELAYS_MS = (0, 0, 20, 50, 100)

    def test_the_dialog_opens_without_an_owner_that_is_gone(self):
        for delay in self.DELAYS_MS:
            with self.subTest(delay_ms=delay):
                result = lab.wine([lab.helper(winelab.Paths.fleeting_owner), windows_path(lab.saver), str(delay)],
                                  timeout=120)
                lines = result.stdout.decode("latin-1").splitlines()
                shown = [parse_facts(line) for line in lines if line.startswith("dialog=")]
                self.assertTrue(shown and shown[0]["dialog"] != "0", lines)
                self.assertIn("exit=0", lines)


class FullScreenModes(unittest.TestCase):
    def test_s_in_any_spelling_runs_until_a_key(self):
        for args in ["/s", "-S", "s", "/ /s", "/sjunk 1234", "--/S x"]:
            with self.subTest(args=args):
                run = lab.start_saver(args)
                saver = lab.find_saver()
                self.assertTrue(lab.post(saver["hwnd"], WM_KEYDOWN, 0x41, 0))
                self.assertEqual(run.exit_code(60), 0)


class ProgramName(unittest.TestCase):
    def test_the_program_name_is_skipped_quoted_or_not(self):
        spaced = os.path.join(lab.root, "a saver dir")
        os.makedirs(spaced, exist_ok=True)
        spaced_saver = lab.install(lab.saver, spaced)
        plain = windows_path(lab.saver)
        # A name cut at its first blank would leave "saver dir\..." and end with -1.
        for saver, line in [(spaced_saver, '"%s" /s' % windows_path(spaced_saver)),
                            (spaced_saver, '"%s"/s' % windows_path(spaced_saver)),
                            (lab.saver, "%s /s" % plain), (lab.saver, "%s\t /S" % plain)]:
            with self.subTest(line=line):
                run = lab.start_saver(None, saver=saver, line=line)
                self.assertTrue(lab.post(lab.find_saver()["hwnd"], WM_KEYDOWN, 0x41, 0))
                self.assertEqual(run.exit_code(60), 0)


class PreviewModes(unittest.TestCase):
    def test_handle_forms_that_name_the_live_window(self):
        for form in ["/p {h}", "/p{h}", "/P  000{h}", "-l {h}", "/L{h}", "/p {h}x34", "/ -p 0{h} 77"]:
            with self.subTest(form=form):
                parent = PreviewParent(lab)
                run = lab.start_saver(form.replace("{h}", str(parent.hwnd)))
                children = parent.wait_for_child()
                self.assertEqual(len(children), 1)
                parent.destroy()
                self.assertEqual(run.exit_code(60), 0)
                parent.proc.end()

    def test_a_dead_handle_with_a_live_window_elsewhere_fails(self):
        parent = PreviewParent(lab)
        # The live handle after the junk is never read; 9 is no window (Wine's
        # window handles are even).
        args = "/p 9x%d" % parent.hwnd
        self.assertEqual(lab.run_saver(args, timeout=30), -1)
        parent.destroy()
        parent.proc.end()


if __name__ == "__main__":
    unittest.main()
