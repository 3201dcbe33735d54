"""A private X display (Xvfb, or a dummy Xorg server of several heads) for
one test process, with the window helper, the hack, the renderer and the
pictures they are compared by.

Everything a Lab starts is ended by Lab.stop(), also after a failure.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))

from labkit import Image, check_caption_fields, die_with_parent, read_png, wait_until, x_server  # noqa: E402,F401


# Displays of these tests; the Wine tests use :90 to :189.
DISPLAYS = range(300, 400)


class Paths:
    """The programs under test and the helper; set by harness.py."""

    hack = render = xwin = build = None


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, width, height, maxval, rest = data.split(maxsplit=4)
    if magic != b"P6" or maxval != b"255":
        raise ValueError("%s is no 8-bit PPM" % path)
    return Image(int(width), int(height), rest)


def wait_for_daemon(predicate, timeout, what, proc, name, said):
    """The first true value of predicate(). A saver daemon proc (or None)
    that has exited fails the wait at once, and a wait that times out fails;
    both with said(), what the daemon wrote, under the daemon's name."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if proc is not None and proc.poll() is not None:
            raise AssertionError("%s exited with status %d while waiting for %s; it said:\n%s"
                                 % (name, proc.returncode, what, said()))
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %gs waiting for %s; %s said:\n%s" % (timeout, what, name, said()))
        time.sleep(0.1)


class Hack:
    """A running ondelis; its stderr goes to a file."""

    def __init__(self, lab, args, env=None, name="hack", closed=None):
        self.lab = lab
        self.stderr_path = lab.path("%s-%d.err" % (name, len(lab.procs)))
        self.stdout_path = lab.path("%s-%d.out" % (name, len(lab.procs)))
        full_env = dict(lab.env)
        full_env.pop("XSCREENSAVER_WINDOW", None)
        full_env.update(env or {})

        def prepare():
            die_with_parent()
            # A standard stream the hack starts without.
            if closed is not None:
                os.close(closed)

        with open(self.stderr_path, "wb") as err, open(self.stdout_path, "wb") as out:
            self.proc = subprocess.Popen([Paths.hack] + list(args), env=full_env, stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=err, preexec_fn=prepare)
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
    def __init__(self, area, screen=(1280, 1024), depth=24, xorg=None):
        self.area = area
        self.screen = screen
        self.depth = depth
        # An Xorg config (labkit.two_heads_config) for a dummy server of
        # several heads in place of Xvfb.
        self.xorg_config = xorg
        self.server = None
        self.procs = []
        self.xwin = None
        self.tmp = tempfile.mkdtemp(prefix="ondelis-x11-%s-" % area)
        self.renders = {}

    def path(self, *parts):
        return os.path.join(self.tmp, *parts)

    def start(self):
        self.server = x_server(self.xorg_config, self.tmp, DISPLAYS, self.screen, self.depth)
        self.display = ":%d" % self.server.start()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.xwin = subprocess.Popen([Paths.xwin], env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     preexec_fn=die_with_parent)
        self.procs.append(self.xwin)
        self._reply(30, "ready")

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.kill()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                pass
        if self.server is not None:
            self.server.stop()
            self.server = None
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

    def xwin_commands(self, lines, timeout=60):
        """Sends the lines at once and returns the helper's answers to them."""
        self.xwin.stdin.write("".join(line + "\n" for line in lines).encode())
        self.xwin.stdin.flush()
        # Straight from the pipe: the helper says nothing beyond these
        # answers, so nothing is left for the buffered reader of _reply.
        descriptor = self.xwin.stdout.fileno()
        answers = b""
        deadline = time.monotonic() + timeout
        while answers.count(b"\n") < len(lines):
            ready, _, _ = select.select([descriptor], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(descriptor, 65536) if ready else b""
            if not chunk:
                raise AssertionError("the window helper did not answer")
            answers += chunk
        return answers.decode().splitlines()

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

    def root_window(self):
        out = subprocess.run(["xwininfo", "-root"], env=self.env, capture_output=True, text=True).stdout
        return int(out.split("Window id:")[1].split()[0], 16)

    def shows_pictures(self, window):
        """Whether the window shows the saver's pictures at the default size:
        the caption's yellow name at the top, and the wavefront's false
        colours in the disc below it."""
        shown = self.dump(window)
        if shown is None:
            return False
        caption = shown.count(lambda r, g, b: r > 150 and g > 150 and b < 80, (0, 0, 260, 19))
        disc = shown.count(lambda r, g, b: g > 100 and r < 100 and b < 100, (0, 20, 266, 160))
        return caption > 20 and disc > 200

    # Pictures.

    def render(self, width, height, term, ticks, settings=None, dpi=96):
        """What ondelis-render draws for the same size, term and ticks."""
        key = (width, height, term, ticks, settings, dpi)
        if key not in self.renders:
            out = self.path("render-%d.png" % len(self.renders))
            args = [Paths.render, "--size", "%dx%d" % (width, height), "--term", str(term),
                    "--ticks", str(ticks), "--dpi", str(dpi), "--out", out]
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

    def hack(self, args, env=None, name="hack", closed=None):
        return Hack(self, args, env, name, closed)
