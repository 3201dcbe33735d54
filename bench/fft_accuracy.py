#!/usr/bin/python3
"""The FFT method against the exact model, for the image grid_bench times.

The common way to a focal image samples the pupil function on a square grid,
Q samples across the pupil's diameter (a sample is inside when its centre is),
pads it with zeros to M x M and takes its FFT: the image's pixels are then
2 pi / (M d) apart, d the pupil's sample spacing. For the 512 x 512 image of
ondelis-optics image --pixels 512 --extent 10 that spacing is 20 / 512, so M
is about 80 Q: the transform is pruned to what the image needs, the pupil's
rows and then the image's columns, each a 1-D FFT of length M (the same sums,
far less memory). The script raises Q until the largest error of |U|^2 over
the image is at most 1e-5 against ondelis.focal_image, and reports the time
of that FFT per pixel beside the exact model's.

  PYTHONPATH=build/native/python bench/fft_accuracy.py [--term K] [--alpha A] [--u U]

Conventions, as the exact model's: U(x, y) = (1/pi) sum over the pupil of
exp(i alpha R(rho) cos(m psi) - i u rho^2 / 2 - i (p y + q x)) dA, with
p = rho cos(psi) along the image's y (downward), q = rho sin(psi) along x,
normalised so that the unaberrated sampled pupil gives I(0, 0) = 1.
"""

import argparse
import math
import sys
import time

import numpy as np

import ondelis

PIXELS = 512
EXTENT = 10.0
TARGET = 1e-5


def radial(n, m, rho):
    value = np.zeros_like(rho)
    for k in range((n - m) // 2 + 1):
        c = (-1) ** k * math.factorial(n - k) / (
            math.factorial(k) * math.factorial((n + m) // 2 - k) * math.factorial((n - m) // 2 - k))
        value += c * rho ** (n - 2 * k)
    return value


def smooth_length(n):
    """The smallest 2-3-5-smooth whole number of at least n."""
    best = None
    p2 = 1
    while p2 < 2 * n:
        p3 = p2
        while p3 < 2 * n:
            p5 = p3
            while p5 < 2 * n:
                if p5 >= n and (best is None or p5 < best):
                    best = p5
                p5 *= 5
            p3 *= 3
        p2 *= 2
    return best


def fft_image(n, m, alpha, u, q):
    """|U|^2 on the image grid from a pupil of about q samples across."""
    spacing = 2.0 * EXTENT / PIXELS
    length = smooth_length(int(math.ceil(math.pi * q / spacing)))
    d = 2.0 * math.pi / (length * spacing)        # pupil sample spacing, exactly matching the pixels
    count = int(math.floor(2.0 / d)) + 1          # samples covering [-1, 1]
    centre = (count - 1) / 2.0
    p = (np.arange(count) - centre) * d
    pp, qq = np.meshgrid(p, p, indexing="ij")     # pp along y (rows), qq along x
    rho = np.hypot(pp, qq)
    inside = rho <= 1.0
    psi = np.arctan2(qq, pp)
    field = np.where(inside, np.exp(1j * (alpha * radial(n, m, np.minimum(rho, 1.0)) * np.cos(m * psi)
                                          - 0.5 * u * rho * rho)), 0.0)
    # Pixel k sits at (k + 1/2 - N/2) spacing: the half pixel as a phase ramp
    # over the pupil, the centring as one over the output.
    ramp = np.exp(-0.5j * spacing * p)
    field *= ramp[:, None] * ramp[None, :]
    k = np.arange(PIXELS) - PIXELS // 2
    index = k % length
    shift = np.exp(2j * math.pi * centre * k / length)
    rows = np.fft.fft(field, n=length, axis=1)[:, index] * shift[None, :]   # count x N
    image = np.fft.fft(rows, n=length, axis=0)[index, :] * shift[:, None]   # N x N
    return np.abs(image / inside.sum()) ** 2, count, length


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--term", default="11")
    parser.add_argument("--alpha", type=float, default=2.0)
    parser.add_argument("--u", type=float, default=5.0)
    args = parser.parse_args()
    term = int(args.term) if args.term.isdigit() else args.term
    row = ondelis.terms[term] if isinstance(term, int) else next(t for t in ondelis.terms if f"Z{t.z}" == term)

    start = time.perf_counter()
    exact = ondelis.focal_image(term, args.alpha, args.u, pixels=PIXELS, extent=EXTENT)
    exact_seconds = time.perf_counter() - start
    print(f"exact model: {exact_seconds * 1e3:.1f} ms, {exact_seconds / PIXELS**2 * 1e6:.3f} us a pixel")

    q = 32
    while True:
        start = time.perf_counter()
        image, count, length = fft_image(row.n, row.m, args.alpha, args.u, q)
        seconds = time.perf_counter() - start
        error = np.abs(image - exact).max()
        print(f"FFT Q={count:5d} M={length:7d}: largest error {error:.2e}, {seconds * 1e3:8.1f} ms, "
              f"{seconds / PIXELS**2 * 1e6:.3f} us a pixel")
        sys.stdout.flush()
        if error <= TARGET:
            print(f"FFT at {TARGET:g}: {seconds / exact_seconds:.0f} times the exact model's time")
            return
        if q > 4096:
            print(f"FFT: no pupil grid up to Q = {count} reaches {TARGET:g}")
            return
        q = int(q * 1.25)


if __name__ == "__main__":
    main()
