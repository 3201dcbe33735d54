"""The programs a Lab runs in its prefix: their output read line by line,
the window probe, and the saver started through it with its exact exit code."""

import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))

from labkit import die_with_parent  # noqa: E402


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


class Programs:
    """The part of a Lab that starts programs: its `env`, `run_as`, `procs`,
    `bin` and `probe_exe`."""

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
