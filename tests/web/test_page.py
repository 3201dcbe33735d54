"""The web page in headless Chromium or Firefox against the headless renderer:
the same pixels for the same size, term, settings and ticks, captions
included, also in real time; the controls and keys change what is drawn and
leave a focused control its own keys; nothing is scheduled while nothing
changes; the address is read leniently and sizes the page cannot hold fall
back to the window's; screen readers get names, the caption and landmarks;
the page runs from file:// and from a web server; on phones, tablets and the
desktop the folded controls leave the pictures whole and their targets suit
a finger or a mouse.

The tests of each theme are in a module of their own; this script runs them
all against one browser, which starting once for each would only slow down.
Name tests by module, e.g. test_controls.Keys."""

import argparse
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "common"))
import page_lab  # noqa: E402
import test_accessible  # noqa: E402
import test_address  # noqa: E402
import test_captions  # noqa: E402
import test_controls  # noqa: E402
import test_idle  # noqa: E402
import test_pictures  # noqa: E402
import test_serving  # noqa: E402
import test_touch  # noqa: E402
from labkit import run_tests  # noqa: E402

THEMES = [test_pictures, test_captions, test_controls, test_idle, test_address, test_accessible, test_serving,
          test_touch]


def load_tests(loader, tests, pattern):
    suite = loader.suiteClass()
    for module in THEMES:
        suite.addTests(loader.loadTestsFromModule(module))
    return suite


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--axe", required=True, help="axe.min.js, from axe-core")
    parser.add_argument("--chromium")
    parser.add_argument("--firefox")
    args, rest = parser.parse_known_args()
    if bool(args.chromium) == bool(args.firefox):
        parser.error("name one browser: --chromium PATH or --firefox PATH")
    paths = page_lab.paths
    paths.page, paths.render, paths.axe = args.page, args.render, args.axe
    paths.browser = args.chromium or args.firefox
    page_lab.firefox = bool(args.firefox)
    try:
        status = run_tests(sys.modules[__name__], rest)
    finally:
        # After the last module, and also when ctest's SIGTERM cuts the run
        # short.
        page_lab.browser.close()
    sys.exit(status)
