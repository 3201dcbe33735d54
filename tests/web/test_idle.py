"""Nothing is scheduled while nothing changes: paused, finished or hidden."""

import time
import unittest

from page_lab import browser, open_and_finish, open_running, ticks_grow
from page_lab import setUpModule  # noqa: F401 (it starts the run's one browser)


# Every function the page could ask to be called back by, counted from now,
# by a script of the page's own (a driver's sandbox may not outlive its call).
COUNT_CALLBACKS = """(() => {
    const script = document.createElement('script');
    script.textContent = `
      window.callbacksAsked = 0;
      for (const name of ['requestAnimationFrame', 'setTimeout', 'setInterval', 'requestIdleCallback']) {
        const original = window[name];
        if (original) window[name] = function (...args) { ++window.callbacksAsked; return original.apply(this, args); };
      }`;
    document.head.appendChild(script);
    script.remove();
    return 0;
})()"""


class Idle(unittest.TestCase):
    """While nothing changes the page asks for no frame and no timer."""

    def assertNothingScheduled(self, what):
        browser.evaluate(COUNT_CALLBACKS)
        ticks = browser.evaluate("ondelis.ticks")
        browser.evaluate("new Promise(r => window.setTimeout.call(window, r, 400))")
        # The wait above asked for one callback itself.
        self.assertEqual(browser.evaluate("[window.callbacksAsked - 1, ondelis.frames, ondelis.ticks]"),
                         [0, False, ticks], what)

    def test_paused_and_finished_pages_schedule_nothing(self):
        open_running(size="320x240", term=1)
        browser.press(" ")
        self.assertNothingScheduled("paused")
        browser.press(" ")
        ticks_grow("ticks after resuming")
        self.assertTrue(browser.evaluate("ondelis.frames"))

        open_and_finish(size="320x240", term=1, ticks=50)
        self.assertNothingScheduled("after a ticks=N run")

    def test_a_hidden_page_schedules_nothing(self):
        open_running(size="320x240", term=1)
        browser.evaluate("""(() => {
            window.seen = [];
            document.addEventListener('visibilitychange', () => {
              seen.push([document.visibilityState, ondelis.frames, ondelis.ticks]);
            });
            return 0;
        })()""")
        browser.hide_page()
        try:
            time.sleep(0.3)  # time for a tick that should not come
        finally:
            browser.show_page()
        browser.wait_for(lambda: len(browser.evaluate("seen")) >= 2, "the page to be hidden and shown")
        (hidden, frames_hidden, ticks_hidden), (shown, frames_shown, _) = browser.evaluate("seen")[:2]
        self.assertEqual((hidden, frames_hidden, shown, frames_shown), ("hidden", False, "visible", True))
        self.assertLessEqual(browser.evaluate("seen[1][2]"), ticks_hidden, "ticks while hidden")
        ticks_grow("ticks once shown again")
