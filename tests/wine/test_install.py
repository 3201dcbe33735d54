"""The installer, run silently in a 32-bit (area install32) or a 64-bit
(install64) Windows: where it puts the saver and its Apps entry, the saver as
the platform starts it from there, making it the current screen saver, a
second install over the first, and the silent uninstall.

The steps build on each other in the order of their names.
"""

import os
import re
import struct
import subprocess
import unittest

import winelab
from winelab import wait_until, windows_path

WM_COMMAND = 0x0111
WM_KEYDOWN = 0x0100
IDCANCEL = 2

DESKTOP = r"HKCU\Control Panel\Desktop"
SECTION = b"[ScreenSaver.Ondelis]\r\nLinear=1\r\nLogarithm=0\r\nEnlarge Factor=25\r\n"
OTHER_INI = b"[Other]\r\nKey=Value\r\n"

lab = None


def setUpModule():
    global lab
    arch = "win64" if winelab.Paths.area == "install64" else "win32"
    lab = winelab.start_lab(winelab.Paths.area, screen=(640, 480), arch=arch)


def uninstall_key():
    # A 32-bit installer's HKLM\Software is the WoW64 view on 64-bit Windows.
    node = r"Software\Wow6432Node" if lab.arch == "win64" else "Software"
    return r"HKLM\%s\Microsoft\Windows\CurrentVersion\Uninstall" % node


def entries():
    """The values of the Apps entry, as {name: data}."""
    return {name: data for name, (_, data) in lab.registry_values(uninstall_key() + r"\Ondelis").items()}


def entry(name):
    return entries().get(name)


def installed_saver():
    return os.path.join(lab.system_dir, "Ondelis.scr")


def file_version(path):
    """The major.minor.patch of a PE file's fixed version information."""
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        raise AssertionError("%s has no version resource" % path)
    high, low = struct.unpack("<II", data[at + 8:at + 16])
    return "%d.%d.%d" % (high >> 16, high & 0xFFFF, low >> 16)


def x_window_titles():
    """The UTF-8 titles of the display's X windows: Wine's own titles there are
    exact in any language, unlike those of the ANSI calls."""
    ids = subprocess.run(["xdotool", "search", "--name", "."], env=lab.env, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, timeout=30).stdout.decode().split()
    titles = []
    for window in ids:
        shown = subprocess.run(["xprop", "-id", window, "_NET_WM_NAME"], env=lab.env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, timeout=30).stdout.decode("utf-8", "replace")
        match = re.search(r'= "(.*)"', shown)
        if match:
            titles.append(match.group(1))
    return titles


def install(*options):
    result = lab.wine([windows_path(winelab.Paths.installer), "/S"] + list(options), timeout=180)
    if result.returncode != 0:
        raise AssertionError("the installer ended with %d: %r" % (result.returncode, result.stdout))


def uninstall():
    """Runs the quiet uninstall command of the Apps entry; the uninstaller goes
    on from a copy of itself after the command ends, so wait for its work."""
    command = entry("QuietUninstallString")
    match = re.fullmatch(r'"([^"]+)" /S', command or "")
    if not match:
        raise AssertionError("no quiet uninstall command: %r" % command)
    uninstaller = lab.host_path(match.group(1))
    lab.wine([match.group(1), "/S"], timeout=180)
    wait_until(lambda: not os.path.exists(uninstaller) and entry("DisplayName") is None
               and not os.path.exists(installed_saver()), 120, "the uninstaller to finish", interval=0.5)
    return uninstaller


class Installer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        name = os.path.basename(winelab.Paths.installer)
        cls.version = re.fullmatch(r"Ondelis-Setup-(.+)\.exe", name).group(1)
        # The user's own settings, and a section of someone else's.
        with open(lab.control_ini, "wb") as f:
            f.write(SECTION + OTHER_INI)

    def start_installed(self, line):
        """Starts the installed saver as the platform does: the short name on the
        command line, found in the system folder."""
        return lab.start_saver(None, line=line, saver="")

    def test_1_silent_install_puts_the_saver_into_the_system_folder(self):
        # Wine runs everything with full rights; the request for them is in the
        # installer's manifest, which Windows reads before it starts it.
        with open(winelab.Paths.installer, "rb") as f:
            self.assertIn(b'level="requireAdministrator"', f.read())
        install()
        saver = installed_saver()
        self.assertTrue(os.path.isfile(saver), "no %s" % saver)
        if lab.arch == "win64":
            native = os.path.join(lab.prefix, "drive_c", "windows", "system32", "Ondelis.scr")
            self.assertFalse(os.path.exists(native), "a 32-bit saver in the 64-bit System32")
        self.assertEqual(file_version(saver), self.version + ".0" * (2 - self.version.count(".")))
        # A silent install without /CURRENT leaves the user's choice alone.
        self.assertIsNone(lab.registry_value(DESKTOP, "SCRNSAVE.EXE"))

    def test_2_apps_entry(self):
        values = entries()
        self.assertEqual(values.get("DisplayName"), "Ondelis")
        self.assertEqual(values.get("DisplayVersion"), self.version)
        self.assertTrue(values.get("Publisher"))
        self.assertEqual(lab.host_path(values["DisplayIcon"]), installed_saver())
        uninstaller = re.fullmatch(r'"(.+)"', values["UninstallString"]).group(1)
        self.assertEqual(values.get("QuietUninstallString"), '"%s" /S' % uninstaller)
        self.assertRegex(uninstaller, r"^C:\\Program Files( \(x86\))?\\Ondelis\\")
        self.assertTrue(os.path.isfile(lab.host_path(uninstaller)))
        # Both files that the install leaves, in KiB rounded up.
        size_kib = int(values["EstimatedSize"], 16)
        installed = os.path.getsize(installed_saver()) + os.path.getsize(lab.host_path(uninstaller))
        self.assertEqual(size_kib, (installed + 1023) // 1024)
        self.assertEqual((values.get("NoModify"), values.get("NoRepair")), ("0x1", "0x1"))

    def test_3_installed_saver_runs_full_screen_from_its_short_name(self):
        run = self.start_installed("ONDELIS.SCR /S")
        facts = lab.find_saver()
        self.assertEqual(facts.get("window"), "0,0,640,480", facts)
        self.assertTrue(lab.post(int(facts["hwnd"]), WM_KEYDOWN, 0x41, 0))
        self.assertEqual(run.exit_code(30), 0)

    def test_4_installed_saver_opens_its_dialog_with_c(self):
        run = self.start_installed("ONDELIS.SCR /c")
        dialog = lab.find_window("#32770", "Ondelis  S.S.")
        self.assertTrue(lab.post(int(dialog["hwnd"]), WM_COMMAND, IDCANCEL, 0))
        self.assertEqual(run.exit_code(30), 0)

    def test_5_install_over_it_with_current_keeps_one_entry_and_selects_the_saver(self):
        install("/CURRENT")
        entries = [key for key in lab.registry_subkeys(uninstall_key())
                   if lab.registry_value(uninstall_key() + "\\" + key, "DisplayName")
                   == ("REG_SZ", "Ondelis")]
        self.assertEqual(entries, ["Ondelis"])
        kind, path = lab.registry_value(DESKTOP, "SCRNSAVE.EXE")
        self.assertEqual(kind, "REG_SZ")
        for part in path.split("\\")[1:]:
            self.assertRegex(part, r"^[^ .]{1,8}(\.[^ .]{1,3})?$", "not a short path: %r" % path)
        self.assertEqual(lab.host_path(path), installed_saver())
        self.assertEqual(lab.registry_value(DESKTOP, "ScreenSaveActive"), ("REG_SZ", "1"))

    def test_6_silent_uninstall_removes_everything_and_keeps_the_settings(self):
        uninstaller = uninstall()
        self.assertFalse(os.path.exists(os.path.dirname(uninstaller)))
        self.assertEqual([key for key in lab.registry_subkeys(uninstall_key()) if key == "Ondelis"], [])
        # It was still Ondelis, so it is no longer the current saver.
        self.assertIsNone(lab.registry_value(DESKTOP, "SCRNSAVE.EXE"))
        with open(lab.control_ini, "rb") as f:
            self.assertEqual(f.read(), SECTION + OTHER_INI)

    def test_7_uninstall_keeps_a_current_saver_that_is_not_ondelis(self):
        install("/CURRENT")
        lab.set_registry(DESKTOP, "SCRNSAVE.EXE", "REG_SZ", r"C:\windows\system32\OTHER.SCR")
        uninstall()
        self.assertEqual(lab.registry_value(DESKTOP, "SCRNSAVE.EXE"),
                         ("REG_SZ", r"C:\windows\system32\OTHER.SCR"))

    def test_8_pages_speak_the_system_language(self):
        if lab.arch != "win32":
            self.skipTest("the pages are the same in both Windows")
        for lang, title in (("C.UTF-8", "Ondelis %s Setup"), ("ja_JP.UTF-8", "Ondelis %s セットアップ")):
            env = {"LANG": lang, "LC_ALL": lang}
            lab.spawn(["wine", windows_path(winelab.Paths.installer)], "installer", env=env)
            try:
                wait_until(lambda: title % self.version in x_window_titles(), 90,
                           "a page titled %r" % (title % self.version), interval=0.5)
            finally:
                # Last of all: programs that Wine starts after this, with the
                # persistent server gone, would hold the output of lab.wine open.
                lab.kill_wine()


if __name__ == "__main__":
    unittest.main()
