"""The Debian package: what it holds, what it depends on, and that the hack
inside it runs."""

import gzip
import os
import re
import shutil
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree

import xlab

lab = None
deb = None


def setUpModule():
    global lab, deb
    lab = xlab.Lab("package")
    unittest.addModuleCleanup(lab.stop)
    subprocess.run(["cpack", "--config", os.path.join(xlab.Paths.build, "CPackConfig.cmake"), "-G", "DEB",
                    "-B", lab.path("out")], check=True, stdout=subprocess.DEVNULL, timeout=300)
    debs = [name for name in os.listdir(lab.path("out")) if name.endswith(".deb")]
    if len(debs) != 1:
        raise AssertionError("cpack made %r" % debs)
    deb = lab.path("out", debs[0])
    subprocess.run(["dpkg-deb", "-x", deb, lab.path("root")], check=True)


def field(name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], check=True, capture_output=True, text=True).stdout.strip()


def installed(*parts):
    return lab.path("root", "usr", *parts)


HACK = ("libexec", "xscreensaver", "ondelis")
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


class Package(unittest.TestCase):
    def test_name_version_and_files(self):
        version = subprocess.run([installed(*HACK), "--version"], capture_output=True, text=True,
                                 check=True).stdout.split()[1]
        self.assertEqual(os.path.basename(deb), "ondelis_%s_%s.deb" % (version, field("Architecture")))
        self.assertEqual(field("Package"), "ondelis")
        self.assertEqual(field("Version"), version)
        listing = subprocess.run(["dpkg-deb", "-c", deb], check=True, capture_output=True, text=True).stdout
        files = sorted(line.split()[-1] for line in listing.splitlines() if line.startswith("-"))
        self.assertEqual(files, ["./usr/libexec/xscreensaver/ondelis",
                                 "./usr/share/applications/screensavers/ondelis.desktop",
                                 "./usr/share/doc/ondelis/README.Debian",
                                 "./usr/share/doc/ondelis/changelog.gz",
                                 "./usr/share/doc/ondelis/copyright",
                                 "./usr/share/man/man6/ondelis.6x.gz",
                                 "./usr/share/xscreensaver/config/ondelis.xml"])
        self.assertIn("-rwxr-xr-x root/root", listing)

    @unittest.skipUnless(shutil.which("lintian") and shutil.which("desktop-file-validate"),
                         "lintian or desktop-file-validate is not installed")
    def test_lintian_and_the_desktop_file_validator_find_nothing(self):
        # Every tag, down to the pedantic and informational ones; a tag that
        # must stay goes into the package's overrides with its reason.
        result = subprocess.run(["lintian", "--pedantic", "--display-info", "--display-experimental",
                                 "--tag-display-limit", "0", deb], capture_output=True, text=True, timeout=300)
        tags = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:", "X:")]
        self.assertEqual(tags, [], result.stdout)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        desktop = installed("share", "applications", "screensavers", "ondelis.desktop")
        result = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertNotRegex(result.stdout, r": (error|warning): ")

    @unittest.skipUnless(shutil.which("mandoc"), "mandoc is not installed")
    def test_the_man_page_is_dated_and_lists_every_option(self):
        page = installed("share", "man", "man6", "ondelis.6x.gz")
        result = subprocess.run(["mandoc", "-Tlint", page], capture_output=True, text=True, timeout=60)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        with gzip.open(page, "rt") as f:
            text = f.read()
        self.assertRegex(text.splitlines()[0], r'^\.TH ONDELIS 6x "\d{4}-\d{2}-\d{2}" ')
        synopsis = text.split(".SH SYNOPSIS")[1].split(".SH")[0].replace("\\-", "-")
        usage = subprocess.run([installed(*HACK), "--help"], capture_output=True, text=True, timeout=30).stdout
        for option in re.findall(r"^  (-[-a-z]+)", usage, re.M):
            self.assertIn(option, synopsis)
        # The page's list of the terms, made from the term table when the
        # build is configured, is the one the hack makes from it as it runs.
        terms = text.split(".SH TERMS")[1].split(".EX\n")[1].split(".EE")[0].replace("\\-", "-")
        listed = usage.split("\n  index")[1].splitlines()[1:]
        self.assertEqual([line.split() for line in terms.splitlines()[1:]], [line.split() for line in listed])
        self.assertEqual(len(listed), 22)

    def test_the_copyright_file_gives_the_licence_of_the_source_tree(self):
        # Debian's machine-readable form: one paragraph for every file, under
        # the Expat licence, whose text is the LICENSE file's below its title.
        with open(installed("share", "doc", "ondelis", "copyright")) as f:
            paragraphs = f.read().split("\n\n")
        self.assertTrue(paragraphs[0].startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        files = dict(line.split(": ", 1) for line in paragraphs[1].splitlines() if not line.startswith(" "))
        self.assertEqual(files["Files"], "*")
        self.assertEqual(files["License"], "Expat")
        with open(os.path.join(SOURCE, "LICENSE")) as f:
            licence = f.read().split("\n\n")
        self.assertEqual(licence[0], "MIT License")
        self.assertEqual(licence[1], "Copyright (c) %s" % files["Copyright"])
        body = [line[1:] for line in paragraphs[1].splitlines() if line.startswith(" ")]
        self.assertEqual("\n".join(body).split("\n.\n"), [part.strip("\n") for part in licence[2:]])

    def test_depends_come_from_the_linked_libraries(self):
        depends = [item.split()[0] for item in field("Depends").split(", ")]
        for library in ("libc6", "libx11-6", "libfreetype6", "libfontconfig1", "libstdc++6"):
            self.assertIn(library, depends)
        # The captions' font with Greek letters, and the daemon.
        self.assertEqual(field("Recommends"), "fonts-dejavu-core")
        self.assertEqual(field("Suggests"), "xscreensaver")

    def test_readme_debian_and_the_man_page_give_the_daemons_programs_line(self):
        with open(installed("share", "doc", "ondelis", "README.Debian")) as f:
            readme = f.read()
        with gzip.open(installed("share", "man", "man6", "ondelis.6x.gz"), "rt") as f:
            page = f.read().replace("\\-", "-").replace("\\e", "\\")
        form = ElementTree.parse(installed("share", "xscreensaver", "config", "ondelis.xml")).getroot()
        command = "ondelis " + form.find("command").get("arg")
        # An entry among others, and the resource of Ondelis alone, exactly
        # as the daemon's resource file takes them.
        entry = '"Ondelis"  %s  \\n\\' % command
        alone = 'programs: "Ondelis" %s \\n' % command
        for text in (readme, page):
            lines = [line.strip() for line in text.splitlines()]
            self.assertIn(entry, lines)
            self.assertIn(alone, lines)
        # The daemon finds the hack by that name in its own folder.
        self.assertEqual(HACK[-1], command.split()[0])
        self.assertIn("xscreensaver-settings", readme)
        self.assertIn("fonts-dejavu-core", readme)
        self.assertIn("README.Debian", page)
        result = subprocess.run([installed(*HACK)] + command.split()[1:] + ["--help"], capture_output=True,
                                text=True, timeout=30)
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_the_packaged_hack_answers_help(self):
        result = subprocess.run([installed(*HACK), "--help"], capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0)
        self.assertIn("-root", result.stdout)

    def test_every_setting_of_the_daemons_form_is_an_option_the_hack_takes(self):
        form = ElementTree.parse(installed("share", "xscreensaver", "config", "ondelis.xml")).getroot()
        self.assertEqual(form.get("name"), "ondelis")
        self.assertEqual(form.find("command").get("arg"), "--root")
        self.assertTrue(form.find("_description").text.strip())
        args = []
        for element in form.iter():
            for key in ("arg-set", "arg-unset"):
                if element.get(key):
                    args += element.get(key).split()
            if element.tag == "number":
                for value in ("low", "high", "default"):
                    args += element.get("arg").replace("%", element.get(value)).split()
        self.assertIn("--no-captions", args)
        # Options are read in order and --help ends the reading: it answers 0
        # only when everything before it was accepted.
        result = subprocess.run([installed(*HACK)] + args + ["--help"], capture_output=True, text=True,
                                timeout=30)
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_the_desktop_entry_starts_the_installed_hack(self):
        with open(installed("share", "applications", "screensavers", "ondelis.desktop")) as f:
            entry = dict(line.strip().split("=", 1) for line in f if "=" in line)
        self.assertEqual(entry["Exec"], "/usr/libexec/xscreensaver/ondelis -root")
        self.assertEqual(entry["TryExec"], "/usr/libexec/xscreensaver/ondelis")
