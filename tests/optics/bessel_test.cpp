#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bessel_reference.h"
#include "bessel_wide_reference.h"
#include "optics/bessel.h"
#include "optics/double_bits.h"

namespace ondelis {
namespace {

// Absolute error allowed against the 40-digit reference, for every order and
// argument in the table.
constexpr double tolerance = 4e-16;

TEST(BesselJ, MatchesHighPrecisionReference) {
    for (const BesselReference& row : besselReference) {
        const double value = besselJ(row.order, row.x);
        const double error = std::fabs(value - row.value);
        EXPECT_LE(error, tolerance) << "J_" << row.order << "(" << row.x << ") = " << value << ", want "
                                    << row.value;
    }
}

// The exact model's range: orders past 20 and negative arguments, through
// both entry points (besselJAll gives all orders up to the one asked).
TEST(BesselJ, MatchesHighPrecisionReferenceBeyondTheDefinedRange) {
    std::vector<double> all;
    for (const BesselReference& row : besselWideReference) {
        const double value = besselJ(row.order, row.x);
        EXPECT_LE(std::fabs(value - row.value), tolerance)
            << "J_" << row.order << "(" << row.x << ") = " << value << ", want " << row.value;
        all.resize(static_cast<std::size_t>(row.order) + 1);
        besselJAll(row.x, row.order, all.data());
        EXPECT_EQ(bitsOf(all.back()), bitsOf(value)) << "J_" << row.order << "(" << row.x << ")";
    }
}

// The arguments the pictures pass: v * rho for the section's and the focal
// planes' v, plus the table's own.
std::vector<double> sampleArguments() {
    // First, groups of four with one, two and three arguments outside the
    // recurrence's range (0, a tiny x, a negative one) in different lanes.
    std::vector<double> xs = {0.0,  1.5, 2.5,   3.5, 1.5,  0.0, 12.0, 1e-30, -2.5, 7.0, 0.0, 0.0,
                              0.25, 0.0, 1e-30, 0.0, 1e-7, 0.0, 0.0,  9.5};
    for (const BesselReference& row : besselReference) {
        if (row.x < 64.0 && row.order == 0) xs.push_back(row.x);
    }
    for (int i = 0; i < 100; ++i) {
        const double rho = static_cast<double>(i) / 100.0;
        for (int r = 0; r <= 186; r += 7) xs.push_back(std::fabs((10.0 / 186) * r) * rho);
        for (int c = 0; c <= 60; c += 3) {
            const double a = (10.0 / 50) * c;
            const double b = (10.0 / 50) * 137;
            xs.push_back(std::sqrt(a * a + b * b) * rho);
        }
    }
    xs.push_back(-2.5);
    xs.push_back(std::nan(""));
    xs.push_back(INFINITY);
    return xs;
}

TEST(BesselJ, EveryEntryPointGivesTheSameBits) {
    const std::vector<double> xs = sampleArguments();
    const std::int32_t orderSets[][5] = {
        {0, 1, 2, 3, 4}, {0, 5, 10, 15, 20}, {0, 3, 6, 9, 12}, {0, 0, 0, 0, 0}};
    for (const auto& orders : orderSets) {
        // Odd counts leave one argument for the single-lane path.
        for (std::size_t count : {xs.size(), xs.size() - 1}) {
            std::vector<double> out(count * 5);
            besselJOrders(xs.data(), static_cast<std::int32_t>(count), orders, 5, out.data());
            for (std::size_t j = 0; j < count; ++j) {
                for (int t = 0; t < 5; ++t) {
                    ASSERT_EQ(bitsOf(out[j * 5 + t]), bitsOf(besselJ(orders[t], xs[j])))
                        << "J_" << orders[t] << "(" << xs[j] << ")";
                }
            }
        }
    }
    for (double x : xs) {
        double all[besselMaxOrder + 1];
        besselJAll(x, besselMaxOrder, all);
        for (int top = 0; top <= besselMaxOrder; top += 5) {
            double prefix[besselMaxOrder + 1];
            besselJAll(x, top, prefix);
            for (int k = 0; k <= top; ++k) ASSERT_EQ(bitsOf(prefix[k]), bitsOf(all[k])) << x;
        }
        for (int k = 0; k <= besselMaxOrder; ++k)
            ASSERT_EQ(bitsOf(besselJ(k, x)), bitsOf(all[k])) << "J_" << k << "(" << x << ")";
    }
}

TEST(BesselJ, ReflectsNegativeOrdersAndArguments) {
    for (double x : {0.3, 7.25, 19.0}) {
        for (int k = 1; k <= besselMaxOrder; ++k) {
            const double sign = (k & 1) ? -1.0 : 1.0;
            EXPECT_EQ(besselJ(-k, x), sign * besselJ(k, x));
            EXPECT_EQ(besselJ(k, -x), sign * besselJ(k, x));
        }
    }
    EXPECT_EQ(besselJ(0, 0.0), 1.0);
    EXPECT_EQ(besselJ(7, 0.0), 0.0);
    EXPECT_TRUE(std::isnan(besselJ(3, std::nan(""))));
    EXPECT_EQ(besselJ(2, INFINITY), 0.0);
}

}  // namespace
}  // namespace ondelis
