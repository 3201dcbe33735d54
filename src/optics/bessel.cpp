#include "optics/bessel.h"

#include <cmath>
#include <limits>
#include <vector>

#include "optics/picture_math.h"
#include "optics/simd.h"

namespace ondelis {

namespace {

// Below this two terms of the power series are exact to rounding, and the
// backward recurrence would overflow on its way down from order 22.
constexpr double seriesBelow = 0x1p-20;
// Above this the recurrence would need more than a million steps; no layout
// comes near it (v stays below 10 sqrt(1 + (halfHeight / halfWidth)^2), the
// corner of a focal image: about 13 at 1920x1080), so the asymptotic
// expansion with the platform's cos and sin takes over there.
constexpr double recurrenceUpTo = 0x1p20;

bool inRecurrenceRange(double x) { return x >= seriesBelow && x <= recurrenceUpTo; }

// Even start of the backward recurrence. It depends on x alone (for the orders
// up to 20), so every order comes out of the same recurrence whichever orders
// are asked for. Past max(20, x) the values fall off within about 13 x^(1/3)
// orders; 12 + 6 sqrt(x) covers that with a margin at every x. Orders past 20
// and past x start that far above the highest order asked for, above which
// the values fall off by x / 2k a step.
std::int32_t startOrder(double x, std::int32_t maxOrder) {
    const double reach = maxOrder > besselMaxOrder && maxOrder > x ? static_cast<double>(maxOrder) : x;
    const auto start = static_cast<std::int32_t>(reach + 12.0 + 6.0 * std::sqrt(x)) + 1;
    const std::int32_t even = start + (start & 1);
    return even < besselMaxOrder + 2 ? besselMaxOrder + 2 : even;
}

constexpr double rescaleAbove = 0x1p800;
constexpr double rescaleBy = 0x1p-800;

// True where the scalar recurrence from `start` can never reach rescaleAbove:
// each step grows the values by at most 2 start / x < 2^e.
bool growthBounded(double x, std::int32_t start) {
    int e = 0;
    std::frexp(2.0 * static_cast<double>(start) / x, &e);
    return static_cast<double>(start) * static_cast<double>(e) < 780.0;
}

// Miller's backward recurrence J_(k-1) = (2k / x) J_k - J_(k+1) from an
// arbitrary start, leaving p[k] proportional to J_k for k <= top; the result
// is the factor that J_0 + 2 (J_2 + J_4 + ...) = 1 divides them by.
template <bool MayOverflow>
double backwardFrom(double x, std::int32_t start, std::int32_t top, double* p) {
    double above = 0.0;
    double current = 1.0;
    double evenSum = 0.0;
    for (std::int32_t k = start; k > 0; --k) {
        if (k <= top) p[k] = current;
        if ((k & 1) == 0) evenSum = evenSum + current;
        // 2k / x in one rounding: a reciprocal times k, rounded twice, roughly
        // doubles the error the recurrence gathers on its way through the
        // oscillating orders below x.
        double below = ((2.0 * static_cast<double>(k)) / x) * current - above;
        // Orders far above x grow the values by 2k / x a step, which
        // overflows for high orders at small x; scaling everything kept so
        // far keeps the ratios. Orders up to 20 at x >= seriesBelow never
        // come near this, so their bits are those of the plain recurrence.
        if (MayOverflow && std::fabs(below) > rescaleAbove) {
            below = below * rescaleBy;
            current = current * rescaleBy;
            evenSum = evenSum * rescaleBy;
            for (std::int32_t j = k; j <= top && j <= start; ++j) p[j] = p[j] * rescaleBy;
        }
        above = current;
        current = below;
    }
    p[0] = current;
    return current + 2.0 * evenSum;
}

// Where the values cannot reach rescaleAbove the test for it would never
// pass, so leaving it out changes no bit; it costs a tenth of the time of
// the pictures' orders, which are nearly all of the calls.
double backward(double x, std::int32_t start, std::int32_t top, double* p) {
    return growthBounded(x, start) ? backwardFrom<false>(x, start, top, p) : backwardFrom<true>(x, start, top, p);
}

// J_k(x) = (x/2)^k / k! (1 - (x/2)^2 / (k + 1)) for tiny x; the next term is
// below 1e-25 relative.
void series(double x, std::int32_t maxOrder, double* out) {
    const double h = 0.5 * x;
    const double h2 = h * h;
    out[0] = 1.0 - h2;
    double power = 1.0;
    for (std::int32_t k = 1; k <= maxOrder; ++k) {
        power = power * h / static_cast<double>(k);
        out[k] = power * (1.0 - h2 / static_cast<double>(k + 1));
    }
}

// Hankel's expansion, J_k(x) = sqrt(2 / (pi x)) (P cos chi - Q sin chi) with
// chi = x - (2k + 1) pi / 4, for x beyond the recurrence.
void asymptotic(double x, std::int32_t maxOrder, double* out) {
    constexpr double pi = 3.14159265358979323846;
    constexpr double halfRoot2 = 0.70710678118654752440;
    const double cosX = cosine(x);
    const double sinX = sine(x);
    const double amplitude = std::sqrt(2.0 / (pi * x));
    const double y = 8.0 * x;
    for (std::int32_t k = 0; k <= maxOrder; ++k) {
        const double mu = 4.0 * static_cast<double>(k) * static_cast<double>(k);
        const double p = 1.0 - (mu - 1.0) * (mu - 9.0) / (2.0 * y * y);
        const double q = (mu - 1.0) / y - (mu - 1.0) * (mu - 9.0) * (mu - 25.0) / (6.0 * y * y * y);
        // cos and sin of (2k + 1) pi / 4 are +-sqrt(1/2), by k mod 4.
        const double cosTheta = (k % 4 == 0 || k % 4 == 3) ? halfRoot2 : -halfRoot2;
        const double sinTheta = (k % 4 <= 1) ? halfRoot2 : -halfRoot2;
        const double cosChi = cosX * cosTheta + sinX * sinTheta;
        const double sinChi = sinX * cosTheta - cosX * sinTheta;
        out[k] = amplitude * (p * cosChi - q * sinChi);
    }
}

void allOrders(double x, std::int32_t maxOrder, double* out) {
    if (std::isnan(x)) {
        for (std::int32_t k = 0; k <= maxOrder; ++k) out[k] = x;
        return;
    }
    const double magnitude = std::fabs(x);
    if (std::isinf(magnitude)) {
        for (std::int32_t k = 0; k <= maxOrder; ++k) out[k] = 0.0;
    } else if (magnitude < seriesBelow) {
        series(magnitude, maxOrder, out);
    } else if (magnitude > recurrenceUpTo) {
        asymptotic(magnitude, maxOrder, out);
    } else {
        const double norm = backward(magnitude, startOrder(magnitude, maxOrder), maxOrder, out);
        for (std::int32_t k = 0; k <= maxOrder; ++k) out[k] = out[k] / norm;
    }
    // J_k(-x) = (-1)^k J_k(x)
    if (x < 0.0) {
        for (std::int32_t k = 1; k <= maxOrder; k += 2) out[k] = -out[k];
    }
}

// backward() and the division for four arguments at once, in two registers
// whose recurrences are independent chains the processor runs side by side.
// Each lane has its own start: it stays at zero until the count reaches its
// start, where it takes the 1 that the scalar recurrence starts from. Zeros
// times a finite factor stay zeros, and adding the 0 of the other lane
// changes nothing, so each lane runs exactly the scalar operations. Orders up
// to maxOrder (at most KeptMax) are kept; out[j * orderCount + t] takes order
// orderOf(t) of lane j.
template <std::int32_t KeptMax, typename OrderOf>
inline void backwardQuad(const double* x, std::int32_t maxOrder, std::int32_t orderCount, OrderOf orderOf,
                         double* out) {
    const std::int32_t s0 = startOrder(x[0], maxOrder);
    const std::int32_t s1 = startOrder(x[1], maxOrder);
    const std::int32_t s2 = startOrder(x[2], maxOrder);
    const std::int32_t s3 = startOrder(x[3], maxOrder);
    std::int32_t start = s0 > s1 ? s0 : s1;
    if (s2 > start) start = s2;
    if (s3 > start) start = s3;
    const simd::Double2 xa = simd::make(x[0], x[1]);
    const simd::Double2 xb = simd::make(x[2], x[3]);
    const simd::Double2 one0 = simd::make(1.0, 0.0);
    const simd::Double2 one1 = simd::make(0.0, 1.0);
    simd::Double2 keptA[KeptMax + 1];
    simd::Double2 keptB[KeptMax + 1];
    simd::Double2 aboveA = simd::zero();
    simd::Double2 aboveB = simd::zero();
    simd::Double2 currentA = simd::zero();
    simd::Double2 currentB = simd::zero();
    simd::Double2 sumA = simd::zero();
    simd::Double2 sumB = simd::zero();
    for (std::int32_t k = start; k > 0; --k) {
        if (k == s0) currentA = simd::add(currentA, one0);
        if (k == s1) currentA = simd::add(currentA, one1);
        if (k == s2) currentB = simd::add(currentB, one0);
        if (k == s3) currentB = simd::add(currentB, one1);
        if (k <= maxOrder) {
            keptA[k] = currentA;
            keptB[k] = currentB;
        }
        if ((k & 1) == 0) {
            sumA = simd::add(sumA, currentA);
            sumB = simd::add(sumB, currentB);
        }
        const simd::Double2 twoK = simd::broadcast(2.0 * static_cast<double>(k));
        const simd::Double2 belowA = simd::sub(simd::mul(simd::div(twoK, xa), currentA), aboveA);
        const simd::Double2 belowB = simd::sub(simd::mul(simd::div(twoK, xb), currentB), aboveB);
        aboveA = currentA;
        aboveB = currentB;
        currentA = belowA;
        currentB = belowB;
    }
    keptA[0] = currentA;
    keptB[0] = currentB;
    const simd::Double2 two = simd::broadcast(2.0);
    const simd::Double2 normA = simd::add(currentA, simd::mul(two, sumA));
    const simd::Double2 normB = simd::add(currentB, simd::mul(two, sumB));
    double* out0 = out;
    double* out1 = out0 + orderCount;
    double* out2 = out1 + orderCount;
    double* out3 = out2 + orderCount;
    for (std::int32_t t = 0; t < orderCount; ++t) {
        const std::int32_t order = orderOf(t);
        double lanes[4];
        simd::store(lanes, simd::div(keptA[order], normA));
        simd::store(lanes + 2, simd::div(keptB[order], normB));
        out0[t] = lanes[0];
        out1[t] = lanes[1];
        out2[t] = lanes[2];
        out3[t] = lanes[3];
    }
}

// The widest order the four-lane recurrence keeps for the exact model.
constexpr std::int32_t wideMaxOrder = 255;

// Which of the four arguments x[0..3] the four-lane recurrence serves, and
// the arguments of its lanes: a lane it does not serve takes the last served
// argument, and its results are overwritten by the scalar path after; each
// lane's recurrence is its own. The count of served lanes (under 2 the group
// does not run).
template <typename Serves>
std::int32_t fourLanes(const double* x, Serves serves, bool (&inside)[4], double (&lanes)[4]) {
    std::int32_t insideCount = 0;
    double stand = 0.0;
    for (std::int32_t i = 0; i < 4; ++i) {
        inside[i] = serves(x[i]);
        if (inside[i]) {
            ++insideCount;
            stand = x[i];
        }
    }
    for (std::int32_t i = 0; i < 4; ++i) lanes[i] = inside[i] ? x[i] : stand;
    return insideCount;
}

void multipleOrders(double x, std::int32_t maxOrder, std::int32_t step, std::int32_t orderCount, double* out,
                    std::vector<double>& all) {
    all.resize(static_cast<std::size_t>(maxOrder) + 1);
    allOrders(x, maxOrder, all.data());
    for (std::int32_t t = 0; t < orderCount; ++t) out[t] = all[static_cast<std::size_t>(t * step)];
}

void selectedOrders(double x, const std::int32_t* orders, std::int32_t orderCount, double* out) {
    double all[besselMaxOrder + 1];
    allOrders(x, besselMaxOrder, all);
    for (std::int32_t t = 0; t < orderCount; ++t) out[t] = all[orders[t]];
}

}  // namespace

void besselJAll(double x, int maxOrder, double* out) {
    if (maxOrder < 0) return;
    allOrders(x, maxOrder, out);
}

double besselJ(int order, double x) {
    if (order < 0) {
        if (order == std::numeric_limits<int>::min()) return std::numeric_limits<double>::quiet_NaN();
        const double value = besselJ(-order, x);
        return (order & 1) ? -value : value;
    }
    if (order <= besselMaxOrder) {
        double out[besselMaxOrder + 1];
        allOrders(x, order, out);
        return out[order];
    }
    std::vector<double> out(static_cast<std::size_t>(order) + 1);
    allOrders(x, order, out.data());
    return out[static_cast<std::size_t>(order)];
}

void besselJOrders(const double* x, std::int32_t count, const std::int32_t* orders, std::int32_t orderCount,
                   double* out) {
    std::int32_t j = 0;
    for (; j + 3 < count; j += 4) {
        // An argument outside the recurrence's range (x = 0 at the pupil's
        // centre) takes the scalar path; the others still run as a group.
        bool inside[4];
        double lanes[4];
        const std::int32_t insideCount = fourLanes(x + j, inRecurrenceRange, inside, lanes);
        if (insideCount >= 2) {
            backwardQuad<besselMaxOrder>(
                lanes, besselMaxOrder, orderCount, [orders](std::int32_t t) { return orders[t]; },
                out + static_cast<std::ptrdiff_t>(j) * orderCount);
        }
        for (std::int32_t i = j; i < j + 4; ++i) {
            if (insideCount < 2 || !inside[i - j])
                selectedOrders(x[i], orders, orderCount, out + static_cast<std::ptrdiff_t>(i) * orderCount);
        }
    }
    for (; j < count; ++j)
        selectedOrders(x[j], orders, orderCount, out + static_cast<std::ptrdiff_t>(j) * orderCount);
}

void besselJMultiples(const double* x, std::int32_t count, std::int32_t step, std::int32_t orderCount,
                      double* out) {
    if (orderCount <= 0) return;
    const std::int32_t maxOrder = (orderCount - 1) * step;
    std::vector<double> all;
    std::int32_t j = 0;
    if (maxOrder <= wideMaxOrder) {
        for (; j + 3 < count; j += 4) {
            // Lanes the recurrence cannot serve as the scalar form does (x
            // outside its range, or growth that would need rescaling) take
            // the scalar path; the others run as a group.
            bool inside[4];
            double lanes[4];
            const std::int32_t insideCount = fourLanes(
                x + j,
                [maxOrder](double xi) {
                    return inRecurrenceRange(xi) && growthBounded(xi, startOrder(xi, maxOrder));
                },
                inside, lanes);
            if (insideCount >= 2) {
                backwardQuad<wideMaxOrder>(
                    lanes, maxOrder, orderCount, [step](std::int32_t t) { return t * step; },
                    out + static_cast<std::ptrdiff_t>(j) * orderCount);
            }
            for (std::int32_t i = j; i < j + 4; ++i) {
                if (insideCount < 2 || !inside[i - j])
                    multipleOrders(x[i], maxOrder, step, orderCount,
                                   out + static_cast<std::ptrdiff_t>(i) * orderCount, all);
            }
        }
    }
    for (; j < count; ++j)
        multipleOrders(x[j], maxOrder, step, orderCount, out + static_cast<std::ptrdiff_t>(j) * orderCount,
                       all);
}

}  // namespace ondelis
