"""A private Xvfb display for one test process, with the window helper, the
hack, the renderer and the pictures they are compared by.

Everything a Lab starts is ended by Lab.stop(), also after a failure.
"""

import ctypes
import os
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import zlib

# Displays of these tests; the Wine tests use :90 to :189.
DISPLAYS = range(300, 400)


class Paths:
    """The programs under test and the helper; set by harness.py."""

    hack = render = xwin = build = None


def die_with_parent():
    """In a child before exec: end when the harness ends, even by SIGKILL."""
    try:
        ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except OSError:
        pass


def wait_until(predicate, timeout, what, interval=0.05):
    """The first true value of predicate(), or AssertionError after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %gs waiting for %s" % (timeout, what))
        time.sleep(interval)


class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def differing(self, other):
        """How many pixels differ; all of them when the sizes differ."""
        if (self.width, self.height) != (other.width, other.height):
            return self.width * self.height
        a, b = self.rgb, other.rgb
        if a == b:
            return 0
        return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])

    def count(self, predicate, box=None):
        left, top, right, bottom = box or (0, 0, self.width, self.height)
        total = 0
        for y in range(top, bottom):
            row = (y * self.width) * 3
            for x in range(left, right):
                i = row + x * 3
                if predicate(self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]):
                    total += 1
        return total


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, width, height, maxval, rest = data.split(maxsplit=4)
    if magic != b"P6" or maxval != b"255":
        raise ValueError("%s is no 8-bit PPM" % path)
    return Image(int(width), int(height), rest)


def read_png(path):
    """An 8-bit RGB, non-interlaced PNG, as the renderer writes it."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is no PNG" % path)
    pos, idat = 8, []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
    if depth != 8 or ctype != 2 or interlace:
        raise ValueError("%s: only 8-bit RGB non-interlaced PNG is read here" % path)
    raw = zlib.decompress(b"".join(idat))
    stride = width * 3
    out = bytearray()
    previous = bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 1:
            for i in range(3, stride):
                line[i] = (line[i] + line[i - 3]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - 3] if i >= 3 else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - 3] if i >= 3 else 0
                b = previous[i]
                c = previous[i - 3] if i >= 3 else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else (b if pb <= pc else c))) & 255
        out += line
        previous = line
    return Image(width, height, bytes(out))


class Hack:
    """A running ondelis; its stderr goes to a file."""

    def __init__(self, lab, args, env=None, name="hack"):
        self.lab = lab
        self.stderr_path = lab.path("%s-%d.err" % (name, len(lab.procs)))
        self.stdout_path = lab.path("%s-%d.out" % (name, len(lab.procs)))
        full_env = dict(lab.env)
        full_env.pop("XSCREENSAVER_WINDOW", None)
        full_env.update(env or {})
        with open(self.stderr_path, "wb") as err, open(self.stdout_path, "wb") as out:
            self.proc = subprocess.Popen([Paths.hack] + list(args), env=full_env, stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=err, preexec_fn=die_with_parent)
        lab.procs.append(self.proc)

    def wait(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("ondelis still runs after %gs" % timeout)

    def running(self):
        return self.proc.poll() is None

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stdout(self):
        with open(self.stdout_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def signal(self, number):
        self.proc.send_signal(number)


class Lab:
    def __init__(self, area, screen=(1280, 1024), depth=24):
        self.area = area
        self.screen = screen
        self.depth = depth
        self.procs = []
        self.xvfb = self.xwin = None
        self.tmp = tempfile.mkdtemp(prefix="ondelis-x11-%s-" % area)
        self.renders = {}

    def path(self, *parts):
        return os.path.join(self.tmp, *parts)

    def start(self):
        self._start_xvfb()
        self.xwin = subprocess.Popen([Paths.xwin], env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     preexec_fn=die_with_parent)
        self.procs.append(self.xwin)
        self._reply(30, "ready")

    def _start_xvfb(self):
        size = "%dx%dx%d" % (self.screen + (self.depth,))
        for number in DISPLAYS:
            if os.path.exists("/tmp/.X%d-lock" % number):
                continue
            proc = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", size, "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    preexec_fn=die_with_parent)
            socket = "/tmp/.X11-unix/X%d" % number
            deadline = time.monotonic() + 30
            while proc.poll() is None and time.monotonic() < deadline:
                if os.path.exists(socket) and self._owns(number, proc) and self._answers(number):
                    self.xvfb = proc
                    self.display = ":%d" % number
                    self.env = dict(os.environ, DISPLAY=self.display)
                    return
                time.sleep(0.05)
            # Another test took this display first.
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        raise AssertionError("no free X display in :%d-:%d" % (DISPLAYS[0], DISPLAYS[-1]))

    @staticmethod
    def _owns(number, proc):
        """Whether the display's lock names this server: when two tests start
        on one number at once, the loser sees the winner's socket too."""
        try:
            with open("/tmp/.X%d-lock" % number) as lock:
                return int(lock.read().strip() or 0) == proc.pid
        except (OSError, ValueError):
            return False

    @staticmethod
    def _answers(number):
        return subprocess.run(["xdpyinfo", "-display", ":%d" % number], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.kill()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                pass
        if self.xvfb is not None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # The window helper.

    def _reply(self, timeout, expect=None):
        ready, _, _ = select.select([self.xwin.stdout], [], [], timeout)
        if not ready:
            raise AssertionError("the window helper did not answer")
        line = self.xwin.stdout.readline().decode().strip()
        if expect is not None and not line.startswith(expect):
            raise AssertionError("the window helper answered %r" % line)
        return line

    def xwin_command(self, line, timeout=60):
        self.xwin.stdin.write((line + "\n").encode())
        self.xwin.stdin.flush()
        return self._reply(timeout)

    def create_window(self, width, height, depth=0, x=0, y=0, direct=False):
        reply = self.xwin_command("create %d %d %d %d %d%s" % (width, height, depth, x, y,
                                                                " direct" if direct else ""))
        if not reply.startswith("window "):
            raise AssertionError("cannot create a window: %s" % reply)
        return int(reply.split()[1], 16)

    def find_window(self, title):
        reply = self.xwin_command("find " + title)
        return int(reply.split()[1], 16) if reply.startswith("window ") else None

    def top_level_count(self):
        out = subprocess.run(["xwininfo", "-root", "-children"], env=self.env, capture_output=True,
                             text=True).stdout
        return sum(1 for line in out.splitlines() if line.strip().startswith("0x"))

    def dump(self, window):
        path = self.path("dump.ppm")
        reply = self.xwin_command("dump %x %s" % (window, path))
        if not reply.startswith("ok"):
            return None
        return read_ppm(path)

    # Pictures.

    def render(self, width, height, term, ticks, settings=None):
        """What ondelis-render draws for the same size, term and ticks."""
        key = (width, height, term, ticks, settings)
        if key not in self.renders:
            out = self.path("render-%d.png" % len(self.renders))
            args = [Paths.render, "--size", "%dx%d" % (width, height), "--term", str(term),
                    "--ticks", str(ticks), "--out", out]
            if settings is not None:
                args += ["--settings", settings]
            subprocess.run(args, check=True, timeout=300)
            self.renders[key] = read_png(out)
        return self.renders[key]

    def wait_for_picture(self, window, expected, timeout=120):
        """Waits until the window shows exactly the expected picture."""
        last = [None]

        def same():
            shown = self.dump(window)
            last[0] = shown
            return shown is not None and shown.rgb == expected.rgb and shown.width == expected.width

        try:
            wait_until(same, timeout, "the window to show the renderer's picture", interval=0.25)
        except AssertionError:
            shown = last[0]
            detail = "no picture" if shown is None else "%d pixels differ" % shown.differing(expected)
            raise AssertionError("the window never showed the renderer's picture: %s" % detail)

    def hack(self, args, env=None, name="hack"):
        return Hack(self, args, env, name)
