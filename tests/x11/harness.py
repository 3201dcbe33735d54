#!/usr/bin/env python3
"""Runs one area of the tests of the ondelis hack on Xvfb.

    harness.py AREA --hack ONDELIS --render ONDELIS_RENDER --xwin XWIN --build DIR

AREA is one of pixels, contract, daemon, package; each brings up its own Xvfb
display (xlab.Lab), so areas may run side by side. Exits 0 when the area
passes, 1 when it fails, and 77 (skipped) when every test skipped.
"""

import argparse
import importlib
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import xlab  # noqa: E402

AREAS = ("pixels", "contract", "daemon", "package")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("area", choices=AREAS)
    for option in ("hack", "render", "xwin", "build"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("tests", nargs="*", help="names of single tests to run")
    args = parser.parse_intermixed_args()
    for name in ("hack", "render", "xwin", "build"):
        setattr(xlab.Paths, name, getattr(args, name))

    # ctest ends a test that runs too long with SIGTERM; turn it into an
    # exception so that the module cleanups still end every process.
    def interrupted(signum, frame):
        raise KeyboardInterrupt("signal %d" % signum)

    signal.signal(signal.SIGTERM, interrupted)

    module = importlib.import_module("test_" + args.area)
    loader = unittest.defaultTestLoader
    suite = loader.loadTestsFromNames(args.tests, module) if args.tests else loader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    sys.stdout.flush()
    if not result.wasSuccessful():
        return 1
    if result.skipped and len(result.skipped) >= result.testsRun:
        for _, reason in result.skipped:
            print("SKIPPED: %s" % reason)
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main())
