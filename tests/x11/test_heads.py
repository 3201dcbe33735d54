"""The real XScreenSaver daemon on two heads of one Xorg dummy server (under
Xinerama) starts one hack per head; each shows exactly what ondelis-render
draws at its head's size, and the two start on terms of their own.
"""

import unittest

import labkit
import test_daemon as daemon
from xlab import Lab, wait_until

TICKS = 150  # each hack stops there and keeps its picture
PRIMARY = (480, 270)
SECOND = (320, 240)  # left of the primary, and less high
TERMS = 22


def setUpModule():
    reason = labkit.xorg_available()
    if reason:
        raise unittest.SkipTest(reason)
    lab = Lab("heads", xorg=labkit.two_heads_config(PRIMARY, SECOND, "LeftOf"))
    daemon.start(lab, "--root --ticks %d" % TICKS)


def hack_window(pid):
    with open("/proc/%d/environ" % pid, "rb") as f:
        for item in f.read().split(b"\0"):
            if item.startswith(b"XSCREENSAVER_WINDOW="):
                return int(item.split(b"=", 1)[1], 0)
    return None


def two_hacks():
    """The hacks' process ids once there is one per head, else None."""
    pids = daemon.hack_pids()
    return pids if len(pids) == 2 else None


def process_state(pid):
    """A process id with its state letter from /proc (S sleeping, R running, Z ended but not reaped)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return "%d (%s)" % (pid, f.read().rsplit(")", 1)[1].split()[0])
    except OSError:
        return "%d (gone)" % pid


def shown_term(window):
    """The term whose first TICKS ticks the window shows, or None."""
    shown = daemon.lab.dump(window)
    if shown is None or (shown.width, shown.height) not in (PRIMARY, SECOND):
        return None
    for term in range(TERMS):
        if shown.rgb == daemon.lab.render(shown.width, shown.height, term, TICKS).rgb:
            return (shown.width, shown.height), term
    return None


class Heads(unittest.TestCase):
    def test_one_hack_per_head_with_pictures_of_its_size_and_own_first_term(self):
        firsts = []
        for activation in range(3):
            self.assertEqual(daemon.command("-activate").returncode, 0)
            try:
                pids = daemon.wait_for(two_hacks, 60, "the daemon to start a hack on each head")
            except AssertionError as failure:
                raise AssertionError("%s\nhacks: %r" % (failure, daemon.hack_pids()))
            windows = [hack_window(pid) for pid in pids]
            self.assertNotIn(None, windows)
            self.assertNotEqual(windows[0], windows[1])
            shown = [wait_until(lambda: shown_term(window), 120, "the hack's picture in window 0x%x" % window,
                                interval=0.5) for window in windows]
            self.assertEqual(sorted(size for size, _ in shown), sorted([PRIMARY, SECOND]))
            firsts.append(tuple(term for _, term in sorted(shown)))
            self.assertEqual(daemon.command("-deactivate").returncode, 0)
            try:
                daemon.wait_for(lambda: not daemon.hack_pids(), 60, "the hacks to end after -deactivate")
            except AssertionError as failure:
                raise AssertionError("%s\nhacks left: %s"
                                     % (failure, ", ".join(process_state(pid) for pid in daemon.hack_pids())))
        print("\n  first terms (320x240, 480x270) in %d activations: %r" % (len(firsts), firsts))
        # The same second no longer gives the same term: three activations
        # alike on both heads would be a chance of one in 10^4.
        self.assertTrue(any(a != b for a, b in firsts), firsts)


if __name__ == "__main__":
    unittest.main()
