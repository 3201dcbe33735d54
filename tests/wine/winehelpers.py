"""The helper programs that stand in for the platform around the saver: the
preview's parent window and the driver of the configuration dialog."""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))

from labkit import wait_until  # noqa: E402
from wineprocs import Paths, parse_facts, windows_path  # noqa: E402
from winewindows import SAVER_CLASS  # noqa: E402


class PreviewParent:
    """The preview_parent helper: a top-level window for a preview to live in."""

    counter = 0

    def __init__(self, lab, width=152, height=112):
        PreviewParent.counter += 1
        self.lab = lab
        self.stop_file = lab.path("stop-parent-%d" % PreviewParent.counter)
        self.proc = lab.spawn(["wine", lab.helper(Paths.preview_parent), str(width), str(height),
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


def drive_dialog(lab, ops, expected_exit, args="/c"):
    """Runs the dialog driver and insists on the exit code; its output lines."""
    lines, code = run_dialog_driver(lab, args, ops)
    if code != expected_exit:
        raise AssertionError("the dialog ended with %s, not %s: %r" % (code, expected_exit, lines))
    return lines


SECTION = "[ScreenSaver.Ondelis]"


def section_values(lines):
    """The key=value pairs of the saver's section among a settings file's
    lines, in file order; a line there without '=' comes as (line, '')."""
    values, inside = [], False
    for line in lines:
        if line.startswith("["):
            inside = line == SECTION
        elif inside and line:
            key, _, value = line.partition("=")
            values.append((key, value))
    return values


def dialog_values(line):
    """'read 3004=[..] 3009=[..] ...' as {3004: '..', 3007: '0', ...}."""
    values = {}
    for key, bracketed, plain in re.findall(r"(\d{4})=(?:\[([^\]]*)\]|(\S+))", line):
        values[int(key)] = bracketed if plain == "" else plain
    return values
