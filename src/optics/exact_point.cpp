#include "optics/exact_point.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "optics/bessel.h"
#include "optics/double_double.h"
#include "optics/picture_math.h"

namespace ondelis {

namespace {

using elementary_detail::Pair;

// Gauss-Legendre on [0, 1], t ascending, weights summing to 1.
struct Rule {
    std::vector<double> t;
    std::vector<double> w;
};

Rule makeRule(std::int32_t count) {
    constexpr double piValue = 3.14159265358979323846;
    Rule rule;
    rule.t.assign(static_cast<std::size_t>(count), 0.0);
    rule.w.assign(static_cast<std::size_t>(count), 0.0);
    const double nd = static_cast<double>(count);
    for (std::int32_t i = 0; i < (count + 1) / 2; ++i) {
        double x = std::cos(piValue * (static_cast<double>(i) + 0.75) / (nd + 0.5));
        double derivative = 1.0;
        // Newton's method on P_N until the step no longer moves x, and once more.
        for (int step = 0, settledSteps = 0; step < 20 && settledSteps < 2; ++step) {
            double p0 = 1.0;
            double p1 = x;
            for (std::int32_t k = 2; k <= count; ++k) {
                const double kd = static_cast<double>(k);
                const double p2 = ((2.0 * kd - 1.0) * x * p1 - (kd - 1.0) * p0) / kd;
                p0 = p1;
                p1 = p2;
            }
            if (count == 1) p0 = 1.0;
            derivative = nd * (x * p1 - p0) / (x * x - 1.0);
            const double next = x - p1 / derivative;
            if (std::fabs(next - x) <= 1e-16) ++settledSteps;
            x = next;
        }
        const double weight = 1.0 / ((1.0 - x * x) * derivative * derivative);
        const auto hi = static_cast<std::size_t>(count - 1 - i);
        const auto lo = static_cast<std::size_t>(i);
        rule.t[hi] = 0.5 + 0.5 * x;
        rule.t[lo] = 0.5 - 0.5 * x;
        rule.w[hi] = weight;
        rule.w[lo] = weight;
    }
    return rule;
}

// Rules are dear to make at thousands of nodes (N^2 steps), and every count
// comes from one short ladder (nextCount below): each thread keeps those it
// made.
const Rule& ruleOf(std::int32_t count) {
    thread_local std::map<std::int32_t, Rule> rules;
    const auto found = rules.find(count);
    if (found != rules.end()) return found->second;
    return rules.emplace(count, makeRule(count)).first->second;
}

// R_n^m(sqrt t) = rho^m Q(t), Q of degree (n - m) / 2 in t with whole
// coefficients, by Horner's rule in double-double: the plain sum of powers
// loses up to sum |c_s| ulps (9000 for n = 12) to cancellation near the rim.
double radialAccurate(double t, std::int32_t m, std::int32_t n) {
    using namespace elementary_detail;
    const std::int32_t k = (n - m) / 2;
    const std::int32_t h = (n + m) / 2;
    auto factorial = [](std::int32_t x) {
        double f = 1.0;
        for (std::int32_t i = 2; i <= x; ++i) f = f * static_cast<double>(i);
        return f;
    };
    Pair q{0.0, 0.0};
    // s = 0 multiplies the highest power t^k.
    for (std::int32_t s = 0; s <= k; ++s) {
        const double c = (s % 2 == 0 ? 1.0 : -1.0) * factorial(n - s) /
                         (factorial(s) * factorial(h - s) * factorial(k - s));
        q = add(mul(q, t), c);
    }
    Pair r = q;
    const double rho = std::sqrt(t);
    for (std::int32_t i = 0; i < m / 2; ++i) r = mul(r, t);
    if (m % 2 == 1) r = mul(r, rho);
    return rounded(r);
}

// Bound on |J_k(x)| for |x| <= a: (a/2)^k / k!.
double besselBound(double a, std::int32_t k) {
    double bound = 1.0;
    for (std::int32_t i = 1; i <= k; ++i) bound = bound * (0.5 * a) / static_cast<double>(i);
    return bound;
}

struct Complex {
    double re;
    double im;
};

Complex times(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// U at one point by an N-node rule. cosKmPhi[k] = cos(k m phi).
Complex pupilSum(const Rule& rule, std::int32_t n, std::int32_t m, double alpha, double u, double v,
                 std::int32_t harmonics, const std::vector<double>& cosKmPhi) {
    using namespace elementary_detail;
    const auto count = static_cast<std::int32_t>(rule.t.size());
    const auto hs = static_cast<std::size_t>(harmonics);
    std::vector<double> x(static_cast<std::size_t>(count));
    for (std::int32_t j = 0; j < count; ++j)
        x[static_cast<std::size_t>(j)] = v * std::sqrt(rule.t[static_cast<std::size_t>(j)]);
    const std::int32_t orders = m == 0 ? 1 : harmonics;
    std::vector<double> besselV(static_cast<std::size_t>(count) * static_cast<std::size_t>(orders));
    besselJMultiples(x.data(), count, m == 0 ? 1 : m, orders, besselV.data());
    std::vector<double> besselA(hs);
    std::vector<Complex> sums(hs, Complex{0.0, 0.0});
    for (std::int32_t j = 0; j < count; ++j) {
        const auto sj = static_cast<std::size_t>(j);
        const double t = rule.t[sj];
        const double w = rule.w[sj];
        // exp(-i u t / 2) with u t / 2 in two parts: cos(hi + lo) = cos hi - lo sin hi.
        const Pair p = twoProduct(0.5 * u, t);
        const double ch = cosine(p.hi);
        const double sh = sine(p.hi);
        const Complex defocus{ch - p.lo * sh, -(sh + p.lo * ch)};
        const double phase = alpha * radialAccurate(t, m, n);
        const double* jv = besselV.data() + sj * static_cast<std::size_t>(orders);
        if (m == 0) {
            const Complex term = times({cosine(phase), sine(phase)}, defocus);
            const double scale = w * jv[0];
            sums[0].re = sums[0].re + scale * term.re;
            sums[0].im = sums[0].im + scale * term.im;
            continue;
        }
        besselJAll(phase, harmonics - 1, besselA.data());
        for (std::size_t k = 0; k < hs; ++k) {
            const double scale = w * besselA[k] * jv[k];
            sums[k].re = sums[k].re + scale * defocus.re;
            sums[k].im = sums[k].im + scale * defocus.im;
        }
    }
    if (m == 0) return sums[0];
    // U = S_0 + sum_k 2 i^(k (1 - m)) cos(k m phi) S_k.
    Complex total = sums[0];
    const std::int32_t turn = ((1 - m) % 4 + 4) % 4;
    for (std::size_t k = 1; k < hs; ++k) {
        const double f = 2.0 * cosKmPhi[k];
        const Complex s{f * sums[k].re, f * sums[k].im};
        switch ((static_cast<std::int32_t>(k) * turn) & 3) {
            case 0:
                total = {total.re + s.re, total.im + s.im};
                break;
            case 1:
                total = {total.re - s.im, total.im + s.re};
                break;
            case 2:
                total = {total.re - s.re, total.im - s.im};
                break;
            default:
                total = {total.re + s.im, total.im - s.re};
                break;
        }
    }
    return total;
}

// The nodes a point needs, from the oscillation of each factor in t: the
// defocus (|u| / 2 radians per unit of t), J_km(v sqrt t) (about v / 2 at
// the rim) and the aberration, whose phase alpha R climbs n (n + 2) / 4 per
// unit of t at the rim; the check against a larger rule catches a shortfall.
// Counts come from one ladder, each half as large again as the one before,
// so that a few dozen rules serve every point.
std::int32_t nextCount(std::int32_t count) { return count + count / 2 + 4; }

std::int32_t firstCount(std::int32_t n, double alpha, double u, double v) {
    const double rim = std::fabs(alpha) * static_cast<double>(n * (n + 2)) / 4.0;
    const double need = 12.0 + static_cast<double>(n) + 0.3 * std::fabs(u) + 0.45 * v + 0.3 * rim;
    std::int32_t count = 16;
    while (static_cast<double>(count) < need) count = nextCount(count);
    return count;
}

constexpr std::int32_t largestCount = 40000;
// The two rules must agree on U to this; U's own rounding stays far below
// it up to the largest rule.
constexpr double agreement = 1e-14;

}  // namespace

ExactPointRefusal exactPointIntensity(double u, double v, double phi, const PupilAberration& aberration,
                                      double& value) {
    const double alpha = aberration.coefficient;
    if (!std::isfinite(u) || !std::isfinite(v) || !std::isfinite(phi) || !std::isfinite(alpha) || !(v >= 0.0))
        return ExactPointRefusal::notANumber;
    if (std::fabs(alpha) > exactPointAlphaLimit) return ExactPointRefusal::alpha;
    if (std::fabs(u) > exactPointULimit) return ExactPointRefusal::u;
    if (v > exactPointVLimit) return ExactPointRefusal::v;
    const std::int32_t n = aberration.n;
    const std::int32_t m = aberration.m;
    // Harmonic k adds at most 2 |J_k(alpha R)| <= 2 (|alpha| / 2)^k / k!, and
    // past k > |alpha| the bounds fall faster than geometrically.
    std::int32_t harmonics = 1;
    if (m != 0) {
        while (besselBound(std::fabs(alpha), harmonics) >= 1e-18 || harmonics <= std::fabs(alpha))
            ++harmonics;
    }
    // cos(k m phi) from exp(i phi), whose cos and sin reduce phi exactly at
    // any size, raised to the power k m: no rounded product m phi.
    std::vector<double> cosKmPhi(static_cast<std::size_t>(harmonics), 1.0);
    if (m != 0) {
        const Complex once{cosine(phi), sine(phi)};
        Complex step{1.0, 0.0};
        for (std::int32_t i = 0; i < m; ++i) step = times(step, once);
        Complex power{1.0, 0.0};
        for (std::size_t k = 1; k < cosKmPhi.size(); ++k) {
            power = times(power, step);
            cosKmPhi[k] = power.re;
        }
    }
    std::int32_t count = firstCount(n, alpha, u, v);
    Complex before = pupilSum(ruleOf(count), n, m, alpha, u, v, harmonics, cosKmPhi);
    while (count < largestCount) {
        count = nextCount(count);
        const Complex after = pupilSum(ruleOf(count), n, m, alpha, u, v, harmonics, cosKmPhi);
        if (std::hypot(after.re - before.re, after.im - before.im) <= agreement) {
            value = after.re * after.re + after.im * after.im;
            return ExactPointRefusal::none;
        }
        before = after;
    }
    return ExactPointRefusal::unsettled;
}

std::string exactPointRefusalText(ExactPointRefusal refusal) {
    char text[96];
    switch (refusal) {
        case ExactPointRefusal::none:
            return "";
        case ExactPointRefusal::alpha:
            std::snprintf(text, sizeof text, "alpha must be within %g to %g for the exact model",
                          -exactPointAlphaLimit, exactPointAlphaLimit);
            return text;
        case ExactPointRefusal::u:
            std::snprintf(text, sizeof text, "u must be within %g to %g for the exact model",
                          -exactPointULimit, exactPointULimit);
            return text;
        case ExactPointRefusal::v:
            std::snprintf(text, sizeof text, "v must be at most %g for the exact model", exactPointVLimit);
            return text;
        case ExactPointRefusal::notANumber:
            return "the inputs must be finite numbers and v 0 or more";
        case ExactPointRefusal::unsettled:
            return "the exact model's value did not settle to 1e-14";
    }
    return "";
}

}  // namespace ondelis
