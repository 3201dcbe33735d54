#include "optics/exact_intensity.h"

#include <cmath>

#include "optics/bessel.h"
#include "optics/double_bits.h"
#include "optics/gauss_legendre.h"
#include "optics/picture_math.h"
#include "optics/radial.h"
#include "optics/simd.h"

namespace ondelis {

namespace {

// Gauss-Legendre nodes and weights on [0, 1]: Newton's method on P_N from
// the usual cosine guesses, in a fixed number of steps so that every build
// takes the same operations.
void gaussLegendre(std::int32_t count, std::vector<double>& t, std::vector<double>& w) {
    t.assign(static_cast<std::size_t>(count), 0.0);
    w.assign(static_cast<std::size_t>(count), 0.0);
    gaussLegendreRule(count, cosine, NewtonSteps{8, false}, t.data(), w.data());
}

// Bound on |J_k(x)| for |x| <= a: (a/2)^k / k!, and never above 1.
double besselBound(double a, std::int32_t k) {
    double bound = 1.0;
    for (std::int32_t i = 1; i <= k; ++i) bound = bound * (0.5 * a) / static_cast<double>(i);
    return bound < 1.0 ? bound : 1.0;
}

// The last harmonic K: past it, every term of U's sum is bounded by
// 2 |J_k(a R)| |J_km(v rho)| <= 2 besselBound(a, k) besselBound(v, km), and
// those bounds fall faster than geometrically.
std::int32_t lastHarmonic(std::int32_t m, double alpha, double vLimit) {
    std::int32_t k = 1;
    for (; k < 200; ++k) {
        const double term = 2.0 * besselBound(alpha, k) * besselBound(vLimit, k * m);
        if (term < 1e-13) break;
    }
    return k;
}

// Nodes for one band. The integrand's oscillation in t comes from the
// defocus (u / 2 a unit of t), from J_km(v sqrt t) and from the aberration,
// J_k(a R) or exp(i a R), whose R of degree n in rho is of degree n / 2 in
// t; each of them adds nodes in proportion. The constants leave the values
// within 3e-12 of the reference, a factor 300 below 1e-9: the most, 2.6e-12,
// is n = 12 at alpha = 3.7, whose phase climbs alpha n (n + 2) / 4 per unit
// of t at the rim while the nodes grow as alpha n / 2.
std::int32_t nodeCount(std::int32_t n, double alpha, double vLimit, double uLimit) {
    const double a = alpha * (static_cast<double>(n) * 0.5 + 1.0);
    const double need = 4.0 + 0.25 * uLimit + 0.4 * vLimit + 0.6 * a + static_cast<double>(n);
    return static_cast<std::int32_t>(need) + 1;
}

void buildNodes(ExactNodes& nodes, const ExactTerm& term, std::int32_t band) {
    const double scale = static_cast<double>(std::int64_t{1} << band);
    const double vLimit = exactBandV * scale;
    const double uLimit = exactBandU * scale;
    const double a = std::fabs(term.alpha) <= exactAlphaLimit ? std::fabs(term.alpha) : exactAlphaLimit;
    const std::int32_t m = term.m;
    const std::int32_t count = nodeCount(term.n, a, vLimit, uLimit);
    // First as many harmonics as the loose bound asks for, then only those
    // that can still add 1e-11 to U: harmonic k adds at most
    // 2 sum_j w_j |J_k(a R_j)| |J_km(v rho_j)|, and |J_n(x)| stays under 0.6
    // for n >= 1 and under besselBound(x, n). The harmonics left out add
    // less than 1e-10 together, as the bounds fall faster than geometrically.
    std::int32_t harmonics = m == 0 ? 2 : lastHarmonic(m, a, vLimit) + 1;
    std::vector<double> t;
    std::vector<double> w;
    gaussLegendre(count, t, w);
    std::vector<double> rho(static_cast<std::size_t>(count));
    std::vector<double> bessel(static_cast<std::size_t>(count) * static_cast<std::size_t>(harmonics));
    std::vector<double> phase(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const auto si = static_cast<std::size_t>(i);
        rho[si] = std::sqrt(t[si]);
        phase[si] = term.alpha * radialPolynomial(term.n, m, rho[si]);
        if (m != 0)
            besselJAll(phase[si], harmonics - 1, bessel.data() + si * static_cast<std::size_t>(harmonics));
    }
    if (m != 0) {
        std::int32_t needed = 1;
        for (std::int32_t k = 1; k < harmonics; ++k) {
            double reach = 0.0;
            for (std::int32_t i = 0; i < count; ++i) {
                const auto si = static_cast<std::size_t>(i);
                const double j =
                    std::fabs(bessel[si * static_cast<std::size_t>(harmonics) + static_cast<std::size_t>(k)]);
                const double bound = besselBound(vLimit * rho[si], k * m);
                reach = reach + w[si] * j * (bound < 0.6 ? bound : 0.6);
            }
            if (2.0 * reach >= 1e-11) needed = k + 1;
        }
        const std::int32_t all = harmonics;
        harmonics = needed;
        for (std::int32_t i = 0; i < count; ++i) {
            for (std::int32_t k = 0; k < harmonics; ++k)
                bessel[static_cast<std::size_t>(i) * static_cast<std::size_t>(harmonics) +
                       static_cast<std::size_t>(k)] =
                    bessel[static_cast<std::size_t>(i) * static_cast<std::size_t>(all) +
                           static_cast<std::size_t>(k)];
        }
    }
    nodes.count = count;
    nodes.harmonics = harmonics;
    nodes.maxOrder = m == 0 ? 0 : (harmonics - 1) * m;
    nodes.rho = rho;
    nodes.halfT.resize(static_cast<std::size_t>(count));
    nodes.weight.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(harmonics), 0.0);
    for (std::int32_t i = 0; i < count; ++i) {
        const auto si = static_cast<std::size_t>(i);
        nodes.halfT[si] = 0.5 * t[si];
        double* weight = nodes.weight.data() + si * static_cast<std::size_t>(harmonics);
        if (m == 0) {
            weight[0] = w[si] * cosine(phase[si]);
            weight[1] = w[si] * sine(phase[si]);
        } else {
            for (std::int32_t k = 0; k < harmonics; ++k)
                weight[k] =
                    w[si] * bessel[si * static_cast<std::size_t>(harmonics) + static_cast<std::size_t>(k)];
        }
    }
}

}  // namespace

void exactBesselRow(const ExactNodes& nodes, std::int32_t m, double v, double* row);

namespace {

// Rows of more nodes than exactBesselRow keeps on its stack, in slices of its size.
void exactBesselRowLong(const ExactNodes& nodes, std::int32_t m, double v, double* row) {
    const auto harmonics = static_cast<std::size_t>(nodes.harmonics);
    ExactNodes slice;
    slice.harmonics = nodes.harmonics;
    slice.maxOrder = nodes.maxOrder;
    for (std::int32_t first = 0; first < nodes.count; first += 256) {
        const std::int32_t count = nodes.count - first < 256 ? nodes.count - first : 256;
        const auto begin = static_cast<std::size_t>(first);
        slice.count = count;
        slice.rho.assign(nodes.rho.begin() + static_cast<std::ptrdiff_t>(begin),
                         nodes.rho.begin() + static_cast<std::ptrdiff_t>(begin) + count);
        slice.weight.assign(
            nodes.weight.begin() + static_cast<std::ptrdiff_t>(begin * harmonics),
            nodes.weight.begin() +
                static_cast<std::ptrdiff_t>((begin + static_cast<std::size_t>(count)) * harmonics));
        exactBesselRow(slice, m, v, row + begin * harmonics);
    }
}

}  // namespace

std::int32_t exactBand(double u, double v) {
    const double reach =
        std::fabs(u) / exactBandU > v / exactBandV ? std::fabs(u) / exactBandU : v / exactBandV;
    std::int32_t band = 0;
    double limit = 1.0;
    while (band + 1 < exactBandCount && reach > limit) {
        ++band;
        limit = limit * 2.0;
    }
    return band;
}

void exactSyncTerm(ExactTerm& term, const PupilAberration& aberration) {
    const std::uint64_t bits = bitsOf(aberration.coefficient);
    if (term.valid && term.n == aberration.n && term.m == aberration.m && term.alphaBits == bits) return;
    term = ExactTerm{};
    term.valid = true;
    term.n = aberration.n;
    term.m = aberration.m;
    term.alphaBits = bits;
    term.alpha = aberration.coefficient;
}

const ExactNodes& exactNodes(ExactTerm& term, std::int32_t band) {
    ExactNodes& nodes = term.bands[band];
    if (nodes.count == 0) buildNodes(nodes, term, band);
    return nodes;
}

void exactBesselRow(const ExactNodes& nodes, std::int32_t m, double v, double* row) {
    const std::int32_t harmonics = nodes.harmonics;
    const std::int32_t orders = m == 0 ? 1 : harmonics;
    constexpr std::int32_t onStack = 4096;
    double x[256];
    double j[onStack];
    std::vector<double> wide;
    double* values = j;
    if (nodes.count > 256) return exactBesselRowLong(nodes, m, v, row);
    if (nodes.count * orders > onStack) {
        wide.resize(static_cast<std::size_t>(nodes.count) * static_cast<std::size_t>(orders));
        values = wide.data();
    }
    for (std::int32_t i = 0; i < nodes.count; ++i) x[i] = v * nodes.rho[static_cast<std::size_t>(i)];
    besselJMultiples(x, nodes.count, m, orders, values);
    for (std::int32_t i = 0; i < nodes.count; ++i) {
        const auto si = static_cast<std::size_t>(i);
        const double* weight = nodes.weight.data() + si * static_cast<std::size_t>(harmonics);
        const double* b = values + si * static_cast<std::size_t>(orders);
        double* out = row + si * static_cast<std::size_t>(harmonics);
        if (m == 0) {
            out[0] = weight[0] * b[0];
            out[1] = weight[1] * b[0];
        } else {
            for (std::int32_t k = 0; k < harmonics; ++k) out[k] = weight[k] * b[k];
        }
    }
}

void exactDefocusFactors(const ExactNodes& nodes, double u, double* factors) {
    for (std::int32_t i = 0; i < nodes.count; ++i) {
        const double phase = u * nodes.halfT[static_cast<std::size_t>(i)];
        factors[2 * i] = cosine(phase);
        factors[2 * i + 1] = sine(phase);
    }
}

void exactSums(const ExactNodes& nodes, const double* row, const double* factors, double* sums) {
    // Each harmonic's (re, im) pair in one register: re + b c and im + b (-s),
    // which is im - b s to the bit, node by node in order; past the pairs kept
    // in registers the scalar form takes the same operations.
    const std::int32_t harmonics = nodes.harmonics;
    constexpr std::int32_t inRegisters = 64;
    if (harmonics <= inRegisters) {
        simd::Double2 acc[inRegisters];
        for (std::int32_t k = 0; k < harmonics; ++k) acc[k] = simd::zero();
        for (std::int32_t i = 0; i < nodes.count; ++i) {
            const simd::Double2 cs = simd::negateHigh(simd::load(factors + 2 * i));  // (c, -s)
            const double* b = row + static_cast<std::size_t>(i) * static_cast<std::size_t>(harmonics);
            for (std::int32_t k = 0; k < harmonics; ++k)
                acc[k] = simd::add(acc[k], simd::mul(simd::broadcast(b[k]), cs));
        }
        for (std::int32_t k = 0; k < harmonics; ++k) simd::store(sums + 2 * k, acc[k]);
        return;
    }
    for (std::int32_t k = 0; k < 2 * harmonics; ++k) sums[k] = 0.0;
    for (std::int32_t i = 0; i < nodes.count; ++i) {
        const double c = factors[2 * i];
        const double s = factors[2 * i + 1];
        const double* b = row + static_cast<std::size_t>(i) * static_cast<std::size_t>(harmonics);
        for (std::int32_t k = 0; k < harmonics; ++k) {
            sums[2 * k] = sums[2 * k] + b[k] * c;
            sums[2 * k + 1] = sums[2 * k + 1] - b[k] * s;
        }
    }
}

double exactFromSums(std::int32_t m, std::int32_t harmonics, const double* sums, double cosMPhi) {
    if (m == 0) {
        // U = S_cos + i S_sin
        const double re = sums[0] - sums[3];
        const double im = sums[1] + sums[2];
        return re * re + im * im;
    }
    // U = sum_k eps_k i^(k (1 - m)) cos(k m phi) S_k, cos(k m phi) by
    // Chebyshev's recurrence from cos(m phi).
    double re = sums[0];
    double im = sums[1];
    double before = 1.0;
    double current = cosMPhi;
    const std::int32_t turn = ((1 - m) % 4 + 4) % 4;  // i^(1 - m) as a quarter turn count
    std::int32_t quarter = 0;
    for (std::int32_t k = 1; k < harmonics; ++k) {
        quarter = (quarter + turn) & 3;
        const double factor = 2.0 * current;
        const double x = factor * sums[2 * k];
        const double y = factor * sums[2 * k + 1];
        switch (quarter) {
            case 0:
                re = re + x;
                im = im + y;
                break;
            case 1:  // i (x + iy)
                re = re - y;
                im = im + x;
                break;
            case 2:
                re = re - x;
                im = im - y;
                break;
            default:  // -i (x + iy)
                re = re + y;
                im = im - x;
                break;
        }
        const double next = 2.0 * cosMPhi * current - before;
        before = current;
        current = next;
    }
    return re * re + im * im;
}

double exactIntensity(double u, double v, double phi, const PupilAberration& aberration) {
    ExactTerm term;
    exactSyncTerm(term, aberration);
    const ExactNodes& nodes = exactNodes(term, exactBand(u, v));
    const auto size = static_cast<std::size_t>(nodes.count) * static_cast<std::size_t>(nodes.harmonics);
    std::vector<double> row(size);
    std::vector<double> factors(2 * static_cast<std::size_t>(nodes.count));
    std::vector<double> sums(2 * static_cast<std::size_t>(nodes.harmonics));
    exactBesselRow(nodes, aberration.m, v, row.data());
    exactDefocusFactors(nodes, u, factors.data());
    exactSums(nodes, row.data(), factors.data(), sums.data());
    return exactFromSums(aberration.m, nodes.harmonics, sums.data(),
                         cosine(static_cast<double>(aberration.m) * phi));
}

}  // namespace ondelis
