#!/usr/bin/env python3
"""Runs one area of the Wine tests of the real Ondelis.scr.

    harness.py AREA --saver SCR --probe EXE ... --render ONDELIS_RENDER

AREA is one of cmdline, fullscreen, pixels, monitors and display (on Xorg dummy
servers), dpi (the caption font at three resolutions), preview, dialog, usersettings (the settings as an ordinary user
keeps them: Wine runs as uid 65534 when the harness runs as root), password,
and install32 and install64 (the installer, --installer, in a 32-bit and a
64-bit Windows); each runs in its own X display and Wine prefix
(winelab.Lab), so areas may run side by side. Exits 0 when the area passes,
1 when it fails, and 77 (which ctest reports as skipped) when the saver is
missing or every test skipped.
"""

import argparse
import importlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))

import labkit  # noqa: E402
import winelab  # noqa: E402

AREAS = ("cmdline", "fullscreen", "pixels", "monitors", "dpi", "display", "preview", "dialog", "usersettings",
         "password", "install32",
         "install64")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("area", choices=AREAS)
    for option in ("saver", "probe", "preview-parent", "dialog-driver", "fleeting-owner", "password-double",
                   "mpr-double", "render"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--installer", help="the installer, for the install areas")
    parser.add_argument("tests", nargs="*", help="names of single tests to run")
    args = parser.parse_intermixed_args()

    for name in ("saver", "probe", "preview_parent", "dialog_driver", "fleeting_owner", "password_double",
                 "mpr_double", "render"):
        setattr(winelab.Paths, name, getattr(args, name))
    winelab.Paths.installer = args.installer
    winelab.Paths.area = args.area
    if not os.path.isfile(args.saver):
        print("SKIPPED: the saver %s has not been built" % args.saver)
        return 77
    installing = args.area.startswith("install")
    if installing and not (args.installer and os.path.isfile(args.installer)):
        print("SKIPPED: the installer %s has not been built (makensis missing?)" % args.installer)
        return 77

    module = importlib.import_module("test_install" if installing else "test_" + args.area)
    return labkit.run_tests(module, args.tests)


if __name__ == "__main__":
    sys.exit(main())
