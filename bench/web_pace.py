#!/usr/bin/env python3
"""How many ticks a second the web page keeps in real time, in headless
Chromium: for each size, the page runs from the start of a term and the tick
counter is read over a span of seconds.

    bench/web_pace.py [--page build/web/ondelis.html] [--seconds 10] [WxH ...]
"""

import argparse
import os
import sys
import time
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "web"))
from devtools import Browser  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--page", default=os.path.join(here, "..", "build", "web", "ondelis.html"))
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--term", type=int, default=0)
    parser.add_argument("sizes", nargs="*", default=["640x480", "1024x768", "1920x1080"])
    args = parser.parse_args()
    page = "file://" + urllib.parse.quote(os.path.abspath(args.page))

    largest = max((tuple(int(v) for v in size.split("x")) for size in args.sizes), key=lambda s: s[0] * s[1])
    browser = Browser(args.chromium, width=largest[0], height=largest[1])
    try:
        print("%-10s %12s %14s" % ("size", "ticks/s", "ticks counted"))
        for size in args.sizes:
            browser.open("%s?size=%s&term=%d&controls=0" % (page, size, args.term))
            browser.wait_for(lambda: browser.evaluate("window.ondelis !== undefined && ondelis.ticks > 0"),
                             "the animation to start")
            time.sleep(0.5)
            start_ms, start_ticks = browser.evaluate("[performance.now(), ondelis.ticks]")
            time.sleep(args.seconds)
            end_ms, end_ticks = browser.evaluate("[performance.now(), ondelis.ticks]")
            rate = (end_ticks - start_ticks) * 1000.0 / (end_ms - start_ms)
            print("%-10s %12.1f %14d" % (size, rate, end_ticks - start_ticks), flush=True)
    finally:
        browser.close()


if __name__ == "__main__":
    main()
