"""MATE's screen saver finds the packaged hack and runs it.

mate-screensaver reads its themes through libmate-menu from
`mate-screensavers.menu`, with flags that leave out `NoDisplay=true` entries,
and it starts only hacks in its own folders (`/usr/libexec/xscreensaver`
among them). So the package's files are seen where the package puts them:
inside a private mount namespace the extracted package's hack folder is bound
over `/usr/libexec/xscreensaver`, and its desktop entry is found through
XDG_DATA_DIRS. The daemon runs as the ordinary user nobody, on a session bus
of its own, on an Xvfb display.
"""

import json
import os
import shutil
import subprocess
import unittest

import xlab
from xlab import Lab

NOBODY = 65534
HACK_DIR = "/usr/libexec/xscreensaver"
HACK = HACK_DIR + "/ondelis"
THEME = "screensavers-ondelis"

# The theme list as mate-screensaver and its preferences load it.
LIST_THEMES = r"""
import json, sys
import gi
gi.require_version("MateMenu", "2.0")
from gi.repository import MateMenu

tree = MateMenu.Tree.new("mate-screensavers.menu", MateMenu.TreeFlags.NONE)
if not tree.load_sync():
    sys.exit("cannot load mate-screensavers.menu")
ids = []

def walk(directory):
    items = directory.iter()
    while True:
        kind = items.next()
        if kind == MateMenu.TreeItemType.INVALID:
            return
        if kind == MateMenu.TreeItemType.ENTRY:
            ids.append(items.get_entry().get_desktop_file_id())
        elif kind == MateMenu.TreeItemType.DIRECTORY:
            walk(items.get_directory())

walk(tree.get_root_directory())
print(json.dumps(ids))
"""

lab = None
namespace = None  # the process that holds the private mount namespace
bus_address = None


def setUpModule():
    global lab
    lab = Lab("mate", screen=(800, 600))
    unittest.addModuleCleanup(lab.stop)
    if os.getuid() != 0:
        raise unittest.SkipTest("needs root, for a private mount namespace and to run the daemon as nobody")
    for tool in ("mate-screensaver", "mate-screensaver-command", "dbus-daemon", "gsettings", "unshare",
                 "nsenter", "setpriv", "cpack", "dpkg-deb"):
        if shutil.which(tool) is None:
            raise unittest.SkipTest("%s is not installed" % tool)
    probe = subprocess.run(["/usr/bin/python3", "-c", "import gi; gi.require_version('MateMenu', '2.0')"],
                           capture_output=True)
    if probe.returncode != 0:
        raise unittest.SkipTest("Python's MateMenu bindings (gir1.2-matemenu-2.0) are not installed")

    subprocess.run(["cpack", "--config", os.path.join(xlab.Paths.build, "CPackConfig.cmake"), "-G", "DEB",
                    "-B", lab.path("out")], check=True, stdout=subprocess.DEVNULL, timeout=300)
    debs = [name for name in os.listdir(lab.path("out")) if name.endswith(".deb")]
    if len(debs) != 1:
        raise AssertionError("cpack made %r" % debs)
    subprocess.run(["dpkg-deb", "-x", lab.path("out", debs[0]), lab.path("root")], check=True)

    # The same entry with NoDisplay=true, in a folder of its own: the list
    # must leave it out, as mate-screensaver does.
    hidden = lab.path("hidden", "applications", "screensavers")
    os.makedirs(hidden)
    with open(lab.path("root", "usr", "share", "applications", "screensavers", "ondelis.desktop")) as f:
        entry = f.read()
    with open(os.path.join(hidden, "ondelis-hidden.desktop"), "w") as f:
        f.write(entry.rstrip("\n") + "\nNoDisplay=true\n")

    for folder in (lab.tmp, lab.path("hidden"), lab.path("hidden", "applications"), hidden):
        os.chmod(folder, 0o755)
    for name in ("home", "run"):
        os.mkdir(lab.path(name), 0o700)
        os.chown(lab.path(name), NOBODY, NOBODY)

    start_namespace()
    lab.start()
    start_bus()


def start_namespace():
    """A process in a mount namespace of its own, where the package's hack
    folder is bound over the system's; the other processes join it."""
    global namespace
    script = 'mount --bind "$1" "$2" && echo ready && exec sleep 2147483647'
    namespace = subprocess.Popen(["unshare", "--mount", "--propagation", "private", "--", "sh", "-c", script,
                                  "sh", lab.path("root", "usr", "libexec", "xscreensaver"), HACK_DIR],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 preexec_fn=xlab.die_with_parent)
    lab.procs.append(namespace)
    line = namespace.stdout.readline()
    if line.strip() != b"ready":
        namespace.wait(30)
        raise unittest.SkipTest("no private mount namespace here: %s"
                                % namespace.stderr.read().decode(errors="replace").strip())


def inside(argv):
    """argv run in the namespace as nobody."""
    return ["nsenter", "--target", str(namespace.pid), "--mount", "--", "setpriv", "--reuid=%d" % NOBODY,
            "--regid=%d" % NOBODY, "--clear-groups"] + argv


def user_env(data_dirs=None):
    """A desktop session's environment for nobody, built afresh rather than
    taken from the harness."""
    env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": lab.path("home"), "XDG_RUNTIME_DIR": lab.path("run"),
           "XDG_CURRENT_DESKTOP": "MATE", "LANG": "C.UTF-8", "DISPLAY": lab.display,
           "XDG_DATA_DIRS": ":".join((data_dirs or []) + [lab.path("root", "usr", "share"), "/usr/share"])}
    if bus_address:
        env["DBUS_SESSION_BUS_ADDRESS"] = bus_address
    return env


def start_bus():
    global bus_address
    bus = subprocess.Popen(inside(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"]),
                           env=user_env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=open(lab.path("bus.log"), "wb"), preexec_fn=xlab.die_with_parent)
    lab.procs.append(bus)
    bus_address = bus.stdout.readline().decode().strip()
    if not bus_address:
        raise AssertionError("the session bus gave no address; it said:\n" + read_log("bus.log"))


def run(argv, timeout=60, data_dirs=None):
    return subprocess.run(inside(argv), env=user_env(data_dirs), stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=timeout)


def read_log(name):
    with open(lab.path(name), "rb") as f:
        return f.read().decode(errors="replace")[-3000:]


def hack_pids():
    """The packaged hack's processes in the namespace, as the daemon starts it."""
    ours = os.readlink("/proc/%d/ns/mnt" % namespace.pid)
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv = f.read().split(b"\0")
            same_namespace = os.readlink("/proc/%s/ns/mnt" % entry) == ours
        except OSError:
            continue
        if argv[0] == HACK.encode() and same_namespace:
            pids.append(int(entry))
    return pids


def wait_for(predicate, timeout, what, daemon=None):
    return xlab.wait_for_daemon(predicate, timeout, what, daemon, "mate-screensaver",
                                lambda: read_log("daemon.log") if daemon else "")


class Mate(unittest.TestCase):
    def test_its_theme_list_holds_ondelis(self):
        result = run(["/usr/bin/python3", "-c", LIST_THEMES], data_dirs=[lab.path("hidden")])
        self.assertEqual(result.returncode, 0, result.stderr)
        ids = json.loads(result.stdout)
        self.assertIn(THEME + ".desktop", ids)
        self.assertNotIn("screensavers-ondelis-hidden.desktop", ids, "the list must drop NoDisplay entries")

    def test_activating_it_runs_the_hack_on_screen_and_deactivating_ends_it(self):
        for key, value in (("mode", "single"), ("themes", "['%s']" % THEME), ("lock-enabled", "false"),
                           ("idle-activation-enabled", "false")):
            result = run(["gsettings", "set", "org.mate.screensaver", key, value])
            self.assertEqual(result.returncode, 0, result.stderr)
        log = open(lab.path("daemon.log"), "wb")
        daemon = subprocess.Popen(inside(["mate-screensaver", "--no-daemon", "--debug"]), env=user_env(),
                                  stdin=subprocess.DEVNULL, stdout=log, stderr=log, preexec_fn=xlab.die_with_parent)
        log.close()
        lab.procs.append(daemon)

        def command(option):
            return run(["mate-screensaver-command", option], timeout=30)

        self.addCleanup(lambda: daemon.poll() is None and command("--exit"))
        wait_for(lambda: "The screensaver is inactive" in command("--query").stdout, 60, "the daemon to answer",
                 daemon)
        self.assertEqual(hack_pids(), [])
        self.assertEqual(command("--activate").returncode, 0)

        def started():
            # A theme it cannot find gives the job no command, and nothing
            # starts at all.
            self.assertNotIn("Setting command for job: 'NULL'", read_log("daemon.log"))
            return hack_pids()

        wait_for(started, 60, "the daemon to start %s" % HACK, daemon)
        self.assertIn("Setting command for job: '%s -root'" % HACK, read_log("daemon.log"))

        root = lab.root_window()

        wait_for(lambda: lab.shows_pictures(root), 60, "the hack's pictures on screen", daemon)

        self.assertEqual(command("--deactivate").returncode, 0)
        wait_for(lambda: not hack_pids(), 30, "the hack to end after --deactivate", daemon)
        self.assertEqual(command("--exit").returncode, 0)
        daemon.wait(30)
