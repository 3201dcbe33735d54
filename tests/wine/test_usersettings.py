"""Where the settings live for an ordinary user, who may not be able to write
the Windows directory's control.ini: OK falls back to a per-user control.ini
in the application-data folder, every reader takes each key from there first,
and a save that no file takes is reported and keeps the dialog open.

Wine runs as an ordinary user here (uid 65534 when the tests run as root, who
may write any file whatever its mode), so that a file's mode can refuse it.
"""

import os
import shutil
import unittest

import test_pixels
import winelab
from winelab import WM_KEYDOWN, dialog_values, drive_dialog, section_values, wait_until

lab = None

DEFAULTS = ("[ScreenSaver.Ondelis]\r\nLinear=0\r\nLogarithm=1\r\nEnlarge Factor=10\r\n"
            "Display Illustration=1\r\nDefocus=5.0\r\nAberration=2.0\r\n")
CAPTION_ROWS = test_pixels.CAPTION_ROWS


def setUpModule():
    global lab
    lab = winelab.start_lab("usersettings", screen=(640, 480), ordinary_user=True)


def roaming():
    """The user's application-data folder in the prefix."""
    users = os.path.join(lab.prefix, "drive_c", "users")
    (name,) = [n for n in os.listdir(users) if n.lower() != "public" and not os.path.islink(os.path.join(users, n))]
    return os.path.join(users, name, "AppData", "Roaming"), r"C:\users\%s\AppData\Roaming" % name


def user_folder():
    return os.path.join(roaming()[0], "Ondelis")


def user_ini():
    return os.path.join(user_folder(), "control.ini")


def write_file(path, text, mode=0o644):
    """A file of the ordinary user's, as Wine would have made it."""
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))
    os.chown(path, lab.uid, lab.gid)
    os.chmod(path, mode)


def read_file(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


def saved_values(path):
    """The saver's section of the settings file at path, as a dict."""
    return dict(section_values(read_file(path).split("\r\n")))


def shown_values():
    lines = drive_dialog(lab, ["read", "cmd:2"], "0")
    return dialog_values(next(line for line in lines if line.startswith("read")))


def caption_drawn():
    """Runs the saver full screen until its pictures have begun below the
    caption band; whether the band then holds the caption. The caption is
    drawn before the first picture's first pixel, when illustrations are on."""
    run = lab.start_saver("/s")
    saver = lab.find_saver()

    def pictures_begun():
        shot = lab.screenshot()
        if shot.count(lambda r, g, b: r or g or b, (0, CAPTION_ROWS, shot.width, shot.height)) == 0:
            return None
        return shot

    shot = wait_until(pictures_begun, 60, "the saver's first pictures", interval=0.2)
    lab.post(saver["hwnd"], WM_KEYDOWN, 0x41, 0)
    if run.exit_code(60) != 0:
        raise AssertionError("the saver did not end with 0 after a key")
    return shot.count(lambda r, g, b: r or g or b, (0, 0, shot.width, CAPTION_ROWS)) > 0


class UserSettings(unittest.TestCase):
    def setUp(self):
        if os.path.exists(lab.control_ini):
            os.remove(lab.control_ini)
        if os.path.isdir(user_folder()):
            os.chmod(user_folder(), 0o755)
            shutil.rmtree(user_folder())

    def read_only_defaults(self):
        """A control.ini of the six defaults that the user may read but not write."""
        write_file(lab.control_ini, DEFAULTS, 0o444)

    def test_a_writable_control_ini_takes_the_values_and_no_per_user_file_is_made(self):
        drive_dialog(lab, ["set:3009:7.5", "click:3007", "cmd:1"], "1")
        saved = saved_values(lab.control_ini)
        self.assertEqual((saved["Defocus"], saved["Linear"], saved["Logarithm"]), ("7.5", "1", "0"))
        self.assertFalse(os.path.exists(user_folder()))

    def test_a_refused_control_ini_sends_the_values_to_the_per_user_file_for_every_reader(self):
        self.read_only_defaults()
        self.assertTrue(caption_drawn(), "the saver drew no caption with illustrations on")
        drive_dialog(lab, ["set:3009:7.5", "click:3007", "click:3005", "cmd:1"], "1")
        self.assertEqual(read_file(lab.control_ini), DEFAULTS)
        # The same section, keys and stored form as in control.ini.
        self.assertEqual(read_file(user_ini()), DEFAULTS.replace("Linear=0", "Linear=1")
                         .replace("Logarithm=1", "Logarithm=0").replace("Illustration=1", "Illustration=0")
                         .replace("Defocus=5.0", "Defocus=7.5"))
        self.assertEqual(shown_values(), {3004: "2.0", 3009: "7.5", 3006: "10", 3007: "1", 3002: "0", 3005: "0",
                                          3010: "0"})
        self.assertFalse(caption_drawn(), "the saver drew the caption that the per-user file turned off")

    def test_each_key_comes_from_the_per_user_file_when_it_holds_it(self):
        write_file(lab.control_ini, "[ScreenSaver.Ondelis]\r\nDefocus=3\r\nAberration=1.5\r\nLinear=1\r\n")
        os.makedirs(user_folder())
        write_file(user_ini(), "[ScreenSaver.Ondelis]\r\nDefocus=9\r\nLinear=\r\n")
        # An empty value in the per-user file still hides control.ini's key.
        self.assertEqual(shown_values(), {3004: "1.5", 3009: "9", 3006: "10", 3007: "0", 3002: "1", 3005: "1",
                                          3010: "0"})

    def test_a_later_successful_save_removes_the_per_user_copies(self):
        self.read_only_defaults()
        drive_dialog(lab, ["set:3009:7.5", "cmd:1"], "1")
        with open(user_ini(), "ab") as f:
            f.write(b"Other=kept\r\n")
        os.chmod(lab.control_ini, 0o644)
        drive_dialog(lab, ["set:3009:3.5", "cmd:1"], "1")
        self.assertEqual(saved_values(lab.control_ini)["Defocus"], "3.5")
        self.assertEqual(saved_values(user_ini()), {"Other": "kept"})
        self.assertEqual(shown_values()[3009], "3.5")

    def test_a_save_that_no_file_takes_is_reported_and_keeps_the_dialog(self):
        self.read_only_defaults()
        os.makedirs(user_folder())
        os.chown(user_folder(), lab.uid, lab.gid)
        os.chmod(user_folder(), 0o555)
        lines = drive_dialog(lab, ["set:3009:7.5", "click:3007", "cmd:1", "box", "read", "cmd:2"], "0")
        box = next(line for line in lines if line.startswith("box owner"))
        self.assertIn("owner=1", box)
        # Both files, each with the system's reason.
        self.assertIn(r"|C:\windows\control.ini|Access denied.", box)
        self.assertIn("|%s\\Ondelis\\control.ini|Access denied." % roaming()[1], box)
        self.assertIn("box closed=1 dialog=1", lines)
        after = dialog_values(next(line for line in lines if line.startswith("read")))
        self.assertEqual((after[3009], after[3007], after[3002]), ("7.5", "1", "0"))
        self.assertEqual(read_file(lab.control_ini), DEFAULTS)
        self.assertEqual(os.listdir(user_folder()), [])

    def test_a_per_user_folder_that_cannot_be_made_is_reported_with_its_own_reason(self):
        self.read_only_defaults()
        folder, windows_folder = roaming()
        mode = os.stat(folder).st_mode & 0o7777
        os.chmod(folder, 0o555)
        self.addCleanup(os.chmod, folder, mode)
        lines = drive_dialog(lab, ["set:3009:7.5", "cmd:1", "box", "cmd:2"], "0")
        box = next(line for line in lines if line.startswith("box owner"))
        # The folder and why it was refused, not the file that then is not found.
        self.assertIn("|%s\\Ondelis|Access denied." % windows_folder, box)
        self.assertNotIn("Ondelis\\control.ini", box)
        self.assertNotIn("Path not found", box)
        self.assertIn("box closed=1 dialog=1", lines)
        self.assertFalse(os.path.exists(user_folder()))

    def test_a_per_user_copy_that_cannot_be_removed_is_reported(self):
        # control.ini takes the save, but the older per-user value would hide it.
        write_file(lab.control_ini, DEFAULTS)
        os.makedirs(user_folder())
        write_file(user_ini(), "[ScreenSaver.Ondelis]\r\nDefocus=9\r\n", 0o444)
        lines = drive_dialog(lab, ["set:3009:7.5", "cmd:1", "box", "cmd:2"], "0")
        box = next(line for line in lines if line.startswith("box owner"))
        self.assertIn("|%s\\Ondelis\\control.ini|Access denied." % roaming()[1], box)
        self.assertNotIn(r"C:\windows\control.ini", box)


if __name__ == "__main__":
    unittest.main()
