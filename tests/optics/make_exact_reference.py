#!/usr/bin/env python3
"""Writes exact_reference.h: high-precision values of the full pupil integral

    U(u, v, phi) = (1/pi) int_0^1 int_0^2pi exp(i[a R cos m psi - u rho^2/2 - v rho cos(psi - phi)]) rho dpsi drho

for the tests of exactIntensity, by direct two-dimensional quadrature: the
trapezoidal rule over psi (periodic, so geometrically convergent) times
Gauss-Legendre over rho, in mpmath at 24 digits. No series, no Bessel
function and no change of variable. Every value is computed at two
resolutions; a row is written only when they agree to 1e-13, and the largest
disagreement goes into the header's comment.

Needs python3-mpmath. Run offline (a few minutes on 6 cores):
    python3 make_exact_reference.py > exact_reference.h
"""

import sys
from concurrent.futures import ProcessPoolExecutor
from functools import lru_cache
from math import comb

import mpmath as mp

DPS = 24

# (n, m) of the saver's term table, row by row (the renderer's --term order).
TERMS = [(0, 0), (1, 1), (2, 0), (2, 2), (3, 1), (4, 0), (3, 3), (4, 2), (5, 1), (6, 0), (4, 4),
         (5, 3), (6, 2), (7, 1), (8, 0), (5, 5), (6, 4), (7, 3), (8, 2), (9, 1), (10, 0), (12, 0)]

# Within the saver's range of alpha: every u and v of the pictures. v = 28.46
# is the largest v of a 9216x16384 portrait screen's focal images; v = 60 and
# |u| = 45 (a defocus setting past the dialog's range) lie further out.
SMALL_ALPHA = [0.3, 1.0, 2.0]
SMALL_V = [0.0, 2.5, 9.1, 15.4, 28.46, 60.0]
SMALL_U = [-45.0, -20.0, -11.3, -3.0, 0.0, 6.7, 20.0, 45.0]
# Beyond it, as a settings file may hold.
LARGE_ALPHA = [6.0, 20.0]
LARGE_V = [0.0, 14.9, 28.46]
LARGE_U = [-20.0, 0.0, 9.5, 20.0]


def radial(n, m, rho):
    k = (n - m) // 2
    return mp.fsum((-1) ** s * comb(n - s, s) * comb(n - 2 * s, k - s) * rho ** (n - 2 * s)
                   for s in range(k + 1))


@lru_cache(maxsize=None)
def legendre_nodes(count, digits):
    """Gauss-Legendre nodes and weights on [0, 1], by Newton's method on
    P_count until a step is below 10^(3 - digits)."""
    nodes = []
    for i in range(count):
        z = mp.cos(mp.pi * (i + mp.mpf(0.75)) / (count + mp.mpf(0.5)))
        for _ in range(100):
            p0, p1 = mp.mpf(1), z
            for k in range(2, count + 1):
                p0, p1 = p1, ((2 * k - 1) * z * p1 - (k - 1) * p0) / k
            d = count * (z * p1 - p0) / (z * z - 1)
            dz = p1 / d
            z -= dz
            if abs(dz) < mp.mpf(10) ** (3 - digits):
                break
        nodes.append(((1 + z) / 2, 1 / ((1 - z * z) * d * d)))
    return nodes


def radial_nodes(count):
    return legendre_nodes(count, DPS)


def psi_rows(n, m, alpha, v, phi, psi_points, rho_points):
    """For each rho node: its weight times rho times the psi integral, without the defocus factor."""
    h = 2 * mp.pi / psi_points
    cos_m = [mp.cos(m * j * h) for j in range(psi_points)]
    cos_phi = [mp.cos(j * h - phi) for j in range(psi_points)]
    rows = []
    for rho, w in radial_nodes(rho_points):
        a = alpha * radial(n, m, rho)
        b = v * rho
        total = mp.fsum(mp.expj(a * cos_m[j] - b * cos_phi[j]) for j in range(psi_points))
        rows.append((rho, w * rho * total * h / mp.pi))
    return rows


def intensities(rows, us):
    out = []
    for u in us:
        total = mp.fsum(value * mp.expj(-u * rho * rho / 2) for rho, value in rows)
        out.append(abs(total) ** 2)
    return out


def resolutions(n, m, alpha, v):
    """psi and rho points for a coarse and a fine rule, both well past what the integrand needs."""
    reach = m * (abs(alpha) + 12) + v + 16
    psi = 32
    while psi < 1.1 * reach:
        psi *= 2
    # The phase's steepest slope in rho: R' reaches n (n + 2) / 2 at the rim.
    slope = abs(alpha) * n * (n + 2) / 2 + 10 + v
    rho = int(48 + 0.2 * slope)
    return (psi, rho), (2 * psi, int(rho * 1.3) + 8)


def job(args):
    index, alpha, v, us = args
    mp.mp.dps = DPS
    n, m = TERMS[index]
    # The inputs as the C++ sees them: the doubles nearest the decimal values.
    phi = mp.mpf(float(0.37 + 0.61 * index % 3.1))
    a, vv = mp.mpf(float(alpha)), mp.mpf(float(v))
    coarse, fine = resolutions(n, m, a, vv)
    first = intensities(psi_rows(n, m, a, vv, phi, *coarse), [mp.mpf(u) for u in us])
    second = intensities(psi_rows(n, m, a, vv, phi, *fine), [mp.mpf(u) for u in us])
    rows = []
    for u, x, y in zip(us, first, second):
        rows.append((index, alpha, u, v, float(phi), y, abs(x - y)))
    return rows


def main():
    jobs = []
    for index in range(len(TERMS)):
        for alpha in SMALL_ALPHA:
            for v in SMALL_V:
                jobs.append((index, alpha, v, SMALL_U))
        for alpha in LARGE_ALPHA:
            for v in LARGE_V:
                jobs.append((index, alpha, v, LARGE_U))
    # The slowest first, so that the pool ends together.
    jobs.sort(key=lambda j: -(j[1] * TERMS[j[0]][0] ** 2 + j[2]))
    write_table(job, jobs, 1e-13, "make_exact_reference.py", "the full pupil integral by direct 2-D quadrature",
                "ExactReference", "exactReferences")


def write_table(job, jobs, tolerance, script, what, struct, array):
    """Runs the jobs in a pool (the worker count from the command line, 6 by
    default) and prints their rows, sorted, as a C++ header; exits instead
    when the two resolutions of any row disagree by more than tolerance."""
    with ProcessPoolExecutor(max_workers=int(sys.argv[1]) if len(sys.argv) > 1 else 6) as pool:
        results = [r for rows in pool.map(job, jobs) for r in rows]
    results.sort()
    worst = max(r[6] for r in results)
    bad = [r for r in results if r[6] > tolerance]
    if bad:
        sys.exit(f"{len(bad)} values disagree between resolutions, worst {float(worst):.3g}: {bad[:3]}")
    print(f"// Generated by {script}; do not edit.")
    print(f"// term, alpha, u, v, phi, |U|^2 of {what};")
    print(f"// two resolutions agree to {float(worst):.1e}.")
    print("#pragma once")
    print()
    print(f"struct {struct} {{")
    print("    int term;")
    print("    double alpha;")
    print("    double u;")
    print("    double v;")
    print("    double phi;")
    print("    double expected;")
    print("};")
    print()
    print(f"constexpr {struct} {array}[] = {{")
    for index, alpha, u, v, phi, value, _ in results:
        print(f"    {{{index}, {alpha!r}, {u!r}, {v!r}, {phi!r}, {mp.nstr(value, 20, min_fixed=1, max_fixed=0)}}},")
    print("};")

if __name__ == "__main__":
    main()
