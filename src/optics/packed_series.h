#pragma once

#include <cstdint>

#include "optics/pupil_sums.h"
#include "optics/record_store.h"
#include "optics/simd.h"

namespace ondelis {

constexpr double rhoAt(int i) { return static_cast<double>(i) / static_cast<double>(radialSteps); }

// One u's defocus factors times the powers of the radial polynomial:
// (c R^p, s R^p) for p = 0 .. 4 and every radial sample, c and s taken as
// cos and sin of ((-0.5 u) rho) rho.
struct PlaneTable {
    std::uint64_t uBits = 0;
    double products[5][radialSteps][2];
};

void fillPlane(PlaneTable& table, double u, const double (&radialPowers)[5][radialSteps]);

// J_q(v rho_i) for the term's five orders, row[i * 5 + t].
void fillBesselRow(double v, const std::int32_t (&orders)[5], double* row);

// The 18 pupil sums of one (u, v) from the plane's table and the Bessel row.
void pupilSums(const PlaneTable& table, const double* row, PupilSums& sums);

// seriesIntensity with each pair's C and S in the two lanes of one
// register: every lane takes exactly the operations of the scalar form, the
// turns by (-i)^j and the signs of its sum as exact swaps and negations
// (x + (-y) is x - y, and a (-y) is -(a y), bit for bit).
struct PackedSeries {
    double sigma;
    std::int32_t turnM;   // m mod 4
    std::int32_t turn3M;  // 3m mod 4
    simd::Double2 alpha;
    simd::Double2 alpha2;
    simd::Double2 alpha3;
    simd::Double2 alpha4;

    explicit PackedSeries(const SeriesFactors& series)
        : sigma(series.sigma),
          turnM(series.m % 4),
          turn3M((3 * series.m) % 4),
          alpha(simd::broadcast(series.alpha)),
          alpha2(simd::broadcast(series.alpha2)),
          alpha3(simd::broadcast(series.alpha3)),
          alpha4(simd::broadcast(series.alpha4)) {}
};

// (-i)^j (x + iy) as (re, im), for j mod 4.
inline simd::Double2 turned(simd::Double2 v, std::int32_t j) {
    switch (j) {
        case 1:
            return simd::negateHigh(simd::swapLanes(v));  // (y, -x)
        case 2:
            return simd::negateBoth(v);  // (-x, -y)
        case 3:
            return simd::negateLow(simd::swapLanes(v));  // (-y, x)
        default:
            return v;
    }
}

// ((w g) * sums) / N in both lanes.
inline simd::Double2 scaledPair(double factor, simd::Double2 sums) {
    return simd::div(simd::mul(simd::broadcast(factor), sums),
                     simd::broadcast(static_cast<double>(radialSteps)));
}

[[gnu::always_inline]] inline double packedIntensity(const simd::Double2 (&s)[pupilPairCount],
                                                     const PackedSeries& series,
                                                     const AngularFactors& angle) {
    const double sigma = series.sigma;
    const double(&w)[pupilPairCount] = pairWeight;
    const simd::Double2 p00 = scaledPair(w[pair00] * 1.0, s[pair00]);
    const simd::Double2 p1m = turned(scaledPair(w[pair1m] * angle.cos1, s[pair1m]), series.turnM);
    const simd::Double2 p20 = scaledPair(w[pair20] * 1.0, s[pair20]);
    const simd::Double2 p22m = scaledPair((sigma * w[pair22m]) * angle.cos2, s[pair22m]);
    const simd::Double2 p3m = turned(scaledPair(w[pair3m] * angle.cos1, s[pair3m]), series.turnM);
    const simd::Double2 p33m = turned(scaledPair(w[pair33m] * angle.cos3, s[pair33m]), series.turn3M);
    const simd::Double2 p40 = scaledPair(w[pair40] * 1.0, s[pair40]);
    const simd::Double2 p42m = scaledPair((sigma * w[pair42m]) * angle.cos2, s[pair42m]);
    const simd::Double2 p44m = scaledPair(w[pair44m] * angle.cos4, s[pair44m]);

    const simd::Double2 t0 = p00;
    const simd::Double2 t1 = p1m;
    const simd::Double2 t2 = simd::add(p20, p22m);
    const simd::Double2 t3 = simd::add(p3m, p33m);
    const simd::Double2 t4 = simd::add(simd::add(p40, p42m), p44m);

    // re = t0.re - a t1.im - a^2 t2.re + a^3 t3.im + a^4 t4.re, and
    // im = t0.im + a t1.re - a^2 t2.im - a^3 t3.re + a^4 t4.im, side by side.
    simd::Double2 u = simd::add(t0, simd::mul(series.alpha, simd::negateLow(simd::swapLanes(t1))));
    u = simd::sub(u, simd::mul(series.alpha2, t2));
    u = simd::add(u, simd::mul(series.alpha3, simd::negateHigh(simd::swapLanes(t3))));
    u = simd::add(u, simd::mul(series.alpha4, t4));
    const simd::Double2 squares = simd::mul(u, u);
    return simd::laneSum(squares);
}

}  // namespace ondelis
