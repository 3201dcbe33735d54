"""A private X display and Wine prefix for one test process, and the tools
the tests use on them: starting programs with bounded waits (wineprocs), the
prefix's registry and files (wineregistry), windows, input and screenshots
(winewindows), and the helpers that stand in for the platform (winehelpers).

Everything a Lab starts is ended by Lab.stop(), also after a failure.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))

import labkit  # noqa: E402
from labkit import Image, die_with_parent, read_png, wait_until, x_server  # noqa: E402
from winehelpers import (SECTION, PreviewParent, dialog_values, drive_dialog, run_dialog_driver,  # noqa: E402
                         section_values)
from wineprocs import Paths, Proc, Programs, SaverRun, parse_facts, windows_path  # noqa: E402
from wineregistry import PrefixStore  # noqa: E402
from winewindows import (SAVER_CLASS, SAVER_TITLE, SC_NEXTWINDOW, SC_PREVWINDOW, SC_SCREENSAVE,  # noqa: E402
                         WM_ACTIVATEAPP, WM_CONTEXTMENU, WM_HELP, WM_KEYDOWN, WM_LBUTTONDOWN, WM_MOUSEMOVE,
                         WM_SYSCOMMAND, Windows)

# What the test modules take from here, wherever it is written.
__all__ = ["Lab", "start_lab", "Paths", "Proc", "SaverRun", "parse_facts", "windows_path", "PreviewParent",
           "SECTION", "dialog_values", "drive_dialog", "run_dialog_driver", "section_values", "Image",
           "die_with_parent", "read_png", "wait_until",
           "SAVER_CLASS", "SAVER_TITLE", "SC_NEXTWINDOW", "SC_PREVWINDOW", "SC_SCREENSAVE", "WM_ACTIVATEAPP",
           "WM_CONTEXTMENU", "WM_HELP", "WM_KEYDOWN", "WM_LBUTTONDOWN", "WM_MOUSEMOVE", "WM_SYSCOMMAND"]

# The Wine tests' own displays; the Xorg dummy servers take :200 to :299,
# the X11 tests :300 to :399 and the run script's test :400 to :499.
DISPLAYS = range(90, 190)

# The ordinary user that a Lab(ordinary_user=True) runs Wine as, when the
# tests run as root (who may write any file, whatever its mode).
ORDINARY_UID = 65534


class Lab(Programs, PrefixStore, Windows):
    """One test module's X server and Wine prefix, in a folder of its own."""

    def __init__(self, area, screen=(640, 480), arch="win32", ordinary_user=False, xorg=None, displays=DISPLAYS):
        self.area = area
        self.screen = screen
        # The display numbers Xvfb may take, the first free one of them.
        self.displays = displays
        # An Xorg config (labkit.two_heads_config, randr_config) for a dummy
        # server of several monitors in place of Xvfb.
        self.xorg_config = xorg
        # win32: a 32-bit Windows; win64: a 64-bit one, where 32-bit programs
        # run under WoW64 and see SysWOW64 as their system folder.
        self.arch = arch
        # Every Wine program of an ordinary user's Lab runs as that user, in
        # a prefix that the user owns (Wine refuses any other), so that a
        # file's mode can refuse it a write.
        self.switch_user = ordinary_user and os.geteuid() == 0
        if self.switch_user:
            self.uid = self.gid = ORDINARY_UID
        else:
            self.uid, self.gid = os.geteuid(), os.getegid()
        self.run_as = []  # the command that runs a program as that user
        self.procs = []
        self.server = None
        self.root = None

    # --- bringing up and down ---------------------------------------------

    def start(self):
        self.root = tempfile.mkdtemp(prefix="ondelis-wine-%s-" % self.area)
        try:
            if self.switch_user:
                os.chown(self.root, self.uid, self.gid)
                # In a folder of its own: where the user cannot enter the
                # current one, Wine says so on the first line of the output.
                self.run_as = ["setpriv", "--reuid=%d" % self.uid, "--regid=%d" % self.gid, "--clear-groups",
                               "env", "-C", self.root]
            self.server = x_server(self.xorg_config, self.root, self.displays, self.screen)
            self.display = self.server.start()
            self.prefix = os.path.join(self.root, "prefix")
            self.env = dict(os.environ)
            self.env.update(DISPLAY=":%d" % self.display, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                            # The saver is 32-bit: a 32-bit prefix is half the size
                            # and boots in half the time.
                            WINEARCH=self.arch,
                            # No installer dialogs for the .NET and HTML runtimes.
                            WINEDLLOVERRIDES="mscoree,mshtml=d")
            if self.run_as:
                self.env["HOME"] = self.root
            for key in ("WINESERVER", "WINELOADER"):
                self.env.pop(key, None)
            subprocess.run(self.run_as + ["wineboot", "-i"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=180, check=True)
            # With no window manager on the display, Wine waits 2 s for one to
            # withdraw every managed window it hides; unmanaged windows close at once.
            self.set_registry(r"HKCU\Software\Wine\X11 Driver", "Managed", "REG_SZ", "N")
            # One server for the whole run, not one per program.
            subprocess.run(self.run_as + ["wineserver", "-p"], env=self.env, timeout=60)
            self.bin = os.path.join(self.root, "bin")
            os.makedirs(self.bin)
            self.saver = self.install(Paths.saver, self.bin)
            self.probe_exe = self.helper(Paths.probe)
        except BaseException:
            self.stop()
            raise

    def stop(self):
        if getattr(self, "env", None) and os.path.isdir(getattr(self, "prefix", "")):
            try:
                self.kill_wine(wait=30)
            except subprocess.TimeoutExpired:
                pass
        for proc in self.procs:
            proc.end()
        self.procs = []
        if self.server is not None:
            self.server.stop()
            self.server = None
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None

    def kill_wine(self, wait=60):
        """Ends every Windows process of the prefix and waits for it."""
        for proc in self.procs:
            proc.end()
        self.procs = []
        subprocess.run(self.run_as + ["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        subprocess.run(self.run_as + ["wineserver", "-w"], env=self.env, timeout=wait)

    def start_afresh(self):
        """Ends every Windows process and removes the saver's settings file,
        so that the next saver starts with its defaults."""
        self.kill_wine()
        if os.path.exists(self.control_ini):
            os.remove(self.control_ini)

    def path(self, *parts):
        return os.path.join(self.root, *parts)


def start_lab(area, needs_render=False, **options):
    """The Lab of one test module, for its setUpModule: started now and
    stopped after the module's last test, also when a test fails. Each module
    keeps its own area name, so its display and prefix are its own and areas
    run side by side. The module is skipped when what it needs is missing: an
    Xorg dummy server for an `xorg` config, the native renderer for
    `needs_render`."""
    if options.get("xorg") is not None:
        reason = labkit.xorg_available()
        if reason:
            raise unittest.SkipTest(reason)
    if needs_render and not os.path.isfile(Paths.render or ""):
        raise unittest.SkipTest("the native renderer %s has not been built; build the native configuration "
                                "first" % Paths.render)
    lab = Lab(area, **options)
    unittest.addModuleCleanup(lab.stop)
    lab.start()
    return lab
