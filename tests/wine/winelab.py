"""A private Xvfb display and Wine prefix for one test process, and the tools
the tests use on them: starting programs with bounded waits, the window
probe, screenshots and PNG reading.

Everything a Lab starts is ended by Lab.stop(), also after a failure.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))

import labkit  # noqa: E402
from labkit import Image, XorgServer, die_with_parent, read_png, wait_until  # noqa: E402,F401


WM_ACTIVATEAPP = 0x001C
WM_CONTEXTMENU = 0x007B
WM_HELP = 0x0053
WM_KEYDOWN = 0x0100
WM_SYSCOMMAND = 0x0112
WM_MOUSEMOVE = 0x0200
WM_LBUTTONDOWN = 0x0201
SC_NEXTWINDOW = 0xF040
SC_PREVWINDOW = 0xF050
SC_SCREENSAVE = 0xF140

SAVER_CLASS = "WindowsScreenSaverClass"
SAVER_TITLE = "Screen Saver"


class Paths:
    """Where the programs under test and the helpers are; set by harness.py."""

    saver = probe = preview_parent = dialog_driver = fleeting_owner = None
    password_double = mpr_double = render = None
    installer = area = None


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def parse_facts(line):
    """'tag k=v k=v ... title=rest of line' as a dict; numbers stay text."""
    facts = {}
    head, sep, title = line.partition(" title=")
    for key, value in re.findall(r"(\w+)=(\S*)", head):
        facts[key] = value
    if sep:
        facts["title"] = title
    return facts


class Proc:
    """A started program whose output lines are collected by a thread."""

    def __init__(self, argv, env, name):
        self.name = name
        self.lines = []
        self._cond = threading.Condition()
        self.popen = subprocess.Popen(
            argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, start_new_session=True, preexec_fn=die_with_parent)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.popen.stdout:
            line = raw.decode("latin-1").rstrip("\r\n")
            with self._cond:
                self.lines.append(line)
                self._cond.notify_all()
        with self._cond:
            self._cond.notify_all()

    def wait_line(self, prefix, timeout):
        """The first output line that starts with prefix."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for line in self.lines:
                    if line.startswith(prefix):
                        return line
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("%s: no line %r within %gs; output so far: %r"
                                         % (self.name, prefix, timeout, self.lines))
                self._cond.wait(min(left, 0.5))

    def has_line(self, prefix):
        with self._cond:
            return any(line.startswith(prefix) for line in self.lines)

    def running(self):
        return self.popen.poll() is None

    def end(self):
        if self.popen.poll() is None:
            try:
                os.killpg(self.popen.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            self.popen.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        self._reader.join(timeout=5)


class SaverRun:
    """The saver started through `probe run`, which reports its exact exit code."""

    def __init__(self, proc):
        self.proc = proc

    def exit_code(self, timeout):
        """The saver's exit code once it has ended (-1 shows as -1), or an AssertionError."""
        line = self.proc.wait_line("exit=", timeout)
        value = line[len("exit="):]
        if value == "timeout":
            raise AssertionError("the saver did not end within the probe's own limit")
        return int(value)

    def ended(self):
        return self.proc.has_line("exit=")


# The ordinary user that a Lab(ordinary_user=True) runs Wine as, when the
# tests run as root (who may write any file, whatever its mode).
ORDINARY_UID = 65534


class Lab:
    def __init__(self, area, screen=(640, 480), arch="win32", ordinary_user=False, xorg=None):
        self.area = area
        self.screen = screen
        # An Xorg config (labkit.two_heads_config, randr_config) for a dummy
        # server of several monitors in place of Xvfb.
        self.xorg_config = xorg
        self.xorg = None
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
        self.xvfb = None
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
            if self.xorg_config:
                self.xorg = XorgServer(self.xorg_config, self.root)
                self.display = self.xorg.start()
            else:
                self._start_xvfb()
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

    def _start_xvfb(self):
        log = open(os.path.join(self.root, "xvfb.log"), "wb")
        for number in range(90, 190):
            if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
                continue
            xvfb = subprocess.Popen(
                ["Xvfb", ":%d" % number, "-screen", "0", "%dx%dx24" % self.screen, "-nolisten", "tcp"],
                stdout=log, stderr=log, start_new_session=True, preexec_fn=die_with_parent)

            def up():
                if xvfb.poll() is not None:
                    return "lost"
                try:
                    with open("/tmp/.X%d-lock" % number) as lock:
                        owner = int(lock.read().strip() or 0)
                except (OSError, ValueError):
                    return None
                if owner != xvfb.pid:
                    return "lost"
                return "up" if os.path.exists("/tmp/.X11-unix/X%d" % number) else None

            try:
                state = wait_until(up, 20, "Xvfb :%d" % number)
            except AssertionError:
                state = "lost"
            if state == "up":
                self.xvfb = xvfb
                self.display = number
                log.close()
                return
            if xvfb.poll() is None:
                xvfb.kill()
            xvfb.wait()
        log.close()
        raise RuntimeError("no free X display in :90 to :189")

    def stop(self):
        for proc in self.procs:
            proc.end()
        self.procs = []
        if getattr(self, "env", None) and os.path.isdir(getattr(self, "prefix", "")):
            try:
                subprocess.run(self.run_as + ["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=60)
                subprocess.run(self.run_as + ["wineserver", "-w"], env=self.env, timeout=30)
            except subprocess.TimeoutExpired:
                pass
        if self.xorg is not None:
            self.xorg.stop()
            self.xorg = None
        if self.xvfb is not None:
            if self.xvfb.poll() is None:
                self.xvfb.terminate()
                try:
                    self.xvfb.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self.xvfb.kill()
                    self.xvfb.wait()
            self.xvfb = None
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None

    def kill_wine(self):
        """Ends every Windows process of the prefix and waits for it."""
        for proc in self.procs:
            proc.end()
        self.procs = []
        subprocess.run(self.run_as + ["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        subprocess.run(self.run_as + ["wineserver", "-w"], env=self.env, timeout=60)

    def set_registry(self, key, name, kind, data):
        result = self.wine(["reg", "add", key, "/v", name, "/t", kind, "/d", str(data), "/f"])
        if result.returncode != 0:
            raise AssertionError("reg add %s %s failed: %r" % (key, name, result.stdout))

    def delete_registry(self, key, name):
        """Removes a value; a value that is not there is no error."""
        self.wine(["reg", "delete", key, "/v", name, "/f"])

    # --- files ------------------------------------------------------------

    def install(self, source, directory, name=None):
        target = os.path.join(directory, name or os.path.basename(source))
        shutil.copyfile(source, target)
        return target

    def helper(self, path):
        """The Windows path by which this Lab's Wine runs a helper program: an
        ordinary user may not reach the build tree, so it gets a copy."""
        if not self.run_as:
            return windows_path(path)
        copy = os.path.join(self.bin, os.path.basename(path))
        if not os.path.exists(copy):
            self.install(path, self.bin)
        return windows_path(copy)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    @property
    def system_dir(self):
        """The folder that a 32-bit program's system directory really is."""
        folder = "syswow64" if self.arch == "win64" else "system32"
        return os.path.join(self.prefix, "drive_c", "windows", folder)

    def host_path(self, windows):
        """The file that a C: path of the prefix names; the prefix's folders are
        lower case, whatever case the path uses."""
        drive, _, rest = windows.partition(":")
        if drive.upper() != "C":
            raise AssertionError("not a C: path: %r" % windows)
        path = os.path.join(self.prefix, "drive_c")
        for part in [p for p in rest.split("\\") if p]:
            names = {name.lower(): name for name in os.listdir(path)} if os.path.isdir(path) else {}
            path = os.path.join(path, names.get(part.lower(), part))
        return path

    def registry_values(self, key):
        """{name: (type, data)} of a key's values as `reg query` shows them;
        {} when the key is missing. Names are given as stored; data as text."""
        result = self.wine(["reg", "query", key])
        values = {}
        if result.returncode != 0:
            return values
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            # reg separates name, type and data by four blanks.
            fields = line.strip().split("    ")
            if len(fields) >= 2 and fields[1].startswith("REG_") and not line.startswith("HKEY_"):
                values[fields[0]] = (fields[1], fields[2] if len(fields) > 2 else "")
        return values

    def registry_value(self, key, name):
        """(type, data) of a registry value, or None."""
        for stored, value in self.registry_values(key).items():
            if stored.lower() == name.lower():
                return value
        return None

    def registry_subkeys(self, key):
        """The names of a key's subkeys, or [] when the key is missing."""
        result = self.wine(["reg", "query", key])
        if result.returncode != 0:
            return []
        # reg spells the root out (HKEY_LOCAL_MACHINE for HKLM).
        tail = "\\" + key.split("\\", 1)[1].lower()
        names = []
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            parent, _, name = line.strip().rpartition("\\")
            if line.startswith("HKEY_") and parent.lower().endswith(tail):
                names.append(name)
        return names

    @property
    def control_ini(self):
        return os.path.join(self.prefix, "drive_c", "windows", "control.ini")

    # --- programs ---------------------------------------------------------

    def spawn(self, argv, name, env=None):
        merged = dict(self.env)
        if env:
            merged.update(env)
        proc = Proc(self.run_as + list(argv), merged, name)
        self.procs.append(proc)
        return proc

    def wine(self, args, timeout=60, env=None):
        """Runs `wine ARGS` to its end; the CompletedProcess."""
        merged = dict(self.env)
        if env:
            merged.update(env)
        return subprocess.run(self.run_as + ["wine"] + list(args), env=merged, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=timeout)

    def probe(self, *args, timeout=60):
        """The probe's first output line, parsed."""
        result = self.wine([self.probe_exe] + [str(a) for a in args], timeout=timeout)
        lines = result.stdout.decode("latin-1").splitlines()
        if not lines:
            raise AssertionError("probe %r printed nothing" % (args,))
        return parse_facts(lines[0])

    def probe_lines(self, *args, timeout=60):
        result = self.wine([self.probe_exe] + [str(a) for a in args], timeout=timeout)
        return [parse_facts(line) for line in result.stdout.decode("latin-1").splitlines()]

    def start_saver(self, args, saver=None, env=None, limit_ms=600000, line=None):
        """Starts the saver with exactly the command line '"SAVER" ARGS', or with
        `line` as the whole command line."""
        saver = saver or self.saver
        if line is not None:
            argv = ["wine", self.probe_exe, "runline", str(limit_ms), windows_path(saver), line]
        else:
            argv = ["wine", self.probe_exe, "run", str(limit_ms), windows_path(saver)]
            if args is not None:
                argv.append(args)
        proc = self.spawn(argv, "saver %r" % args, env=env)
        proc.wait_line("started", 60)
        return SaverRun(proc)

    def run_saver(self, args, timeout=60, saver=None, env=None):
        """Runs the saver to its end and returns its exit code."""
        run = self.start_saver(args, saver=saver, env=env, limit_ms=int(timeout * 1000))
        return run.exit_code(timeout + 30)

    def find_window(self, cls, title, timeout=60):
        facts = self.probe("find", cls, title, int(timeout * 1000), timeout=timeout + 30)
        if facts.get("hwnd", "0") == "0":
            raise AssertionError("no window of class %r titled %r within %gs" % (cls, title, timeout))
        return facts

    def find_saver(self, timeout=60):
        return self.find_window(SAVER_CLASS, SAVER_TITLE, timeout)

    def alive(self, hwnd):
        """True while the window exists and answers a message round trip."""
        return self.probe("ping", hwnd, 10000).get("ok") == "1"

    def settle(self, hwnd, rounds=3):
        """Returns once every message posted to hwnd before the call has been handled:
        a sent message is served before the next posted one is taken, so each round
        trip waits out at least one more posted message."""
        for _ in range(rounds):
            if not self.alive(hwnd):
                return False
        return True

    def post(self, hwnd, msg, wparam=0, lparam=0):
        return self.probe("post", hwnd, msg, wparam, lparam).get("ok") == "1"

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def cursor(self):
        """The cursor as Windows sees it: (x, y, flags, handle)."""
        facts = self.probe("cursor")
        return int(facts["x"]), int(facts["y"]), int(facts["flags"]), int(facts["handle"])

    def move_mouse(self, dx, dy, timeout=30):
        """Moves the X pointer and waits until Windows' cursor position follows it."""
        before = self.cursor()
        self.xdotool("mousemove_relative", "--", dx, dy)
        wait_until(lambda: self.cursor()[:2] == (before[0] + dx, before[1] + dy), timeout,
                   "the cursor to move by %d,%d" % (dx, dy), interval=0.1)

    # --- pixels -----------------------------------------------------------

    def x_window(self, name, timeout=60):
        def search():
            out = subprocess.run(["xdotool", "search", "--name", "^%s$" % re.escape(name)], env=self.env,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30).stdout
            ids = out.decode().split()
            return ids[0] if ids else None

        return wait_until(search, timeout, "the X window %r" % name, interval=0.2)

    def screenshot(self, window="root"):
        """An Image of the X window (or of the whole screen)."""
        target = self.path("shot.png")
        subprocess.run(["import", "-silent", "-window", window, "PNG24:" + target], env=self.env, check=True,
                       timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return read_png(target)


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


class PreviewParent:
    """The preview_parent helper: a top-level window for a preview to live in."""

    counter = 0

    def __init__(self, lab, width=152, height=112):
        PreviewParent.counter += 1
        self.lab = lab
        self.stop_file = lab.path("stop-parent-%d" % PreviewParent.counter)
        self.proc = lab.spawn(["wine", windows_path(Paths.preview_parent), str(width), str(height),
                               windows_path(self.stop_file)], "preview parent")
        self.hwnd = int(parse_facts(self.proc.wait_line("parent hwnd=", 60))["hwnd"])

    def received(self):
        return [parse_facts(line) for line in self.proc.lines if line.startswith("received")]

    def destroy(self, timeout=30):
        with open(self.stop_file, "w"):
            pass
        self.proc.wait_line("destroyed", timeout)

    def children(self):
        return [c for c in self.lab.probe_lines("children", self.hwnd) if "class" in c]

    def wait_for_child(self, timeout=60):
        return wait_until(lambda: [c for c in self.children() if c["class"] == SAVER_CLASS], timeout,
                          "the preview window inside %d" % self.hwnd, interval=0.2)


def run_dialog_driver(lab, args, ops, timeout=120):
    """Runs the dialog driver; its output lines, parsed, and the exit code it saw."""
    result = lab.wine([lab.helper(Paths.dialog_driver), windows_path(lab.saver), args] + list(ops),
                      timeout=timeout)
    lines = result.stdout.decode("latin-1").splitlines()
    errors = [line for line in lines if line.startswith("error")]
    if errors:
        raise AssertionError("dialog driver: %s; output: %r" % (errors, lines))
    exits = [line for line in lines if line.startswith("exit=")]
    if not exits:
        raise AssertionError("dialog driver ended without an exit line: %r" % lines)
    return lines, exits[-1][len("exit="):]


def dialog_values(line):
    """'read 3004=[..] 3009=[..] ...' as {3004: '..', 3007: '0', ...}."""
    values = {}
    for key, bracketed, plain in re.findall(r"(\d{4})=(?:\[([^\]]*)\]|(\S+))", line):
        values[int(key)] = bracketed if plain == "" else plain
    return values
