"""The Debian package python3-ondelis: its files, its dependencies, lintian,
and that the module inside it imports and computes."""

import os
import shutil
import subprocess
import sys
import tempfile

import pytest

CONFIG = os.environ.get("ONDELIS_PYTHON_CPACK")

pytestmark = pytest.mark.skipif(not CONFIG, reason="ONDELIS_PYTHON_CPACK names no CPack configuration")


@pytest.fixture(scope="module")
def deb():
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["cpack", "--config", CONFIG, "-G", "DEB", "-B", folder], check=True,
                       stdout=subprocess.DEVNULL, timeout=300)
        debs = [name for name in os.listdir(folder) if name.endswith(".deb")]
        assert len(debs) == 1, debs
        path = os.path.join(folder, debs[0])
        subprocess.run(["dpkg-deb", "-x", path, os.path.join(folder, "root")], check=True)
        yield path


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], check=True, capture_output=True,
                          text=True).stdout.strip()


def test_name_files_and_depends(deb):
    architecture = field(deb, "Architecture")
    version = field(deb, "Version")
    assert os.path.basename(deb) == f"python3-ondelis_{version}_{architecture}.deb"
    assert field(deb, "Package") == "python3-ondelis"
    listing = subprocess.run(["dpkg-deb", "-c", deb], check=True, capture_output=True, text=True).stdout
    files = sorted(line.split()[-1] for line in listing.splitlines() if line.startswith("-"))
    suffix = subprocess.run([sys.executable, "-c", "import sysconfig; print(sysconfig.get_config_var('EXT_SUFFIX'))"],
                            check=True, capture_output=True, text=True).stdout.strip()
    assert files == ["./usr/lib/python3/dist-packages/ondelis" + suffix,
                     "./usr/share/doc/python3-ondelis/changelog.gz",
                     "./usr/share/doc/python3-ondelis/copyright"]
    depends = [item.split()[0] for item in field(deb, "Depends").split(", ")]
    for package in ("python3", "python3-numpy", "libc6", "libstdc++6"):
        assert package in depends


@pytest.mark.skipif(not shutil.which("lintian"), reason="lintian is not installed")
def test_lintian_finds_nothing(deb):
    result = subprocess.run(["lintian", "--pedantic", "--display-info", "--display-experimental",
                             "--tag-display-limit", "0", deb], capture_output=True, text=True, timeout=300)
    tags = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:", "X:")]
    assert tags == [], result.stdout
    assert result.returncode == 0, result.stdout + result.stderr


def test_the_packaged_module_computes(deb):
    packages = os.path.join(os.path.dirname(deb), "root", "usr", "lib", "python3", "dist-packages")
    script = ("import ondelis, sys; assert ondelis.__file__.startswith(sys.argv[1]); "
              "print(ondelis.intensity('Z1', 0.5, 0, 0, 0), ondelis.focal_image(4, 1, 2, pixels=9, extent=3).shape)")
    result = subprocess.run([sys.executable, "-c", script, packages], capture_output=True, text=True, timeout=60,
                            cwd=os.path.dirname(deb),
                            env={"PYTHONPATH": packages, "PATH": os.environ.get("PATH", "")})
    assert result.returncode == 0, result.stderr
    value, shape = result.stdout.split(" ", 1)
    assert abs(float(value) - 1.0) < 1e-14
    assert shape.strip() == "(9, 9)"
