"""The real XScreenSaver daemon runs the hack: with a ~/.xscreensaver that
lists only `ondelis --root`, activating the daemon starts the hack and its
pictures appear on screen; deactivating it ends the hack.

The daemon launches no hacks as root, so under root it runs as nobody, with a
home and a copy of the hack that nobody can reach.
"""

import os
import shutil
import signal
import subprocess
import time
import unittest

import xlab
from xlab import Lab

NOBODY = 65534

lab = None
daemon = None
hack_path = None


def as_daemon_user(argv):
    if os.getuid() != 0:
        return argv
    return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"] + argv


def daemon_env():
    return dict(lab.env, HOME=lab.path("home"), XDG_RUNTIME_DIR=lab.path("home"))


def command(*args, timeout=30):
    return subprocess.run(as_daemon_user(["xscreensaver-command"] + list(args)), env=daemon_env(),
                          capture_output=True, text=True, timeout=timeout)


def hack_pids():
    """Processes running the copied hack."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if argv and argv[0].decode(errors="replace") == hack_path:
            pids.append(int(entry))
    return pids


def end_stray_hacks():
    for pid in hack_pids():
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def setUpModule():
    start(Lab("daemon", screen=(800, 600)))


def start(new_lab, hack_args="--root"):
    """Starts the daemon on the lab's display with a list of the hack alone,
    run with hack_args."""
    global lab, daemon, hack_path
    lab = new_lab
    unittest.addModuleCleanup(lab.stop)
    if shutil.which("xscreensaver") is None or shutil.which("xscreensaver-command") is None:
        raise unittest.SkipTest("xscreensaver is not installed")
    unittest.addModuleCleanup(end_stray_hacks)
    lab.start()
    os.chmod(lab.tmp, 0o755)
    home = lab.path("home")
    os.mkdir(home, 0o755)
    hack_path = lab.path("bin", "ondelis")
    os.mkdir(lab.path("bin"), 0o755)
    shutil.copy(xlab.Paths.hack, hack_path)
    os.chmod(hack_path, 0o755)
    with open(os.path.join(home, ".xscreensaver"), "w") as f:
        f.write("timeout: 1:00:00\nlock: False\nfade: False\nunfade: False\nsplash: False\n"
                "dpmsEnabled: False\ngrabDesktopImages: False\nmode: one\nselected: 0\n"
                "programs: \"Ondelis\" %s %s \\n\n" % (hack_path, hack_args))
    if os.getuid() == 0:
        for root, dirs, files in os.walk(home):
            for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                os.chown(name, NOBODY, NOBODY)
    daemon = start_daemon(["--no-splash"], "daemon.log")
    unittest.addModuleCleanup(stop_daemon)
    wait_for(lambda: command("-time").returncode == 0, 60, "the daemon to answer")


def start_daemon(args, log_name):
    log = open(lab.path(log_name), "wb")
    proc = subprocess.Popen(as_daemon_user(["xscreensaver"] + args), env=daemon_env(),
                            stdin=subprocess.DEVNULL, stdout=log, stderr=log, preexec_fn=xlab.die_with_parent)
    log.close()
    proc.log_name = log_name
    lab.procs.append(proc)
    return proc


def wait_for(predicate, timeout, what, proc=None):
    proc = proc or daemon
    return xlab.wait_for_daemon(predicate, timeout, what, proc, "the daemon", lambda: daemon_log(proc.log_name))


def stop_daemon():
    if daemon.poll() is None:
        try:
            command("-exit")
            daemon.wait(30)
        except (subprocess.TimeoutExpired, OSError):
            daemon.kill()
            daemon.wait()


def daemon_log(name="daemon.log"):
    with open(lab.path(name), "rb") as f:
        return f.read().decode(errors="replace")[-2000:]


class Daemon(unittest.TestCase):
    def test_activate_runs_the_hack_on_screen_and_deactivate_ends_it(self):
        self.assertEqual(hack_pids(), [])
        self.assertEqual(command("-activate").returncode, 0)
        wait_for(hack_pids, 60, "the daemon to start the hack")
        root = lab.root_window()

        wait_for(lambda: lab.shows_pictures(root), 60, "the hack's pictures on screen")

        self.assertEqual(command("-deactivate").returncode, 0)
        wait_for(lambda: not hack_pids(), 30, "the hack to end after -deactivate")

    def test_a_daemon_that_dies_fails_the_wait_at_once_with_its_words(self):
        # A second daemon on the same display refuses to start and exits.
        second = start_daemon(["--no-splash"], "second.log")
        started = time.monotonic()
        with self.assertRaises(AssertionError) as caught:
            wait_for(lambda: False, 60, "nothing", proc=second)
        self.assertLess(time.monotonic() - started, 30)
        message = str(caught.exception)
        self.assertIn("exited with status", message)
        self.assertIn(daemon_log("second.log").strip().splitlines()[-1], message)
