#pragma once

// Double-double arithmetic for the correctly rounded elementary functions:
// every step from + - * / alone, so that each host takes the same steps.

namespace ondelis {
namespace elementary_detail {

// An unevaluated sum hi + lo with |lo| <= ulp(hi) / 2.
struct Pair {
    double hi;
    double lo;
};

inline Pair twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Requires |a| >= |b| or a == 0.
inline Pair quickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Veltkamp's split: hi holds the top 26 bits, so products of halves are exact.
inline void split(double a, double& hi, double& lo) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    hi = c - (c - a);
    lo = a - hi;
}

// Dekker's exact product, with no fused multiply-add to lean on.
inline Pair twoProduct(double a, double b) {
    const double p = a * b;
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline Pair neg(Pair a) { return {-a.hi, -a.lo}; }

// The reduction of every cosine takes both adds; out of line, 32-bit x86
// passes and returns each pair through memory.
[[gnu::always_inline]] inline Pair add(Pair a, Pair b) {
    Pair s = twoSum(a.hi, b.hi);
    const Pair t = twoSum(a.lo, b.lo);
    s = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(s.hi, s.lo + t.lo);
}

[[gnu::always_inline]] inline Pair add(Pair a, double b) {
    const Pair s = twoSum(a.hi, b);
    return quickTwoSum(s.hi, s.lo + a.lo);
}

inline Pair mul(Pair a, Pair b) {
    const Pair p = twoProduct(a.hi, b.hi);
    return quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline Pair mul(Pair a, double b) {
    const Pair p = twoProduct(a.hi, b);
    return quickTwoSum(p.hi, p.lo + a.lo * b);
}

// Three partial quotients, each taken from the exact-enough remainder.
inline Pair div(Pair a, Pair b) {
    const double q1 = a.hi / b.hi;
    Pair r = add(a, neg(mul(b, q1)));
    const double q2 = r.hi / b.hi;
    r = add(r, neg(mul(b, q2)));
    const double q3 = r.hi / b.hi;
    return add(quickTwoSum(q1, q2), q3);
}

// Round the pair to the nearest double.
inline double rounded(Pair a) { return a.hi + a.lo; }

// 1/n and the like to 106 bits, from a 400-bit computation.
inline constexpr Pair third = {0x1.5555555555555p-2, 0x1.5555555555555p-56};
inline constexpr Pair fifth = {0x1.999999999999ap-3, -0x1.999999999999ap-57};
inline constexpr Pair seventh = {0x1.2492492492492p-3, 0x1.2492492492492p-57};
inline constexpr Pair sixth = {0x1.5555555555555p-3, 0x1.5555555555555p-57};
inline constexpr Pair over120 = {0x1.1111111111111p-7, 0x1.1111111111111p-63};
inline constexpr Pair over24 = {0x1.5555555555555p-5, 0x1.5555555555555p-59};
inline constexpr Pair over720 = {0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65};
inline constexpr Pair halfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
inline constexpr Pair ln2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
inline constexpr Pair log10OfE = {0x1.bcb7b1526e50ep-2, 0x1.95355baaafad3p-57};

}  // namespace elementary_detail
}  // namespace ondelis
