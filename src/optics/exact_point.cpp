#include "optics/exact_point.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "optics/bessel.h"
#include "optics/double_double.h"
#include "optics/gauss_legendre.h"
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
    Rule rule;
    rule.t.assign(static_cast<std::size_t>(count), 0.0);
    rule.w.assign(static_cast<std::size_t>(count), 0.0);
    // Newton's method until the step no longer moves x, and once more.
    gaussLegendreRule(
        count, [](double x) { return std::cos(x); }, NewtonSteps{20, true}, rule.t.data(), rule.w.data());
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

// What one rule's nodes contribute at any v for one aberration and u: the
// factors of each node but J_km(v rho), in the order the sums take them.
struct PlaneNodes {
    const Rule* rule = nullptr;
    std::vector<double> rho;       // sqrt(t_j)
    std::vector<Complex> defocus;  // exp(-i u t_j / 2)
    std::vector<double> weighted;  // m > 0: w_j J_k(alpha R_j) at j * harmonics + k
    std::vector<Complex> term;     // m = 0: exp(i alpha R_j) exp(-i u t_j / 2)
};

PlaneNodes planeNodes(const Rule& rule, std::int32_t n, std::int32_t m, double alpha, double u,
                      std::int32_t harmonics) {
    using namespace elementary_detail;
    PlaneNodes nodes;
    nodes.rule = &rule;
    const auto count = rule.t.size();
    const auto hs = static_cast<std::size_t>(harmonics);
    nodes.rho.resize(count);
    nodes.defocus.resize(count);
    if (m == 0) {
        nodes.term.resize(count);
    } else {
        nodes.weighted.resize(count * hs);
    }
    std::vector<double> besselA(hs);
    for (std::size_t j = 0; j < count; ++j) {
        const double t = rule.t[j];
        nodes.rho[j] = std::sqrt(t);
        // exp(-i u t / 2) with u t / 2 in two parts: cos(hi + lo) = cos hi - lo sin hi.
        const Pair p = twoProduct(0.5 * u, t);
        const double ch = cosine(p.hi);
        const double sh = sine(p.hi);
        nodes.defocus[j] = {ch - p.lo * sh, -(sh + p.lo * ch)};
        const double phase = alpha * radialAccurate(t, m, n);
        if (m == 0) {
            nodes.term[j] = times({cosine(phase), sine(phase)}, nodes.defocus[j]);
            continue;
        }
        besselJAll(phase, harmonics - 1, besselA.data());
        for (std::size_t k = 0; k < hs; ++k) nodes.weighted[j * hs + k] = rule.w[j] * besselA[k];
    }
    return nodes;
}

// The sums S_k of U at v, k < harmonics (one for m = 0), j ascending.
// besselV is scratch.
// J_km(v rho_j) at j * orders + k: the Bessel values of a rule at v, for
// any u.
std::int32_t besselOrders(std::int32_t m, std::int32_t harmonics) { return m == 0 ? 1 : harmonics; }

void besselRowOf(const Rule& rule, std::int32_t m, double v, std::int32_t harmonics, double* row) {
    const auto count = static_cast<std::int32_t>(rule.t.size());
    std::vector<double> x(static_cast<std::size_t>(count));
    for (std::size_t j = 0; j < x.size(); ++j) x[j] = v * std::sqrt(rule.t[j]);
    besselJMultiples(x.data(), count, m == 0 ? 1 : m, besselOrders(m, harmonics), row);
}

// The sums S_k of U from a rule's Bessel values at a v, k < harmonics (one
// for m = 0), j ascending.
void sumsFromRow(const PlaneNodes& nodes, std::int32_t m, std::int32_t harmonics, const double* besselV,
                 Complex* sums) {
    const auto hs = static_cast<std::size_t>(harmonics);
    const auto orders = static_cast<std::size_t>(besselOrders(m, harmonics));
    const std::size_t used = m == 0 ? 1 : hs;
    for (std::size_t k = 0; k < used; ++k) sums[k] = Complex{0.0, 0.0};
    for (std::size_t j = 0; j < nodes.rho.size(); ++j) {
        const double* jv = besselV + j * orders;
        if (m == 0) {
            const Complex term = nodes.term[j];
            const double scale = nodes.rule->w[j] * jv[0];
            sums[0].re = sums[0].re + scale * term.re;
            sums[0].im = sums[0].im + scale * term.im;
            continue;
        }
        const Complex defocus = nodes.defocus[j];
        const double* weighted = nodes.weighted.data() + j * hs;
        for (std::size_t k = 0; k < hs; ++k) {
            const double scale = weighted[k] * jv[k];
            sums[k].re = sums[k].re + scale * defocus.re;
            sums[k].im = sums[k].im + scale * defocus.im;
        }
    }
}

// The sums at v. besselV is scratch.
void nodeSums(const PlaneNodes& nodes, std::int32_t m, double v, std::int32_t harmonics,
              std::vector<double>& besselV, Complex* sums) {
    besselV.resize(nodes.rho.size() * static_cast<std::size_t>(besselOrders(m, harmonics)));
    besselRowOf(*nodes.rule, m, v, harmonics, besselV.data());
    sumsFromRow(nodes, m, harmonics, besselV.data(), sums);
}

// U = S_0 + sum_k 2 i^(k (1 - m)) cos(k m phi) S_k. cosKmPhi[k] = cos(k m phi).
Complex combine(const Complex* sums, std::int32_t m, std::int32_t harmonics, const double* cosKmPhi) {
    if (m == 0) return sums[0];
    Complex total = sums[0];
    const std::int32_t turn = ((1 - m) % 4 + 4) % 4;
    for (std::int32_t k = 1; k < harmonics; ++k) {
        const double f = 2.0 * cosKmPhi[k];
        const Complex s{f * sums[k].re, f * sums[k].im};
        switch ((k * turn) & 3) {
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

// U at one point by an N-node rule. cosKmPhi[k] = cos(k m phi).
Complex pupilSum(const Rule& rule, std::int32_t n, std::int32_t m, double alpha, double u, double v,
                 std::int32_t harmonics, const std::vector<double>& cosKmPhi) {
    const PlaneNodes nodes = planeNodes(rule, n, m, alpha, u, harmonics);
    std::vector<double> besselV;
    std::vector<Complex> sums(static_cast<std::size_t>(harmonics));
    nodeSums(nodes, m, v, harmonics, besselV, sums.data());
    return combine(sums.data(), m, harmonics, cosKmPhi.data());
}

// cos(k m phi) from exp(i phi), whose cos and sin reduce phi exactly at any
// size, raised to the power k m: no rounded product m phi.
void harmonicCosines(std::int32_t m, double phi, std::int32_t harmonics, double* cosKmPhi) {
    for (std::int32_t k = 0; k < harmonics; ++k) cosKmPhi[k] = 1.0;
    if (m == 0) return;
    const Complex once{cosine(phi), sine(phi)};
    Complex step{1.0, 0.0};
    for (std::int32_t i = 0; i < m; ++i) step = times(step, once);
    Complex power{1.0, 0.0};
    for (std::int32_t k = 1; k < harmonics; ++k) {
        power = times(power, step);
        cosKmPhi[k] = power.re;
    }
}

// Harmonic k adds at most 2 |J_k(alpha R)| <= 2 (|alpha| / 2)^k / k!, and
// past k > |alpha| the bounds fall faster than geometrically.
std::int32_t harmonicsFor(std::int32_t m, double alpha) {
    std::int32_t harmonics = 1;
    if (m != 0) {
        while (besselBound(std::fabs(alpha), harmonics) >= 1e-18 || harmonics <= std::fabs(alpha))
            ++harmonics;
    }
    return harmonics;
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
    const std::int32_t harmonics = harmonicsFor(m, alpha);
    std::vector<double> cosKmPhi(static_cast<std::size_t>(harmonics));
    harmonicCosines(m, phi, harmonics, cosKmPhi.data());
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

struct ExactPointPlane::Nodes {
    std::map<std::int32_t, PlaneNodes> byCount;
    std::vector<double> besselV;
    std::vector<Complex> before;
    std::vector<Complex> after;
    std::vector<double> cosKmPhi;
};

ExactPointPlane::ExactPointPlane(const PupilAberration& aberration, double u)
    : n_(aberration.n),
      m_(aberration.m),
      alpha_(aberration.coefficient),
      u_(u),
      harmonics_(harmonicsFor(aberration.m, aberration.coefficient)),
      nodes_(new Nodes) {
    const auto hs = static_cast<std::size_t>(harmonics_);
    nodes_->before.resize(hs);
    nodes_->after.resize(hs);
    nodes_->cosKmPhi.resize(hs);
}

ExactPointPlane::~ExactPointPlane() = default;

namespace {

const PlaneNodes& nodesOf(std::map<std::int32_t, PlaneNodes>& byCount, std::int32_t count, std::int32_t n,
                          std::int32_t m, double alpha, double u, std::int32_t harmonics) {
    const auto found = byCount.find(count);
    if (found != byCount.end()) return found->second;
    return byCount.emplace(count, planeNodes(ruleOf(count), n, m, alpha, u, harmonics)).first->second;
}

// |cos(k m phi)| <= 1: the change of U at any phi is at most this.
double changeAtAnyPhi(const std::vector<Complex>& a, const std::vector<Complex>& b, std::int32_t used) {
    double change = 0.0;
    for (std::int32_t k = 0; k < used; ++k) {
        const auto sk = static_cast<std::size_t>(k);
        const double d = std::hypot(a[sk].re - b[sk].re, a[sk].im - b[sk].im);
        change = change + (k == 0 ? d : 2.0 * d);
    }
    return change;
}

}  // namespace

std::int32_t ExactPointPlane::firstRule(double v) const { return nextCount(firstCount(n_, alpha_, u_, v)); }

void ExactPointPlane::sumsByRule(std::int32_t count, double v, double* out) {
    Nodes& nodes = *nodes_;
    nodeSums(nodesOf(nodes.byCount, count, n_, m_, alpha_, u_, harmonics_), m_, v, harmonics_, nodes.besselV,
             nodes.after.data());
    const std::int32_t used = m_ == 0 ? 1 : harmonics_;
    for (std::int32_t k = 0; k < used; ++k) {
        out[2 * k] = nodes.after[static_cast<std::size_t>(k)].re;
        out[2 * k + 1] = nodes.after[static_cast<std::size_t>(k)].im;
    }
}

std::size_t ExactPointPlane::besselRowSize(std::int32_t count) const {
    return static_cast<std::size_t>(count) * static_cast<std::size_t>(besselOrders(m_, harmonics_));
}

void ExactPointPlane::besselRow(std::int32_t count, double v, double* row) const {
    besselRowOf(ruleOf(count), m_, v, harmonics_, row);
}

void ExactPointPlane::sumsByRow(std::int32_t count, const double* row, double* out) {
    Nodes& nodes = *nodes_;
    sumsFromRow(nodesOf(nodes.byCount, count, n_, m_, alpha_, u_, harmonics_), m_, harmonics_, row,
                nodes.after.data());
    const std::int32_t used = m_ == 0 ? 1 : harmonics_;
    for (std::int32_t k = 0; k < used; ++k) {
        out[2 * k] = nodes.after[static_cast<std::size_t>(k)].re;
        out[2 * k + 1] = nodes.after[static_cast<std::size_t>(k)].im;
    }
}

bool ExactPointPlane::firstRuleSettles(double v) {
    Nodes& nodes = *nodes_;
    const std::int32_t count = firstCount(n_, alpha_, u_, v);
    nodeSums(nodesOf(nodes.byCount, count, n_, m_, alpha_, u_, harmonics_), m_, v, harmonics_, nodes.besselV,
             nodes.before.data());
    nodeSums(nodesOf(nodes.byCount, nextCount(count), n_, m_, alpha_, u_, harmonics_), m_, v, harmonics_,
             nodes.besselV, nodes.after.data());
    return changeAtAnyPhi(nodes.after, nodes.before, m_ == 0 ? 1 : harmonics_) <= agreement;
}

bool ExactPointPlane::sums(double v, double* out) {
    Nodes& nodes = *nodes_;
    std::int32_t count = firstCount(n_, alpha_, u_, v);
    nodeSums(nodesOf(nodes.byCount, count, n_, m_, alpha_, u_, harmonics_), m_, v, harmonics_, nodes.besselV,
             nodes.before.data());
    const std::int32_t used = m_ == 0 ? 1 : harmonics_;
    while (count < largestCount) {
        count = nextCount(count);
        nodeSums(nodesOf(nodes.byCount, count, n_, m_, alpha_, u_, harmonics_), m_, v, harmonics_,
                 nodes.besselV, nodes.after.data());
        const double change = changeAtAnyPhi(nodes.after, nodes.before, used);
        std::swap(nodes.before, nodes.after);
        if (change <= agreement) {
            for (std::int32_t k = 0; k < used; ++k) {
                out[2 * k] = nodes.before[static_cast<std::size_t>(k)].re;
                out[2 * k + 1] = nodes.before[static_cast<std::size_t>(k)].im;
            }
            return true;
        }
    }
    return false;
}

double ExactPointPlane::intensity(const double* sums, double phi) {
    std::vector<double>& cosKmPhi = nodes_->cosKmPhi;
    harmonicCosines(m_, phi, harmonics_, cosKmPhi.data());
    const std::int32_t used = m_ == 0 ? 1 : harmonics_;
    std::vector<Complex>& s = nodes_->after;
    for (std::int32_t k = 0; k < used; ++k) s[static_cast<std::size_t>(k)] = {sums[2 * k], sums[2 * k + 1]};
    const Complex total = combine(s.data(), m_, harmonics_, cosKmPhi.data());
    return total.re * total.re + total.im * total.im;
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
