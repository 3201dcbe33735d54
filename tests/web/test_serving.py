"""The page runs from file:// and from a web server, asking it for nothing
else."""

import http.server
import os
import threading
import unittest

import page_lab as lab
from page_lab import browser, open_running, paths
from page_lab import setUpModule  # noqa: F401 (it starts the run's one browser)


class Served(unittest.TestCase):
    def test_the_page_asks_a_web_server_for_nothing_else(self):
        asked = []

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=os.path.dirname(os.path.abspath(paths.page)), **kwargs)

            def log_message(self, format, *args):
                asked.append((self.path, args[1] if len(args) > 1 else ""))

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        try:
            browser.take_console()
            url = "http://127.0.0.1:%d/%s?size=320x240&term=2" % (server.server_address[1],
                                                                  os.path.basename(paths.page))
            open_running(url=url, min_ticks=30, what="ticks from the server")
            browser.evaluate("new Promise(r => setTimeout(r, 500))")  # time for an icon's request
            self.assertEqual(asked, [("/%s?size=320x240&term=2" % os.path.basename(paths.page), "200")])
            if not lab.firefox:
                errors = [entry for entry in browser.take_console() if entry[0] in ("error", "exception")]
                self.assertEqual(errors, [])
            self.assertTrue(browser.evaluate("document.querySelector('link[rel=icon]').href.startsWith('data:')"))
        finally:
            server.shutdown()
            server.server_close()


class FromFile(unittest.TestCase):
    def test_the_page_runs_from_file_with_and_without_controls(self):
        open_running(min_ticks=30, what="ticks from file://")
        self.assertEqual(browser.evaluate("[innerWidth, innerHeight]"),
                         browser.evaluate("(c => [c.width, c.height])(document.getElementById('canvas'))"),
                         "the canvas takes the window's size")
        self.assertEqual(browser.evaluate("document.getElementById('term').options.length"), 22)
        self.assertEqual(browser.evaluate("document.getElementById('term').options[0].textContent"), "Z1  Bias")
        self.assertTrue(browser.evaluate("getComputedStyle(document.getElementById('controls')).display != 'none'"))

        open_running(what="ticks without controls", controls=0, size="200x150")
        self.assertEqual(browser.evaluate("getComputedStyle(document.getElementById('controls')).display"), "none")
        box = browser.evaluate("(r => [r.left, r.top, r.width, r.height])"
                               "(document.getElementById('canvas').getBoundingClientRect())")
        self.assertEqual(box, [0, 0, 200, 150])
