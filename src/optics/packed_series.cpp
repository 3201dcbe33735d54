#include "optics/packed_series.h"

#include "optics/bessel.h"

namespace ondelis {

void fillPlane(PlaneTable& table, double u, const double (&radialPowers)[5][radialSteps]) {
    table.uBits = bitsOf(u);
    for (int i = 0; i < radialSteps; ++i) {
        const double rho = rhoAt(i);
        const double delta = ((-0.5 * u) * rho) * rho;
        const double c = cosine(delta);
        const double s = sine(delta);
        table.products[0][i][0] = c;
        table.products[0][i][1] = s;
        for (int p = 1; p <= 4; ++p) {
            table.products[p][i][0] = c * radialPowers[p][i];
            table.products[p][i][1] = s * radialPowers[p][i];
        }
    }
}

void fillBesselRow(double v, const std::int32_t (&orders)[5], double* row) {
    double z[radialSteps];
    for (int i = 0; i < radialSteps; ++i) z[i] = v * rhoAt(i);
    besselJOrders(z, radialSteps, orders, 5, row);
}

namespace {

// rho_i in both lanes, for the sums' last product. A static table is aligned
// as declared, so the products can read it straight from memory; the heap
// of 32-bit Windows aligns only to 8 bytes, so the plane tables are read
// unaligned.
struct RhoPairs {
    alignas(16) double value[radialSteps][2];
    constexpr RhoPairs() : value() {
        for (int i = 0; i < radialSteps; ++i) value[i][0] = value[i][1] = rhoAt(i);
    }
};
constexpr RhoPairs rhoPairs;

// The 18 pupil sums of one (u, v): each lane of a register is one sum, C in
// the low lane and S in the high one, so both run through exactly
// ((c R^p) J_q) rho added in increasing i. Two passes over the samples, the
// pairs of J_0 and J_m and then those of J_2m, J_3m and J_4m, so that the
// sums of a pass and its operands fit eight registers (all that 32-bit x86
// has); each sum still adds its terms in the same order.
}  // namespace

void pupilSums(const PlaneTable& table, const double* row, PupilSums& sums) {
    simd::Double2 s00 = simd::zero();
    simd::Double2 s1m = simd::zero();
    simd::Double2 s20 = simd::zero();
    simd::Double2 s3m = simd::zero();
    simd::Double2 s40 = simd::zero();
    for (int i = 0; i < radialSteps; ++i) {
        const simd::Double2 rho = simd::loadAligned(rhoPairs.value[i]);
        const simd::Double2 j0 = simd::broadcast(row[i * 5]);
        const simd::Double2 jm = simd::broadcast(row[i * 5 + 1]);
        s00 = simd::add(s00, simd::mul(simd::mul(simd::load(table.products[0][i]), j0), rho));
        s1m = simd::add(s1m, simd::mul(simd::mul(simd::load(table.products[1][i]), jm), rho));
        s20 = simd::add(s20, simd::mul(simd::mul(simd::load(table.products[2][i]), j0), rho));
        s3m = simd::add(s3m, simd::mul(simd::mul(simd::load(table.products[3][i]), jm), rho));
        s40 = simd::add(s40, simd::mul(simd::mul(simd::load(table.products[4][i]), j0), rho));
    }
    simd::store(sums.pair[pair00], s00);
    simd::store(sums.pair[pair1m], s1m);
    simd::store(sums.pair[pair20], s20);
    simd::store(sums.pair[pair3m], s3m);
    simd::store(sums.pair[pair40], s40);
    simd::Double2 s22m = simd::zero();
    simd::Double2 s33m = simd::zero();
    simd::Double2 s42m = simd::zero();
    simd::Double2 s44m = simd::zero();
    for (int i = 0; i < radialSteps; ++i) {
        const simd::Double2 rho = simd::loadAligned(rhoPairs.value[i]);
        const simd::Double2 j2m = simd::broadcast(row[i * 5 + 2]);
        const simd::Double2 j3m = simd::broadcast(row[i * 5 + 3]);
        const simd::Double2 j4m = simd::broadcast(row[i * 5 + 4]);
        const simd::Double2 cs4 = simd::load(table.products[4][i]);
        s22m = simd::add(s22m, simd::mul(simd::mul(simd::load(table.products[2][i]), j2m), rho));
        s33m = simd::add(s33m, simd::mul(simd::mul(simd::load(table.products[3][i]), j3m), rho));
        s42m = simd::add(s42m, simd::mul(simd::mul(cs4, j2m), rho));
        s44m = simd::add(s44m, simd::mul(simd::mul(cs4, j4m), rho));
    }
    simd::store(sums.pair[pair22m], s22m);
    simd::store(sums.pair[pair33m], s33m);
    simd::store(sums.pair[pair42m], s42m);
    simd::store(sums.pair[pair44m], s44m);
}

}  // namespace ondelis
