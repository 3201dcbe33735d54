#include "optics/elementary.h"

#include "optics/double_double.h"
#include "optics/elementary_tables.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace ondelis {
namespace {

using namespace elementary_detail;

// pi/2 in three 33-bit parts and a 53-bit tail (152 bits in all): k times
// each of the first three is exact for k < 2^20.
constexpr double halfPi1 = 0x1.921fb544p+0;
constexpr double halfPi2 = 0x1.0b4611a6p-34;
constexpr double halfPi3 = 0x1.3198a2ep-69;
constexpr double halfPi4 = 0x1.b839a252049c1p-104;
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
constexpr double reductionLimit = 0x1p20;
// Adding and subtracting 1.5 * 2^52 rounds to the nearest integer.
constexpr double roundingShift = 0x1.8p52;

// x = k pi/2 + r with |r| <= pi/4 (a hair more where x * 2/pi rounds across
// a half), r to about 2^-130 absolute. Requires |x| < 2^20.
Pair reduceHalfPi(double x, std::int32_t& quadrant) {
    const double k = (x * twoOverPi + roundingShift) - roundingShift;
    // |k| < 2^20 fits 32 bits, whose truncation 32-bit x86 does in one
    // instruction; the low two bits are those of k either way.
    quadrant = static_cast<std::int32_t>(k) & 3;
    const double t = x - k * halfPi1;  // exact: k * halfPi1 is, and is close to x
    Pair r = twoSum(t, -(k * halfPi2));
    r = add(r, -(k * halfPi3));
    return add(r, neg(twoProduct(k, halfPi4)));
}

// Whether y, good to 2^-63 of itself, rounds the same at both ends of a
// 2^-61 margin; if so, result is that rounding.
bool settled(Pair y, double& result) {
    const double bound = std::fabs(y.hi) * 0x1p-61;
    if (y.hi + (y.lo + bound) != y.hi || y.hi + (y.lo - bound) != y.hi) return false;
    result = y.hi;
    return true;
}

// The quick attempt at sin r (or cos r, if wantCos) for r in [0, pi/4 + tiny]:
// the same split r = j/64 + h, but only the leading product and sum kept
// exact and the rest in plain doubles, to a relative error below 2^-63. That
// settles the rounding unless a midpoint between doubles lies within 2^-61
// of the value (a few inputs in a thousand); then it gives up.
bool quickSinCos(Pair r, bool wantCos, double& result) {
    const int j = static_cast<int>(r.hi * 64.0 + 0.5);
    const double h = r.hi - static_cast<double>(j) * 0x1p-6;  // exact (Sterbenz)
    const double hLow = r.lo;
    const double z = h * h;
    // cos h - 1 and sin h - h, each for h + hLow to first order in hLow.
    const double cosMinusOne =
        z * (-0.5 + z * (0x1.5555555555555p-5 + z * (-0x1.6c16c16c16c17p-10 + z * 0x1.a01a01a01a01ap-16))) -
        h * hLow;
    const double sinTail =
        h * (z * (-0x1.5555555555555p-3 +
                  z * (0x1.1111111111111p-7 + z * (-0x1.a01a01a01a01ap-13 + z * 0x1.71de3a556c734p-19)))) +
        (hLow + hLow * cosMinusOne);
    Pair y;
    if (j == 0) {
        y = wantCos ? quickTwoSum(1.0, cosMinusOne) : quickTwoSum(h, sinTail);
    } else {
        const SinCos& t = sinCosTable[j];
        if (wantCos) {
            // cos a (1 + (cos h - 1)) - sin a (h + (sin h - h))
            const Pair p = twoProduct(t.sin.hi, h);
            const Pair s = twoSum(t.cos.hi, -p.hi);
            const double small = ((s.lo - p.lo) + (t.cos.lo - t.sin.lo * h)) - t.sin.hi * sinTail;
            y = quickTwoSum(s.hi, t.cos.hi * cosMinusOne + small);
        } else {
            // sin a (1 + (cos h - 1)) + cos a (h + (sin h - h))
            const Pair p = twoProduct(t.cos.hi, h);
            const Pair s = twoSum(t.sin.hi, p.hi);
            const double small = ((s.lo + p.lo) + (t.sin.lo + t.cos.lo * h)) + t.cos.hi * sinTail;
            y = quickTwoSum(s.hi, t.sin.hi * cosMinusOne + small);
        }
    }
    return settled(y, result);
}

// sin (wantSin) or cos of x; |x| < reductionLimit.
double sinOrCos(double x, bool wantSin) {
    std::int32_t quadrant;
    Pair r = reduceHalfPi(x, quadrant);
    const bool negativeR = r.hi < 0.0;
    if (negativeR) r = neg(r);
    // sin(k pi/2 + r) and cos(k pi/2 + r) by k mod 4; sin is odd in r.
    const std::int32_t q = wantSin ? quadrant : (quadrant + 1) & 3;
    const bool wantCos = (q & 1) != 0;
    bool negative = (q & 2) != 0;
    if (!wantCos && negativeR) negative = !negative;
    double result;
    if (!quickSinCos(r, wantCos, result)) {
        const SinCos v = sinCosReduced(r);
        result = rounded(wantCos ? v.cos : v.sin);
    }
    return negative ? -result : result;
}

// atan of y in [0, 1]: atan(j/64) + atan(t), t = (y - c)/(1 + y c) with
// c = j/64, so |t| <= 1/128; the series of atan t to t^17.
Pair atanReduced(Pair y) {
    const int j = static_cast<int>(y.hi * 64.0 + 0.5);
    Pair t = y;
    if (j != 0) {
        const double c = static_cast<double>(j) * 0x1p-6;
        const Pair num = twoSum(y.hi - c, y.lo);  // y.hi - c is exact (Sterbenz)
        const Pair den = add(mul(y, c), 1.0);
        t = div(num, den);
    }
    const Pair t2 = mul(t, t);
    const double z = t2.hi;
    const double tail =
        z * (1.0 / 9.0 - z * (1.0 / 11.0 - z * (1.0 / 13.0 - z * (1.0 / 15.0 - z * (1.0 / 17.0)))));
    Pair p = add(neg(seventh), tail);
    p = add(fifth, mul(t2, p));
    p = add(neg(third), mul(t2, p));
    p = add(t, mul(t, mul(t2, p)));
    return j == 0 ? p : add(atanTable[j], p);
}

// The quick attempt at atan y (or pi/2 - atan y, if complement) for y in
// [0, 1], to 2^-63: t as a pair from the exact remainder of its division,
// then the series in plain doubles past the leading term.
bool quickAtan(Pair y, bool complement, double& result) {
    const int j = static_cast<int>(y.hi * 64.0 + 0.5);
    double th = y.hi;
    double tl = y.lo;
    if (j != 0) {
        const double c = static_cast<double>(j) * 0x1p-6;
        const Pair num = twoSum(y.hi - c, y.lo);  // y.hi - c is exact (Sterbenz)
        const Pair yc = twoProduct(y.hi, c);
        const Pair den = twoSum(1.0, yc.hi);
        const double denLow = den.lo + (yc.lo + y.lo * c);
        th = num.hi / den.hi;
        const Pair p = twoProduct(th, den.hi);
        tl = (((num.hi - p.hi) - p.lo) + (num.lo - th * denLow)) / den.hi;
    }
    const double z = th * th;
    const double series =
        th *
        (z * (-0x1.5555555555555p-2 +
              z * (0x1.999999999999ap-3 + z * (-0x1.2492492492492p-3 + z * (1.0 / 9.0 - z * (1.0 / 11.0))))));
    const double small = tl * (1.0 - z) + series;
    const Pair a = atanTable[j];
    const Pair s = twoSum(a.hi, th);
    Pair v;
    if (complement) {
        const Pair d = twoSum(halfPi.hi, -s.hi);
        v = quickTwoSum(d.hi, d.lo + (halfPi.lo - ((s.lo + a.lo) + small)));
    } else {
        v = quickTwoSum(s.hi, (s.lo + a.lo) + small);
    }
    return settled(v, result);
}

// The quick attempt at log10(2^e m), m in [0.75, 1.5) with c = j/128 its
// nearest table point: as the full path below, with one pair of quotients
// and the series past its leading term in plain doubles, to 2^-63.
bool quickLog10(std::int32_t e, double m, int j, double c, double& result) {
    const double num = m - c;  // exact
    const Pair den = twoSum(m, c);
    const double sh = num / den.hi;
    const Pair p = twoProduct(sh, den.hi);
    const double sl = (((num - p.hi) - p.lo) - sh * den.lo) / den.hi;
    const double z = sh * sh;
    const double series =
        sh * (z * (0x1.5555555555555p-2 + z * (0x1.999999999999ap-3 + z * (1.0 / 7.0 + z * (1.0 / 9.0)))));
    const double ed = static_cast<double>(e);
    const Pair e2 = twoProduct(ed, ln2.hi);
    const Pair lnC = lnTable[j - 96];
    const Pair s1 = twoSum(e2.hi, lnC.hi);
    const Pair s2 = twoSum(s1.hi, 2.0 * sh);
    const double small = ((s1.lo + s2.lo) + (e2.lo + ed * ln2.lo)) + (lnC.lo + 2.0 * (sl + series));
    const Pair lnX = quickTwoSum(s2.hi, small);
    const Pair q = twoProduct(lnX.hi, log10OfE.hi);
    return settled(quickTwoSum(q.hi, q.lo + (lnX.hi * log10OfE.lo + lnX.lo * log10OfE.hi)), result);
}

}  // namespace

double roundedSin(double x) {
    const double ax = std::fabs(x);
    // sin x = x - x^3/6 rounds to x below 2^-26 (and keeps the sign of 0).
    if (ax < 0x1p-26) return x;
    if (!(ax < reductionLimit)) return std::sin(x);
    return sinOrCos(x, true);
}

double roundedCos(double x) {
    const double ax = std::fabs(x);
    // 1 - x^2/2 is within half an ulp of 1 below 2^-27.
    if (ax < 0x1p-27) return 1.0;
    if (!(ax < reductionLimit)) return std::cos(x);
    // Even by construction: the line evaluator gives a pixel at -phi the
    // intensity of the one at phi.
    return sinOrCos(ax, false);
}

double roundedAtan(double x) {
    if (x != x) return x + x;
    const double ax = std::fabs(x);
    if (ax < 0x1p-27) return x;  // atan x = x - x^3/3 rounds to x
    // Beyond 2^60, pi/2 - 1/x rounds to the double nearest pi/2; so does inf.
    if (ax > 0x1p60) return x < 0.0 ? -halfPi.hi : halfPi.hi;
    // atan x = pi/2 - atan(1/x) beyond 1, with 1/x to 106 bits from the
    // exact remainder 1 - x q.
    const bool complement = ax > 1.0;
    Pair y = {ax, 0.0};
    if (complement) {
        const double q = 1.0 / ax;
        const Pair p = twoProduct(ax, q);
        y = quickTwoSum(q, ((1.0 - p.hi) - p.lo) / ax);
    }
    double result;
    if (!quickAtan(y, complement, result)) {
        const Pair a = atanReduced(y);
        result = rounded(complement ? add(halfPi, neg(a)) : a);
    }
    return x < 0.0 ? -result : result;
}

double roundedLog10(double x) {
    if (x != x) return x + x;
    if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0) return -std::numeric_limits<double>::infinity();
    if (x == std::numeric_limits<double>::infinity()) return x;

    std::int32_t e = 0;
    if (x < 0x1p-1022) {  // subnormal: bring it into the normal range exactly
        x *= 0x1p54;
        e = -54;
    }
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    e += static_cast<std::int32_t>((bits >> 52) & 0x7FF) - 1023;
    bits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
    double m;
    std::memcpy(&m, &bits, sizeof m);
    // m in [0.75, 1.5), so that x near 1 has e = 0 and nothing cancels.
    if (m >= 1.5) {
        m *= 0.5;
        e += 1;
    }

    // ln m = ln c + 2 atanh(s), s = (m - c)/(m + c), c = j/128, |s| < 2^-8.5;
    // the series of atanh s to s^13.
    const int j = static_cast<int>(m * 128.0 + 0.5);
    const double c = static_cast<double>(j) * 0x1p-7;
    double quick;
    if (quickLog10(e, m, j, c, quick)) return quick;
    const Pair s = div({m - c, 0.0}, twoSum(m, c));  // m - c is exact
    const Pair s2 = mul(s, s);
    const double z = s2.hi;
    const double tail = z * (1.0 / 7.0 + z * (1.0 / 9.0 + z * (1.0 / 11.0 + z * (1.0 / 13.0))));
    Pair p = add(fifth, tail);
    p = add(third, mul(s2, p));
    p = add(s, mul(s, mul(s2, p)));
    Pair lnX = {2.0 * p.hi, 2.0 * p.lo};
    lnX = add(lnTable[j - 96], lnX);
    if (e != 0) lnX = add(mul(ln2, static_cast<double>(e)), lnX);
    return rounded(mul(lnX, log10OfE));
}

namespace {

// 2^-e for the exponents e of the normal doubles, -1022 .. 1023.
struct PowersOfHalf {
    double value[2046];
    constexpr PowersOfHalf() : value() {
        double p = 0x1p1022;
        for (double& v : value) {
            v = p;
            p *= 0.5;
        }
    }
};
constexpr PowersOfHalf powersOfHalf;

[[gnu::always_inline]] inline double roughLog10Inline(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    auto e = static_cast<std::int32_t>((bits >> 52) & 0x7FF) - 1023;
    // x 2^-e, exact for a normal x: the mantissa in [1, 2) with no round trip
    // through integer registers, which on 32-bit x86 costs a stalled load.
    double m = x * powersOfHalf.value[e + 1022];
    if (m >= 1.5) {
        m *= 0.5;
        e += 1;
    }
    // As roundedLog10, one double each: ln c from the table, 2 atanh(s) to
    // s^5 (the rest is below 2^-59) and e ln 2. Each of the few roundings is
    // within half an ulp of ln x, at most 709, so the sum is within 2e-13.
    const int j = static_cast<int>(m * 128.0 + 0.5);
    const double c = static_cast<double>(j) * 0x1p-7;
    const double s = (m - c) / (m + c);
    const double z = s * s;
    const double atanh2 = 2.0 * (s + s * (z * (third.hi + z * fifth.hi)));
    const double lnX = (static_cast<double>(e) * ln2.hi + lnTable[j - 96].hi) + atanh2;
    return lnX * log10OfE.hi;
}

}  // namespace

double roughLog10(double x) { return roughLog10Inline(x); }

// The product p = roundedLog10(x) k lies within the bracket around the rough
// one, and when no nonzero whole number lies inside, truncation gives the
// same whole part anywhere in it. Returned through a reference, which 32-bit
// x86 keeps out of the x87 unit.
bool settledLog10Whole(double x, double k, std::int32_t& whole) {
    if (!(x >= 0x1p-1022 && x <= 0x1.fffffffffffffp+1023)) return false;
    const double rough = roughLog10Inline(x) * k;
    // |log10 - rough log10| is at most the rough error plus half an ulp of
    // log10 (below 1e-13), and each product rounds once: |p - rough| stays
    // well inside the bracket. The sizes come by comparison, as GCC takes
    // 32-bit x86's std::fabs through the x87 unit.
    const double sizeOfK = k < 0.0 ? -k : k;
    const double sizeOfRough = rough < 0.0 ? -rough : rough;
    const double bracket = sizeOfK * (2.0 * roughLog10Error) + sizeOfRough * 0x1p-50;
    // Within 32 bits, where 32-bit x86 truncates in one instruction (a 64-bit
    // truncation there goes through the x87 unit).
    if (!(sizeOfRough < 0x1p30 && bracket < 1.0)) return false;
    const auto low = static_cast<std::int32_t>(rough - bracket);
    const auto high = static_cast<std::int32_t>(rough + bracket);
    if (low != high) return false;
    whole = low;
    return true;
}

}  // namespace ondelis
