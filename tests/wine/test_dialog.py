"""The configuration dialog: what it shows, what OK writes to control.ini, and
what it leaves alone."""

import os
import unittest

import winelab
from winelab import SECTION, dialog_values, drive_dialog, run_dialog_driver, section_values
from resource_ids import (IDCANCEL, IDC_ABERRATION, IDC_DEFOCUS, IDC_ENLARGE, IDC_EXACT_OPTICS, IDC_ILLUSTRATION,
                          IDC_LINEAR, IDC_LOGARITHM, IDC_STANDARD, IDOK)

lab = None

DEFAULT_LINES = [SECTION, "Linear=0", "Logarithm=1", "Enlarge Factor=10", "Display Illustration=1",
                 "Defocus=5.0", "Aberration=2.0"]
DEFAULT_CONTROLS = {IDC_ABERRATION: "2.0", IDC_DEFOCUS: "5.0", IDC_ENLARGE: "10", IDC_LINEAR: "0",
                    IDC_LOGARITHM: "1", IDC_ILLUSTRATION: "1", IDC_EXACT_OPTICS: "0"}


def setUpModule():
    global lab
    lab = winelab.start_lab("dialog", screen=(640, 480))


def read_ini():
    with open(lab.control_ini, "rb") as f:
        return f.read()


def ini_lines():
    return [line for line in read_ini().decode("latin-1").split("\r\n") if line]


def write_ini(text):
    with open(lab.control_ini, "wb") as f:
        f.write(text.replace("\n", "\r\n").encode("latin-1"))


class DialogCase(unittest.TestCase):
    def setUp(self):
        if os.path.exists(lab.control_ini):
            os.remove(lab.control_ini)

    def drive(self, ops, expected_exit, args="/c"):
        lines = drive_dialog(lab, ops, expected_exit, args)
        return [dialog_values(line) for line in lines if line.startswith("read")]


class Defaults(DialogCase):
    def test_no_file_shows_the_defaults_and_ok_writes_exactly_the_stored_form(self):
        (shown,) = self.drive(["read", f"cmd:{IDOK}"], "1")
        self.assertEqual(shown, DEFAULT_CONTROLS)
        self.assertEqual(ini_lines(), DEFAULT_LINES)
        self.assertTrue(read_ini().endswith(b"\r\n"))

    def test_cancel_writes_nothing(self):
        self.drive([f"set:{IDC_DEFOCUS}:7", f"cmd:{IDCANCEL}"], "0")
        self.assertFalse(os.path.exists(lab.control_ini))


class TypedValues(DialogCase):
    # One row per dialog run: the three edits are checked independently, so
    # each row carries a defocus, an aberration and an enlarge-factor case.
    # (typed, saved) for the defocus, the aberration and the enlarge factor.
    ROWS = [
        (("20", "20"), ("2", "2"), ("", "10")),
        (("0.05", "0.05"), ("2.01", "2.0"), ("0", "10")),
        (("7 mm", "7 mm"), ("0.1", "0.1"), ("-5", "10")),
        (("20.5", "5.0"), ("0", "2.0"), ("abc", "10")),
        (("0", "5.0"), ("-1", "2.0"), ("99999999999", "10")),
        (("-1", "5.0"), ("", "2.0"), ("1", "1")),
        (("", "5.0"), ("abc", "2.0"), ("500", "500")),
        (("abc", "5.0"), ("1.5 waves", "1.5 waves"), ("12", "12")),
    ]

    def test_ok_keeps_good_entries_as_typed_and_replaces_bad_ones(self):
        for defocus, aberration, enlarge in self.ROWS:
            with self.subTest(defocus=defocus[0], aberration=aberration[0], enlarge=enlarge[0]):
                self.drive([f"set:{IDC_DEFOCUS}:" + defocus[0], f"set:{IDC_ABERRATION}:" + aberration[0],
                            f"set:{IDC_ENLARGE}:" + enlarge[0],
                            f"cmd:{IDOK}"], "1")
                saved = dict(section_values(ini_lines()))
                self.assertEqual(saved["Defocus"], defocus[1])
                self.assertEqual(saved["Aberration"], aberration[1])
                self.assertEqual(saved["Enlarge Factor"], enlarge[1])

    def test_long_entries_are_cut_to_127_bytes(self):
        # The dialog reads at most 127 bytes and the terminating zero, as much
        # as the settings hold.
        defocus = "1." + "0" * 198
        aberration = "0.5" + "9" * 197
        self.drive([f"set:{IDC_DEFOCUS}:" + defocus, f"set:{IDC_ABERRATION}:" + aberration, f"cmd:{IDOK}"], "1")
        saved = dict(section_values(ini_lines()))
        self.assertEqual(saved["Defocus"], defocus[:127])
        self.assertEqual(saved["Aberration"], aberration[:127])

    def test_buttons_are_saved_as_clicked(self):
        self.drive([f"click:{IDC_LINEAR}", f"click:{IDC_ILLUSTRATION}", "read", f"cmd:{IDOK}"], "1")
        saved = dict(section_values(ini_lines()))
        self.assertEqual((saved["Linear"], saved["Logarithm"], saved["Display Illustration"]), ("1", "0", "0"))


    def test_exact_optics_is_shown_saved_and_reset(self):
        write_ini("[ScreenSaver.Ondelis]\nExact Optics=2\n")
        (shown,) = self.drive(["read", f"cmd:{IDCANCEL}"], "0")
        self.assertEqual(shown[IDC_EXACT_OPTICS], "1")
        self.drive([f"click:{IDC_EXACT_OPTICS}", f"cmd:{IDOK}"], "1")
        self.assertEqual(dict(section_values(ini_lines()))["Exact Optics"], "0")
        self.drive([f"click:{IDC_EXACT_OPTICS}", f"cmd:{IDOK}"], "1")
        self.assertEqual(dict(section_values(ini_lines()))["Exact Optics"], "1")
        (_, after_standard) = self.drive(["read", f"cmd:{IDC_STANDARD}", "read", f"cmd:{IDCANCEL}"], "0")
        self.assertEqual(after_standard[IDC_EXACT_OPTICS], "0")


class StoredValues(DialogCase):
    STORED = ("[Desktop]\nWallpaper=none\n\n"
              "[ScreenSaver.Ondelis]\nLinear=1\nLogarithm=1\nExtra=keep me\nEnlarge Factor=-6\n"
              "Display Illustration=0\nDefocus=12 mm\nAberration=0.5\n"
              "[After]\nkey=value\n")

    def test_file_values_are_shown_as_stored(self):
        write_ini(self.STORED)
        (shown,) = self.drive(["read", f"cmd:{IDCANCEL}"], "0")
        # Both radio buttons as read; a negative factor in its unsigned form.
        self.assertEqual(shown, {IDC_ABERRATION: "0.5", IDC_DEFOCUS: "12 mm", IDC_ENLARGE: "4294967290",
                                 IDC_LINEAR: "1", IDC_LOGARITHM: "1", IDC_ILLUSTRATION: "0",
                                 IDC_EXACT_OPTICS: "0"})

    def test_standard_then_cancel_leaves_the_file_byte_for_byte(self):
        write_ini(self.STORED)
        before = read_ini()
        _, after_standard = self.drive(["read", f"cmd:{IDC_STANDARD}", "read", f"cmd:{IDCANCEL}"], "0")
        self.assertEqual(after_standard, DEFAULT_CONTROLS)
        self.assertEqual(read_ini(), before)

    def test_standard_then_ok_writes_the_defaults_and_keeps_everything_else(self):
        write_ini(self.STORED)
        self.drive([f"cmd:{IDC_STANDARD}", f"cmd:{IDOK}"], "1")
        lines = ini_lines()
        self.assertEqual(section_values(lines),
                         [("Linear", "0"), ("Logarithm", "1"), ("Extra", "keep me"), ("Enlarge Factor", "10"),
                          ("Display Illustration", "1"), ("Defocus", "5.0"), ("Aberration", "2.0")])
        for kept in ("[Desktop]", "Wallpaper=none", "[After]", "key=value"):
            self.assertIn(kept, lines)

    def test_ok_replaces_a_stored_negative_factor(self):
        write_ini(self.STORED)
        self.drive([f"cmd:{IDOK}"], "1")
        saved = dict(section_values(ini_lines()))
        self.assertEqual(saved["Enlarge Factor"], "10")
        # Both radio buttons were set by the file, and are saved as they show.
        self.assertEqual((saved["Defocus"], saved["Aberration"], saved["Linear"], saved["Logarithm"]),
                         ("12 mm", "0.5", "1", "1"))


class About(DialogCase):
    def test_about_box_is_owned_by_the_dialog_and_returns_to_it(self):
        lines, code = run_dialog_driver(lab, "/c", ["about", "read", f"cmd:{IDCANCEL}"])
        about = next(line for line in lines if line.startswith("about owner"))
        self.assertIn("owner=1", about)
        self.assertIn("Version 1.1", about)
        self.assertIn("about closed=1 dialog=1", lines)
        self.assertEqual(code, "0")
        self.assertFalse(os.path.exists(lab.control_ini))


if __name__ == "__main__":
    unittest.main()
