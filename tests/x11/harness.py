#!/usr/bin/env python3
"""Runs one area of the tests of the ondelis hack on Xvfb.

    harness.py AREA --hack ONDELIS --render ONDELIS_RENDER --xwin XWIN --build DIR

AREA is one of pixels, contract, daemon, heads, package, mate; each brings up its own Xvfb
display (xlab.Lab), so areas may run side by side. Exits 0 when the area
passes, 1 when it fails, and 77 (skipped) when every test skipped.
"""

import argparse
import importlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))

import labkit  # noqa: E402
import xlab  # noqa: E402

AREAS = ("pixels", "contract", "daemon", "heads", "package", "mate")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("area", choices=AREAS)
    for option in ("hack", "render", "xwin", "build"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("tests", nargs="*", help="names of single tests to run")
    args = parser.parse_intermixed_args()
    for name in ("hack", "render", "xwin", "build"):
        setattr(xlab.Paths, name, getattr(args, name))

    module = importlib.import_module("test_" + args.area)
    return labkit.run_tests(module, args.tests)


if __name__ == "__main__":
    sys.exit(main())
