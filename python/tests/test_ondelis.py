"""The Python module against the ondelis-optics tool it mirrors."""

import os
import subprocess
import tempfile
import threading
import time

import numpy as np
import pytest

import ondelis

TOOL = os.environ.get("ONDELIS_OPTICS", "ondelis-optics")


def point_tool(lines):
    """Both models' values for each "term alpha u v phi" line."""
    answer = subprocess.run([TOOL], input="".join(line + "\n" for line in lines),
                            capture_output=True, text=True, check=True, timeout=120)
    values = np.array([[float(x) for x in row.split()] for row in answer.stdout.splitlines()])
    assert values.shape == (len(lines), 2)
    return values[:, 0], values[:, 1]


def tool_file(*args):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out.npy")
        subprocess.run([TOOL, *args, "--out", out], check=True, timeout=300)
        return np.load(out)


def tool_error(*args):
    """The tool's one-line message for bad arguments, after the program's name."""
    with tempfile.TemporaryDirectory() as folder:
        answer = subprocess.run([TOOL, *args, "--out", os.path.join(folder, "out.npy")],
                                capture_output=True, text=True, timeout=60)
        assert answer.returncode == 2
        assert os.listdir(folder) == []
    return answer.stderr.split(": ", 1)[1].strip()


def test_term_table_is_data():
    terms = ondelis.terms
    assert len(terms) == 22
    assert terms[2] == (2, 4, 2, 0, "Defocus", "(2ρ^2-1)")
    assert terms[21].z == 37 and terms[21].n == 12
    assert [t.index for t in terms] == list(range(22))
    assert len({t.z for t in terms}) == 22
    assert all((t.n - t.m) % 2 == 0 and 0 <= t.m <= t.n for t in terms)


def test_intensity_is_the_point_tools_value_in_both_models():
    random = np.random.default_rng(29)
    count = 300
    terms = random.integers(0, 22, count)
    alpha = random.uniform(-20, 20, count)
    u = random.uniform(-60, 60, count)
    v = random.uniform(0, 60, count)
    phi = random.uniform(-7, 7, count)
    lines = [f"{t} {a!r} {x!r} {y!r} {p!r}" for t, a, x, y, p in zip(terms, alpha, u, v, phi)]
    defined, exact = point_tool(lines)
    for k in range(count):
        assert ondelis.intensity(int(terms[k]), alpha[k], u[k], v[k], phi[k]) == exact[k], lines[k]
        assert ondelis.intensity(int(terms[k]), alpha[k], u[k], v[k], phi[k], model="defined") == defined[k]
    # A whole array of one term: the same values, through the line evaluator.
    same = terms == terms[0]
    assert np.array_equal(ondelis.intensity(int(terms[0]), alpha[same], u[same], v[same], phi[same]), exact[same])
    shared_defined, shared_exact = point_tool([f"{terms[0]} 2.5 3.0 {y!r} {p!r}" for y, p in zip(v, phi)])
    assert np.array_equal(ondelis.intensity(int(terms[0]), 2.5, 3.0, v, phi), shared_exact)
    assert np.array_equal(ondelis.intensity(int(terms[0]), 2.5, 3.0, v, phi, model="defined"), shared_defined)


def test_intensity_broadcasts_and_takes_z_numbers():
    u = np.array([[-2.0], [0.0], [3.0]])
    v = np.linspace(0.0, 4.0, 5)
    grid = ondelis.intensity("Z7", 1.5, u, v, [0.25])
    assert grid.shape == (3, 5) and grid.dtype == np.float64
    for i in range(3):
        for j in range(5):
            assert grid[i, j] == ondelis.intensity(4, 1.5, u[i, 0], v[j], 0.25)
    assert isinstance(ondelis.intensity("z4", 1, 0, 0, 0), float)
    assert ondelis.intensity(np.int64(0), 2, 0, 0, 0) == pytest.approx(1.0, abs=1e-15)
    assert ondelis.intensity(0, 1, [], [], []).shape == (0,)


@pytest.mark.parametrize("arguments, tool", [
    (("Z7", 2.0, -1.5, 48, 9.0, "exact"), ["Z7", "2", "-1.5", "48", "9", "exact"]),
    ((21, -3.7, 0.0, 33, 12.0, "defined"), ["21", "-3.7", "0", "33", "12", "defined"]),
])
def test_focal_image_equals_the_tools_file(arguments, tool):
    term, alpha, u, pixels, extent, model = arguments
    image = ondelis.focal_image(term, alpha, u, pixels=pixels, extent=extent, model=model)
    expected = tool_file("image", "--term", tool[0], "--alpha", tool[1], "--u", tool[2], "--pixels", tool[3],
                         "--extent", tool[4], "--model", tool[5])
    assert image.shape == (pixels, pixels) and image.dtype == np.float64
    assert np.array_equal(image, expected)


def test_section_equals_the_tools_file_with_rows_of_v():
    section = ondelis.section("Z7", 2.0, size=(40, 25), u_extent=20.0, v_extent=8.0)
    assert section.shape == (25, 40)
    assert np.array_equal(section, tool_file("section", "--term", "Z7", "--alpha", "2", "--size", "40x25",
                                             "--u-extent", "20", "--v-extent", "8"))
    # Row 0 is the top (y < 0, phi = pi), column 0 the most negative u.
    y = 8.0 * (2 * 0 + 1 - 25) / 25
    assert section[0, 0] == ondelis.intensity("Z7", 2.0, 20.0 * (1 - 40) / 40, abs(y), np.pi)
    defined = ondelis.section(3, 1.0, size=(7, 8), u_extent=5.0, v_extent=5.0, model="defined")
    assert np.array_equal(defined, tool_file("section", "--term", "3", "--alpha", "1", "--size", "7x8",
                                             "--u-extent", "5", "--v-extent", "5", "--model", "defined"))


GRID_IMAGE = ["image", "--term", "4", "--alpha", "1", "--u", "0", "--pixels", "8", "--extent", "5"]


@pytest.mark.parametrize("call, tool", [
    (lambda: ondelis.focal_image(22, 1, 0, pixels=8, extent=5), ["image", "--term", "22"] + GRID_IMAGE[3:]),
    (lambda: ondelis.focal_image("Z8", 1, 0, pixels=8, extent=5), ["image", "--term", "Z8"] + GRID_IMAGE[3:]),
    (lambda: ondelis.focal_image(4, 21, 0, pixels=8, extent=5), GRID_IMAGE[:4] + ["21"] + GRID_IMAGE[5:]),
    (lambda: ondelis.focal_image(4, 1, -30000, pixels=8, extent=5), GRID_IMAGE[:6] + ["-30000"] + GRID_IMAGE[7:]),
    (lambda: ondelis.focal_image(4, 1, 0, pixels=0, extent=5), GRID_IMAGE[:8] + ["0"] + GRID_IMAGE[9:]),
    (lambda: ondelis.focal_image(4, 1, 0, pixels=5000, extent=5), GRID_IMAGE[:8] + ["5000"] + GRID_IMAGE[9:]),
    (lambda: ondelis.focal_image(4, 1, 0, pixels=8, extent=4000), GRID_IMAGE[:10] + ["4000"]),
    (lambda: ondelis.focal_image(4, 1, 0, pixels=8, extent=5, model="fast"), GRID_IMAGE + ["--model", "fast"]),
    (lambda: ondelis.section(4, 1, size=(8, 4), u_extent=0, v_extent=5),
     ["section", "--term", "4", "--alpha", "1", "--size", "8x4", "--u-extent", "0", "--v-extent", "5"]),
    (lambda: ondelis.section(4, 1, size=(8, 4), u_extent=5, v_extent=5001),
     ["section", "--term", "4", "--alpha", "1", "--size", "8x4", "--u-extent", "5", "--v-extent", "5001"]),
])
def test_bad_grid_arguments_raise_value_error_in_the_tools_words(call, tool):
    with pytest.raises(ValueError) as raised:
        call()
    expected = tool_error(*tool).split(", not ")[0]
    for option, keyword in (("--u-extent", "u_extent"), ("--v-extent", "v_extent"), ("--", "")):
        expected = expected.replace(option, keyword)
    assert str(raised.value).split(", not ")[0] == expected


@pytest.mark.parametrize("call, message", [
    (lambda: ondelis.intensity(1, 1, 0, -0.5, 0), "v must be 0 or more, not -0.5"),
    (lambda: ondelis.intensity(1, 1, [0, np.inf], 1, 0), "u must be a finite number, not inf"),
    (lambda: ondelis.intensity(1, np.nan, 0, 1, 0), "alpha must be a finite number, not nan"),
    (lambda: ondelis.intensity(1, 1, 0, [1, 6000], 0), "v must be at most 5000 for the exact model, not 6000.0"),
    (lambda: ondelis.intensity(1, 21, 0, 1, 0, model="defined"), "alpha must be within -20 to 20"),
    (lambda: ondelis.intensity(1.5, 1, 0, 1, 0), "term must be a row of the term table"),
    (lambda: ondelis.intensity(True, 1, 0, 1, 0), "term must be a row of the term table"),
    (lambda: ondelis.intensity(1, 1, [0, 1], [0, 1, 2], 0), "shape mismatch"),
    (lambda: ondelis.section(4, 1, size=(8, 0), u_extent=5, v_extent=5), "size must be (W, H), each side"),
    (lambda: ondelis.section(4, 1, size="8x4", u_extent=5, v_extent=5), "size must be (W, H), each side"),
])
def test_bad_point_arguments_raise_value_error(call, message):
    with pytest.raises(ValueError, match=None) as raised:
        call()
    assert message in str(raised.value)


def test_the_gil_is_released_while_a_picture_is_made():
    times = {}

    def work():
        times["enter"] = time.perf_counter()
        ondelis.focal_image(11, 2.0, 5.0, pixels=1024, extent=20.0)
        times["leave"] = time.perf_counter()

    worker = threading.Thread(target=work)
    worker.start()
    stamps = []
    while worker.is_alive():
        stamps.append(time.perf_counter())
        time.sleep(0.001)
    worker.join()
    # Held, the GIL would let this thread run only before and after the call
    # (for at most a switch interval after it).
    inside = [t for t in stamps if times["enter"] + 0.05 < t < times["leave"] - 0.05]
    assert times["leave"] - times["enter"] > 0.2
    assert len(inside) > 10


def test_functions_are_documented():
    for function in (ondelis.intensity, ondelis.focal_image, ondelis.section):
        assert "ondelis-optics" in function.__doc__
    assert "ondelis.terms" in ondelis.__doc__
