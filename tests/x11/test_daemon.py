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
from xlab import Lab, wait_until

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
    global lab, daemon, hack_path
    if shutil.which("xscreensaver") is None or shutil.which("xscreensaver-command") is None:
        raise unittest.SkipTest("xscreensaver is not installed")
    lab = Lab("daemon", screen=(800, 600))
    unittest.addModuleCleanup(lab.stop)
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
                "programs: \"Ondelis\" %s --root \\n\n" % hack_path)
    if os.getuid() == 0:
        for root, dirs, files in os.walk(home):
            for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                os.chown(name, NOBODY, NOBODY)
    log = open(lab.path("daemon.log"), "wb")
    daemon = subprocess.Popen(as_daemon_user(["xscreensaver", "--no-splash"]), env=daemon_env(),
                              stdin=subprocess.DEVNULL, stdout=log, stderr=log, preexec_fn=xlab.die_with_parent)
    log.close()
    lab.procs.append(daemon)
    unittest.addModuleCleanup(stop_daemon)
    wait_until(lambda: command("-time").returncode == 0, 60, "the daemon to answer")


def stop_daemon():
    if daemon.poll() is None:
        try:
            command("-exit")
            daemon.wait(30)
        except (subprocess.TimeoutExpired, OSError):
            daemon.kill()
            daemon.wait()


def root_window():
    out = subprocess.run(["xwininfo", "-root"], env=lab.env, capture_output=True, text=True).stdout
    return int(out.split("Window id:")[1].split()[0], 16)


def daemon_log():
    with open(lab.path("daemon.log"), "rb") as f:
        return f.read().decode(errors="replace")[-2000:]


class Daemon(unittest.TestCase):
    def test_activate_runs_the_hack_on_screen_and_deactivate_ends_it(self):
        self.assertEqual(hack_pids(), [])
        self.assertEqual(command("-activate").returncode, 0)
        try:
            wait_until(hack_pids, 60, "the daemon to start the hack")
        except AssertionError:
            raise AssertionError("the hack did not start; the daemon said:\n" + daemon_log())
        root = root_window()

        def pictures_shown():
            shown = lab.dump(root)
            if shown is None:
                return False
            # The caption's yellow name at the top, and the wavefront's false
            # colours in the disc below it.
            caption = shown.count(lambda r, g, b: r > 150 and g > 150 and b < 80, (0, 0, 260, 19))
            disc = shown.count(lambda r, g, b: g > 100 and r < 100 and b < 100, (0, 20, 266, 160))
            return caption > 20 and disc > 200

        try:
            wait_until(pictures_shown, 60, "the hack's pictures on screen", interval=0.5)
        except AssertionError:
            raise AssertionError("no pictures on screen; the daemon said:\n" + daemon_log())

        self.assertEqual(command("-deactivate").returncode, 0)
        wait_until(lambda: not hack_pids(), 30, "the hack to end after -deactivate")
