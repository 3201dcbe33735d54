#pragma once

// The part of the intensity that follows the radial sums, shared by
// diffractionIntensity and the line evaluator so that both take the same
// steps by construction. For the optics alone (line_intensity.h includes it
// for the evaluator's records).

#include <cmath>
#include <cstdint>

#include "optics/intensity.h"
#include "optics/picture_math.h"
#include "optics/radial.h"

namespace ondelis {

// The nine pairs (p, q) of radial power R^p and Bessel order q whose sums
// the series needs, in the order of their records in PupilSums.
enum PupilPair : int {
    pair00,   // R^0, J_0
    pair1m,   // R^1, J_m
    pair20,   // R^2, J_0
    pair22m,  // R^2, J_2m
    pair3m,   // R^3, J_m
    pair33m,  // R^3, J_3m
    pair40,   // R^4, J_0
    pair42m,  // R^4, J_2m
    pair44m,  // R^4, J_4m
    pupilPairCount
};

// The weight of each pair: 2 (from 2 pi / pi) times 1/k! of the series times
// the factor of the cosine-power expansion. Both forms of the series read
// them here, so that they cannot drift apart.
constexpr double pairWeight[pupilPairCount] = {
    2.0,         // pair00
    2.0,         // pair1m
    1.0 / 2.0,   // pair20
    1.0 / 2.0,   // pair22m
    1.0 / 4.0,   // pair3m
    1.0 / 12.0,  // pair33m
    1.0 / 32.0,  // pair40
    1.0 / 24.0,  // pair42m
    1.0 / 96.0,  // pair44m
};

// C(p, q) and S(p, q) of every pair, the radial sums of
// cos/sin(delta) * R^p * J_q(v rho) * rho: C at [k][0], S at [k][1], so that
// one pair's two sums fill one SSE2 register.
struct PupilSums {
    double pair[pupilPairCount][2];
};

// What the series takes from the aberration alone, the same for every pixel.
struct SeriesFactors {
    std::int32_t m;
    double alpha;
    double alpha2;
    double alpha3;
    double alpha4;
    double sigma;  // (-i)^(2m), folded into the angular factor of the pairs of order 2m
};

// cos(k m phi) for k = 1 .. 4: all the series takes from phi.
struct AngularFactors {
    double cos1;
    double cos2;
    double cos3;
    double cos4;
};

inline SeriesFactors seriesFactors(const PupilAberration& aberration) {
    const double alpha = aberration.coefficient;
    return {aberration.m,
            alpha,
            alpha * alpha,
            alpha * alpha * alpha,
            alpha * alpha * alpha * alpha,
            static_cast<double>(integerPower(-1, aberration.m))};
}

inline AngularFactors angularFactors(std::int32_t m, double phi) {
    return {cosine(static_cast<double>(m) * phi), cosine(static_cast<double>(2 * m) * phi),
            cosine(static_cast<double>(3 * m) * phi), cosine(static_cast<double>(4 * m) * phi)};
}

namespace pupil_detail {

struct Complex {
    double re;
    double im;
};

// (-i)^j applied to x + iy; only j mod 4 matters and j is never negative.
inline Complex turn(Complex value, std::int32_t j) {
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

// A pair's sums scaled by its weight and angular factor: ((w * g) * sum) / N.
inline Complex scaled(double factor, const double (&sums)[2]) {
    const double steps = radialSteps;
    return {(factor * sums[0]) / steps, (factor * sums[1]) / steps};
}

inline Complex add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }

}  // namespace pupil_detail

// |U|^2 from the pupil sums of one (u, v) and the angular factors of its phi.
// The evaluator's innermost loop calls it for every pixel; left to itself,
// GCC at -O2 keeps it out of line there, and a row of kept sums takes some 3%
// longer.
[[gnu::always_inline]] inline double seriesIntensity(const PupilSums& sums, const SeriesFactors& series,
                                                     const AngularFactors& angle) {
    using namespace pupil_detail;
    const std::int32_t m = series.m;
    const double sigma = series.sigma;
    const auto& s = sums.pair;

    const double(&w)[pupilPairCount] = pairWeight;
    const Complex p00 = scaled(w[pair00] * 1.0, s[pair00]);
    const Complex p1m = turn(scaled(w[pair1m] * angle.cos1, s[pair1m]), m);
    const Complex p20 = scaled(w[pair20] * 1.0, s[pair20]);
    const Complex p22m = scaled((sigma * w[pair22m]) * angle.cos2, s[pair22m]);
    const Complex p3m = turn(scaled(w[pair3m] * angle.cos1, s[pair3m]), m);
    const Complex p33m = turn(scaled(w[pair33m] * angle.cos3, s[pair33m]), 3 * m);
    const Complex p40 = scaled(w[pair40] * 1.0, s[pair40]);
    const Complex p42m = scaled((sigma * w[pair42m]) * angle.cos2, s[pair42m]);
    const Complex p44m = scaled(w[pair44m] * angle.cos4, s[pair44m]);

    const Complex t0 = p00;
    const Complex t1 = p1m;
    const Complex t2 = add(p20, p22m);
    const Complex t3 = add(p3m, p33m);
    const Complex t4 = add(add(p40, p42m), p44m);

    // U = T0 + i a T1 - a^2 T2 - i a^3 T3 + a^4 T4, the series cut after a^4.
    const double alpha = series.alpha;
    const double re =
        t0.re - alpha * t1.im - series.alpha2 * t2.re + series.alpha3 * t3.im + series.alpha4 * t4.re;
    const double im =
        t0.im + alpha * t1.re - series.alpha2 * t2.im - series.alpha3 * t3.re + series.alpha4 * t4.im;
    return re * re + im * im;
}

}  // namespace ondelis
