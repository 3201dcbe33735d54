#!/usr/bin/env python3
"""Writes point_reference.h: high-precision values of the pupil integral

    U(u, v, phi) = (1/pi) int_0^1 int_0^2pi exp(i[a R cos m psi - u rho^2/2 - v rho cos(psi - phi)]) rho dpsi drho

for the tests of exactPointIntensity, in mpmath, by whichever form of the
integral is cheapest and exact at each point (none of them the C++ code's
Gauss-Legendre rule in double):

- m = 0: the psi integral is 2 pi J_0(v rho), so U = int_0^1 exp(i[a R - u t/2]) J_0(v sqrt t) dt.
- tilt (n = m = 1): the phase is -rho |w| cos(psi - theta) with w = v e^(i phi) - a,
  the unaberrated pattern moved to v = a: U = int_0^1 J_0(|w| sqrt t) exp(-i u t/2) dt,
  and at u = 0 the Airy amplitude 2 J_1(|w|) / |w|.
- v = 0: only the k = 0 harmonic of Jacobi-Anger is left, U = int_0^1 J_0(a R) exp(-i u t/2) dt.
- otherwise the direct two-dimensional quadrature of make_exact_reference.py
  (trapezoidal in psi times Gauss-Legendre in rho), with phi reduced mod 2 pi
  in mpmath where it is large.

The 1-D integrals run composite Gauss-Legendre in rho over panels of at
most a wave of the integrand each. Every value is computed at two resolutions; a row is
written only when they agree to 1e-15, and the largest disagreement goes into
the header's comment.

The rows: a dense alpha sweep of the two highest terms (n = 10 and 12), the
band edges of the picture model's node sets for every term, the far corner
of the stated domain (|u| up to 1e4, v up to 5000), and large phi.

Needs python3-mpmath; run from this directory, offline (a few minutes on 6 cores):
    python3 make_point_reference.py > point_reference.h
"""

import mpmath as mp

from make_exact_reference import TERMS, intensities, legendre_nodes, psi_rows, radial, resolutions, write_table

DPS = 26
PANEL_NODES = 16


def unit_nodes():
    return legendre_nodes(PANEL_NODES, DPS)


def composite(n, alpha, u, v, scale):
    """Nodes t = rho^2 and weights 2 rho drho of panels in rho, each at most
    1 / scale of a wave of the integrand: its phase climbs by at most
    v + |u| rho + |a| n (n + 2) / 2 per unit of rho (J_0(v rho), the defocus,
    and R', which is largest at the rim)."""
    out = []
    rho0 = mp.mpf(0)
    while rho0 < 1:
        rate = v + abs(u) * min(rho0 + mp.mpf(0.05), 1) + abs(alpha) * n * (n + 2) / 2 + 1
        h = min(mp.mpf(0.05), 2 * mp.pi / (scale * rate), 1 - rho0)
        for x, w in unit_nodes():
            rho = rho0 + h * x
            out.append((rho * rho, 2 * rho * h * w))
        rho0 += h
    return out


def one_dimensional(kind, n, m, alphas, u, v, scale):
    """|U|^2 for each alpha, the factors that do not depend on alpha computed once per node."""
    nodes = []
    top = max(abs(a) for a in alphas)
    for t, w in composite(n, top, u, v, scale):
        rho = mp.sqrt(t)
        defocus = w * mp.expj(-u * t / 2)
        if kind == "rotational":
            nodes.append((radial(n, m, rho), defocus * mp.besselj(0, v * rho)))
        elif kind == "focus-axis":
            nodes.append((radial(n, m, rho), defocus))
        else:  # "unaberrated", v the distance from the moved spot
            nodes.append((0, defocus * mp.besselj(0, v * rho)))
    out = []
    for alpha in alphas:
        if kind == "rotational":
            total = mp.fsum(mp.expj(alpha * r) * f for r, f in nodes)
        elif kind == "focus-axis":
            total = mp.fsum(mp.besselj(0, alpha * r) * f for r, f in nodes)
        else:
            total = mp.fsum(f for _, f in nodes)
        out.append(abs(total) ** 2)
    return out


def job(group):
    mp.mp.dps = DPS
    index, alphas, u, v, phi, kind = group
    n, m = TERMS[index]
    uu, vv = mp.mpf(u), mp.mpf(v)
    amps = [mp.mpf(a) for a in alphas]
    top = max(abs(a) for a in amps)
    if kind == "tilt":
        a = amps[0]
        # w = v e^(i phi) - a; mpmath reduces a large phi exactly at this precision.
        with mp.workdps(DPS + 340):
            p = mp.mpf(phi)
            wx, wy = vv * mp.cos(p) - a, vv * mp.sin(p)
            dist = +mp.sqrt(wx * wx + wy * wy)
        dist = +dist
        if u == 0:
            first = [(2 * mp.besselj(1, dist) / dist) ** 2 if dist != 0 else mp.mpf(1)]
            second = first
        else:
            first = one_dimensional("unaberrated", 0, 0, amps, uu, dist, 1)
            second = one_dimensional("unaberrated", 0, 0, amps, uu, dist, 1.4)
    elif kind in ("rotational", "focus-axis"):
        first = one_dimensional(kind, n, m, amps, uu, vv, 1)
        second = one_dimensional(kind, n, m, amps, uu, vv, 1.4)
    else:  # "direct"
        a = amps[0]
        with mp.workdps(DPS + 340):
            p = mp.fmod(mp.mpf(phi), 2 * mp.pi)
        p = +p
        coarse, fine = resolutions(n, m, a, vv)
        first = intensities(psi_rows(n, m, a, vv, p, *coarse), [uu])
        second = intensities(psi_rows(n, m, a, vv, p, *fine), [uu])
    return [(index, alpha, u, v, phi, y, abs(x - y)) for alpha, x, y in zip(alphas, first, second)]


def rows():
    out = []
    # The dense sweep: every 0.1 of alpha to 20, at focus, at the picture
    # model's first band edges and at the far corner of its reference table.
    for index in (20, 21):
        alphas = [float(f"{step / 10:.1f}") for step in range(1, 201)]
        for u, v in ((0.0, 0.0), (-20.0, 16.0), (20.0, 32.0), (45.0, 60.0)):
            for part in range(0, 200, 25):
                out.append((index, alphas[part:part + 25], u, v, 0.0, "rotational"))
    # Band edges of the picture model: v = 16, 32, 64 and u = 20, 40 and
    # just past them, every term.
    for index in range(len(TERMS)):
        for alpha in (2.0, 3.7):
            for u, v in ((20.0, 16.0), (-20.000001, 16.000001), (40.0, 32.0), (-40.000001, 32.000001),
                         (80.0, 64.0), (-5.0, 64.000001)):
                out.append((index, [alpha], u, v, 0.37 + 0.61 * index % 3.1,
                            "rotational" if TERMS[index][1] == 0 else "direct"))
    # The far corner of the stated domain.
    far = [
        (1, 2.0, 1e4, 0.0, 0.0, "tilt"),
        (1, 2.0, -1e4, 3.0, 0.5, "tilt"),
        (1, 2.0, 0.0, 5000.0, 0.3, "tilt"),
        (1, 2.0, 0.0, 4999.0, 2.9, "tilt"),
        (1, 7.5, -1e4, 5000.0, 1.0, "tilt"),
        (1, 20.0, 5000.0, 2000.0, 2.0, "tilt"),
        (1, -20.0, 9999.0, 4000.0, -0.4, "tilt"),
        (0, 2.0, 1e4, 5000.0, 0.0, "rotational"),
        (2, 20.0, -1e4, 10.0, 0.0, "rotational"),
        (5, 2.0, 1e4, 3.0, 0.0, "rotational"),
        (9, 10.0, 3000.0, 4000.0, 0.0, "rotational"),
        (14, 5.0, -6000.0, 1000.0, 0.0, "rotational"),
        (20, 20.0, 1e4, 5000.0, 0.0, "rotational"),
        (21, 20.0, -1e4, 5000.0, 0.0, "rotational"),
        (21, 3.7, 1e4, 0.0, 0.0, "rotational"),
        (3, 2.0, 1e4, 0.0, 0.0, "focus-axis"),
        (4, 5.0, -1e4, 0.0, 0.0, "focus-axis"),
        (15, 20.0, -7000.0, 0.0, 0.0, "focus-axis"),
        (19, 20.0, 1e4, 0.0, 0.0, "focus-axis"),
        (13, 12.0, 2500.0, 0.0, 0.0, "focus-axis"),
    ]
    out.extend((i, [a], u, v, p, k) for i, a, u, v, p, k in far)
    # Large phi, where m phi rounded in double would lose every digit.
    for index, phi in ((1, 1e100), (1, 1e10), (1, 1048576.5), (1, 3e6)):
        out.append((index, [2.0], 0.0, 1.0, phi, "tilt"))
    for index, phi in ((6, 1e100), (6, 3e6 + 0.1), (15, 1e300), (11, 1e22), (3, 123456789.123)):
        out.append((index, [2.0], 1.0, 3.0, phi, "direct"))
    return out


def main():
    jobs = rows()
    # The slowest first, so that the pool ends together.
    jobs.sort(key=lambda r: -(abs(r[2]) + r[3] + max(r[1]) * TERMS[r[0]][0] ** 2))
    write_table(job, jobs, 1e-15, "make_point_reference.py", "the full pupil integral in mpmath", "PointReference",
                "pointReferences")


if __name__ == "__main__":
    main()
