/*
 * Checks four correctly rounded functions and one rough logarithm in three ways: against a table
 * of reference values, against the C library's long double functions, and against each other.
 * Comparisons with a reference go by bit pattern, so one unit in the last place is a failure.
 * Random arguments come from a generator with a fixed start, and a filter drops those where even
 * the wider result can't tell which double is nearest. The rough logarithm is measured against the
 * rounded one, so its bound means something only while the rounded one passes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include "elementary_reference.h"
#include "optics/double_bits.h"
#include "optics/elementary.h"

namespace ondelis {
namespace {

double evaluate(Elementary f, double x) {
    switch (f) {
        case Elementary::cos:
            return roundedCos(x);
        case Elementary::sin:
            return roundedSin(x);
        case Elementary::atan:
            return roundedAtan(x);
        case Elementary::log10:
            return roundedLog10(x);
    }
    return 0.0;
}

const char* name(Elementary f) {
    switch (f) {
        case Elementary::cos:
            return "cos";
        case Elementary::sin:
            return "sin";
        case Elementary::atan:
            return "atan";
        case Elementary::log10:
            return "log10";
    }
    return "?";
}

// Bit for bit, so that the sign of a zero counts too.
TEST(Elementary, MatchesCorrectlyRoundedReference) {
    for (const ElementaryReference& row : elementaryReference) {
        const double value = evaluate(row.function, row.x);
        EXPECT_EQ(bitsOf(value), bitsOf(row.value)) << name(row.function) << "(" << std::hexfloat << row.x
                                                << ") = " << value << ", want " << row.value;
    }
}

TEST(Elementary, InvalidArgumentsGiveNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double x : {nan, inf, -inf}) {
        EXPECT_TRUE(std::isnan(roundedCos(x))) << x;
        EXPECT_TRUE(std::isnan(roundedSin(x))) << x;
    }
    // Infinities are left out for the arctangent, which has finite limits there.
    EXPECT_TRUE(std::isnan(roundedAtan(nan)));
    // The last argument is the negative double closest to zero: it must give NaN, while -0.0 just
    // beside it gives minus infinity.
    for (double x : {nan, -inf, -1.0, -0x1p-1074}) EXPECT_TRUE(std::isnan(roundedLog10(x))) << x;
    EXPECT_EQ(roundedLog10(-0.0), -inf);
}

// Deterministic arguments (splitmix64).
class Arguments {
public:
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits fit a double exactly, so the result is a multiple of 2^-53 from 0 up to but
    // not including 1.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    // Any bit pattern can come out, so NaN, infinities and subnormals are among the results.
    double anyDouble() {
        const std::uint64_t b = next();
        double x;
        std::memcpy(&x, &b, sizeof x);
        return x;
    }

private:
    // Every new object starts here and repeats the same sequence.
    std::uint64_t state_ = 1;
};

// The double nearest the extended-precision value, unless that value lies so
// near a midpoint between doubles that its own error could decide the side.
bool nearestDouble(long double reference, double& nearest) {
    nearest = static_cast<double>(reference);
    // Zero and non-finite results skip the midpoint test, whose gap arithmetic needs a finite
    // neighbour.
    if (!std::isfinite(nearest) || nearest == 0.0) return true;
    // The neighbour on the reference's side, since the spacing halves below a power of two.
    const double other =
        reference > nearest ? std::nextafter(nearest, HUGE_VAL) : std::nextafter(nearest, -HUGE_VAL);
    const long double gap = std::fabs(static_cast<long double>(other) - nearest);
    const long double distance = std::fabs(reference - nearest);
    // With a 64-bit significand a double's gap holds 2^11 = 2048 extended steps, so gap / 256
    // leaves out 8 steps on either side of the midpoint.
    return std::fabs(distance - gap / 2) > gap / 256;
}

struct Sweep {
    const char* what;
    std::function<double(double)> own;
    std::function<long double(long double)> extended;
    std::function<double(Arguments&)> argument;
};

// Against the C library's long double functions (64 bits or more): every
// result the wider value decides must be its nearest double. Also the
// symmetries, bit for bit, where the function has one.
TEST(Elementary, CorrectlyRoundedOnThePicturesArguments) {
    if (LDBL_MANT_DIG < 64) GTEST_SKIP() << "long double is no wider than double here";
    const auto defocus = [](Arguments& a) {
        // u lies within 40 of zero and rho below 1, so the phase stays within 20.
        const double u = (2.0 * a.uniform() - 1.0) * 40.0;
        const double rho = a.uniform();
        return ((-0.5 * u) * rho) * rho;
    };
    const auto angle = [](Arguments& a) {
        return static_cast<double>(a.next() % 21) * ((2.0 * a.uniform() - 1.0) * 5.0);
    };
    const auto wide = [](Arguments& a) {
        // Exponents run from -40 to 19 and the factor is below 1, hence the bound of 2^20.
        return std::ldexp(a.uniform(), static_cast<int>(a.next() % 60) - 40);
    };
    const auto ratio = [](Arguments& a) {
        const double x = 2.0 * a.uniform() - 1.0;
        const double y = 2.0 * a.uniform() - 1.0;
        // One draw in 16 takes an arbitrary bit pattern instead of a quotient.
        return (a.next() & 15) ? x / y : a.anyDouble();
    };
    const auto intensity = [](Arguments& a) {
        // One draw in four is spread over binades down to 2^-1074, which reaches the subnormals.
        return (a.next() & 3) ? 2.0 * a.uniform()
                              : std::ldexp(1.0 + a.uniform(), -static_cast<int>(a.next() % 1075));
    };
    // The lambdas pick the long double overload; an overloaded name alone can't initialise a
    // std::function.
    const auto lcos = [](long double x) { return std::cos(x); };
    const auto lsin = [](long double x) { return std::sin(x); };
    const auto latan = [](long double x) { return std::atan(x); };
    const auto llog10 = [](long double x) { return std::log10(x); };
    const Sweep sweeps[] = {
        {"cos of defocus", roundedCos, lcos, defocus},
        {"sin of defocus", roundedSin, lsin, defocus},
        {"cos of k m phi", roundedCos, lcos, angle},
        {"sin of k m phi", roundedSin, lsin, angle},
        {"cos up to 2^20", roundedCos, lcos, wide},
        {"sin up to 2^20", roundedSin, lsin, wide},
        {"atan of x / y", roundedAtan, latan, ratio},
        {"log10 of intensity", roundedLog10, llog10, intensity},
    };
    for (const Sweep& sweep : sweeps) {
        Arguments arguments;
        int wrong = 0;
        for (int i = 0; i < 200000; ++i) {
            const double x = sweep.argument(arguments);
            const double value = sweep.own(x);
            double nearest;
            // The order matters: nearest is set by the first operand, and wrong grows only on a
            // decided mismatch. All mismatches count, but only five are printed.
            if (nearestDouble(sweep.extended(x), nearest) && bitsOf(value) != bitsOf(nearest) && ++wrong <= 5) {
                ADD_FAILURE() << sweep.what << ": f(" << std::hexfloat << x << ") = " << value << ", want "
                              << nearest;
            }
        }
        EXPECT_EQ(wrong, 0) << sweep.what;
    }
    Arguments arguments;
    for (int i = 0; i < 100000; ++i) {
        const double x = std::ldexp(arguments.uniform(), static_cast<int>(arguments.next() % 80) - 60);
        EXPECT_EQ(bitsOf(roundedCos(-x)), bitsOf(roundedCos(x))) << x;
        EXPECT_EQ(bitsOf(roundedSin(-x)), bitsOf(-roundedSin(x))) << x;
        EXPECT_EQ(bitsOf(roundedAtan(-x)), bitsOf(-roundedAtan(x))) << x;
    }
}

// Within its stated error of the correctly rounded value (itself within
// 4e-14 of the exact one) over every binade of the normal doubles.
TEST(Elementary, RoughLog10StaysWithinItsError) {
    Arguments arguments;
    double worst = 0.0;
    for (int i = 0; i < 400000; ++i) {
        // The remainder 0 to 2045 becomes an exponent from -1022 to 1023.
        const int binade = static_cast<int>(arguments.next() % 2046) - 1022;
        const double x = std::ldexp(1.0 + arguments.uniform(), binade);
        worst = std::max(worst, std::fabs(roughLog10(x) - roundedLog10(x)));
    }
    for (double x : {DBL_MIN, DBL_MAX, 1.0, 10.0, 0.75, std::nextafter(1.5, 0.0), 1.5})
        worst = std::max(worst, std::fabs(roughLog10(x) - roundedLog10(x)));
    // Near 308 doubles are 2^-44 apart, so rounding costs at most about 2.9e-14. Taking 4e-14 off
    // the bound covers that and keeps the distance to the exact logarithm within roughLog10Error.
    EXPECT_LE(worst, roughLog10Error - 4e-14);
}

}  // namespace
}  // namespace ondelis
