#!/usr/bin/env python3
"""What the web page costs while nothing changes: the processor time of every
process of a headless browser, as a share of one core, while the page runs,
is paused, has finished a ticks=N run and sits in a hidden tab.

    bench/web_idle.py [--page build/web/ondelis.html] [--browser chromium|firefox] [--seconds 10]
"""

import argparse
import os
import sys
import time
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "web"))
import devtools  # noqa: E402
import marionette  # noqa: E402


def group_seconds(group):
    """User and system time of every live process in a process group."""
    total = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == group:
            total += int(fields[11]) + int(fields[12])
    return total / os.sysconf("SC_CLK_TCK")


def share(browser, seconds, settle=1.0):
    time.sleep(settle)  # what the last change set going settles first
    start_cpu, start = group_seconds(browser.process.pid), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (group_seconds(browser.process.pid) - start_cpu) / (time.monotonic() - start)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--page", default=os.path.join(here, "..", "build", "web", "ondelis.html"))
    parser.add_argument("--browser", choices=["chromium", "firefox"], default="chromium")
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()
    page = "file://" + urllib.parse.quote(os.path.abspath(args.page))
    browser = marionette.Browser("firefox-esr") if args.browser == "firefox" else devtools.Browser("chromium")
    try:
        print("%-22s %s" % ("state", "% of a core"))
        browser.open(page + "?size=640x480&term=3")
        browser.wait_for(lambda: browser.evaluate("window.ondelis !== undefined && ondelis.ticks > 0"),
                         "the animation to start")
        print("%-22s %6.1f" % ("running", share(browser, args.seconds)), flush=True)
        browser.evaluate("document.getElementById('pause').click()")
        print("%-22s %6.1f" % ("paused", share(browser, args.seconds)), flush=True)
        browser.evaluate("document.getElementById('pause').click()")
        browser.hide_page()
        try:
            print("%-22s %6.1f" % ("hidden", share(browser, args.seconds)), flush=True)
        finally:
            browser.show_page()
        browser.open(page + "?size=640x480&term=3&ticks=100")
        browser.wait_for(lambda: browser.evaluate("document.title") == "done", "the run to finish")
        # A page just opened still compiles its WebAssembly in the background.
        print("%-22s %6.1f" % ("after ticks=100", share(browser, args.seconds, settle=5.0)), flush=True)
    finally:
        browser.close()


if __name__ == "__main__":
    main()
