#include "optics/intensity.h"

#include <cmath>

#include "optics/bessel.h"
#include "optics/radial.h"

namespace ondelis {

namespace {

struct Complex {
    double re;
    double im;
};

// (-i)^j applied to x + iy; only j mod 4 matters and j is never negative.
Complex turn(Complex value, std::int32_t j) {
    switch (j % 4) {
        case 1:
            return {value.im, -value.re};
        case 2:
            return {-value.re, -value.im};
        case 3:
            return {-value.im, value.re};
        default:
            return value;
    }
}

// The pair's sums scaled by its weight and angular factor: ((w * g) * sum) / N.
Complex scaled(double factor, double cosineSum, double sineSum) {
    const double steps = radialSteps;
    return {(factor * cosineSum) / steps, (factor * sineSum) / steps};
}

Complex add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }

}  // namespace

double diffractionIntensity(double u, double v, double phi, const PupilAberration& aberration) {
    const std::int32_t n = aberration.n;
    const std::int32_t m = aberration.m;
    const double alpha = aberration.coefficient;

    // C(p, q) and S(p, q): the radial sums of cos/sin(delta) * R^p * J_q(v rho) * rho.
    double c00 = 0.0, s00 = 0.0;
    double c1m = 0.0, s1m = 0.0;
    double c20 = 0.0, s20 = 0.0;
    double c22m = 0.0, s22m = 0.0;
    double c3m = 0.0, s3m = 0.0;
    double c33m = 0.0, s33m = 0.0;
    double c40 = 0.0, s40 = 0.0;
    double c42m = 0.0, s42m = 0.0;
    double c44m = 0.0, s44m = 0.0;

    for (int i = 0; i < radialSteps; ++i) {
        const double rho = static_cast<double>(i) / static_cast<double>(radialSteps);
        const double delta = ((-0.5 * u) * rho) * rho;
        const double c = std::cos(delta);
        const double s = std::sin(delta);

        const double r1 = radialPolynomial(rho, m, n);
        const double r2 = r1 * r1;
        const double r3 = r2 * r1;
        const double r4 = r3 * r1;

        const double z = v * rho;
        const double j0 = besselJ(0, z);
        const double jm = besselJ(m, z);
        const double j2m = besselJ(2 * m, z);
        const double j3m = besselJ(3 * m, z);
        const double j4m = besselJ(4 * m, z);

        c00 += (c * j0) * rho;
        s00 += (s * j0) * rho;
        c1m += ((c * r1) * jm) * rho;
        s1m += ((s * r1) * jm) * rho;
        c20 += ((c * r2) * j0) * rho;
        s20 += ((s * r2) * j0) * rho;
        c22m += ((c * r2) * j2m) * rho;
        s22m += ((s * r2) * j2m) * rho;
        c3m += ((c * r3) * jm) * rho;
        s3m += ((s * r3) * jm) * rho;
        c33m += ((c * r3) * j3m) * rho;
        s33m += ((s * r3) * j3m) * rho;
        c40 += ((c * r4) * j0) * rho;
        s40 += ((s * r4) * j0) * rho;
        c42m += ((c * r4) * j2m) * rho;
        s42m += ((s * r4) * j2m) * rho;
        c44m += ((c * r4) * j4m) * rho;
        s44m += ((s * r4) * j4m) * rho;
    }

    const double cos1 = std::cos(static_cast<double>(m) * phi);
    const double cos2 = std::cos(static_cast<double>(2 * m) * phi);
    const double cos3 = std::cos(static_cast<double>(3 * m) * phi);
    const double cos4 = std::cos(static_cast<double>(4 * m) * phi);
    // (-i)^(2m), folded into the angular factor of the pairs of order 2m.
    const double sigma = static_cast<double>(integerPower(-1, m));

    // The weights are 2 (from 2 pi / pi) times 1/k! of the series times the
    // factor of the cosine-power expansion.
    const Complex p00 = scaled(2.0 * 1.0, c00, s00);
    const Complex p1m = turn(scaled(2.0 * cos1, c1m, s1m), m);
    const Complex p20 = scaled((1.0 / 2.0) * 1.0, c20, s20);
    const Complex p22m = scaled((sigma * (1.0 / 2.0)) * cos2, c22m, s22m);
    const Complex p3m = turn(scaled((1.0 / 4.0) * cos1, c3m, s3m), m);
    const Complex p33m = turn(scaled((1.0 / 12.0) * cos3, c33m, s33m), 3 * m);
    const Complex p40 = scaled((1.0 / 32.0) * 1.0, c40, s40);
    const Complex p42m = scaled((sigma * (1.0 / 24.0)) * cos2, c42m, s42m);
    const Complex p44m = scaled((1.0 / 96.0) * cos4, c44m, s44m);

    const Complex t0 = p00;
    const Complex t1 = p1m;
    const Complex t2 = add(p20, p22m);
    const Complex t3 = add(p3m, p33m);
    const Complex t4 = add(add(p40, p42m), p44m);

    // U = T0 + i a T1 - a^2 T2 - i a^3 T3 + a^4 T4, the series cut after a^4.
    const double alpha2 = alpha * alpha;
    const double alpha3 = alpha * alpha * alpha;
    const double alpha4 = alpha * alpha * alpha * alpha;
    const double re = t0.re - alpha * t1.im - alpha2 * t2.re + alpha3 * t3.im + alpha4 * t4.re;
    const double im = t0.im + alpha * t1.re - alpha2 * t2.im - alpha3 * t3.re + alpha4 * t4.im;
    return re * re + im * im;
}

}  // namespace ondelis
