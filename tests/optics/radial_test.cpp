#include <gtest/gtest.h>

#include <cstdint>

#include "optics/radial.h"

namespace ondelis {
namespace {

TEST(IntegerHelpers, FactorialAndPowers) {
    struct Case {
        std::int32_t k;
        std::int32_t expected;
    };
    for (const Case& c :
         {Case{-3, 1}, Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{5, 120}, Case{12, 479001600}}) {
        EXPECT_EQ(factorial(c.k), c.expected) << c.k;
    }
    EXPECT_EQ(integerPower(-1, 0), 1);
    EXPECT_EQ(integerPower(-1, 3), -1);
    EXPECT_EQ(integerPower(-1, 4), 1);
    EXPECT_EQ(integerPower(3, 4), 81);
    EXPECT_EQ(integerPower(7, -2), 1);

    EXPECT_EQ(realPower(0.0, 0), 1.0);
    EXPECT_EQ(realPower(0.0, 3), 0.0);
    EXPECT_EQ(realPower(2.5, -1), 1.0);
    EXPECT_EQ(realPower(0.5, 3), 0.125);
    // Repeated multiplication from 1.0, not pow: 0.1^3 rounds at each step.
    EXPECT_EQ(realPower(0.1, 3), (0.1 * 0.1) * 0.1);
}

// Every (n, m) of the domain, not only the table's rows.
template <typename Check>
void forEveryIndexPair(Check check) {
    for (std::int32_t n = 0; n <= 12; ++n) {
        for (std::int32_t m = n % 2; m <= n; m += 2) {
            SCOPED_TRACE(testing::Message() << "n " << n << " m " << m);
            check(n, m);
        }
    }
}

TEST(RadialPolynomial, EndsOfThePupil) {
    forEveryIndexPair([](std::int32_t n, std::int32_t m) {
        // The coefficients are exact integers summing to 1.
        EXPECT_EQ(radialPolynomial(n, m, 1.0), 1.0);
        // Only the constant term survives at the centre, through 0^0 = 1.
        const double centre = m > 0 ? 0.0 : ((n / 2) % 2 == 0 ? 1.0 : -1.0);
        EXPECT_EQ(radialPolynomial(n, m, 0.0), centre);
    });
    EXPECT_EQ(radialPolynomial(4, 0, 0.0), 1.0);
    EXPECT_EQ(radialPolynomial(2, 0, 0.0), -1.0);
    EXPECT_EQ(radialPolynomial(0, 0, 0.37), 1.0);
}

TEST(RadialPolynomial, SingleTermWhenNEqualsM) {
    for (std::int32_t n = 0; n <= 12; ++n) {
        for (double rho : {0.0, 0.13, 0.5, 0.99}) {
            EXPECT_EQ(radialPolynomial(n, n, rho), realPower(rho, n)) << n << " " << rho;
        }
    }
}

TEST(RadialPolynomial, ExactAtDyadicPoints) {
    // At rho = 1/2 every power, product and partial sum is exact, so the
    // polynomial must come out bit for bit.
    EXPECT_EQ(radialPolynomial(4, 0, 0.5), -0.125);
    // 924/4096 - 2772/1024 + 3150/256 - 1680/64 + 420/16 - 42/4 + 1
    EXPECT_EQ(radialPolynomial(12, 0, 0.5),
              1.0 / 4096.0 * (924 - 2772 * 4 + 3150 * 16 - 1680 * 64 + 420 * 256 - 42 * 1024 + 4096));
    // At rho = 1/8 the sum of R_12^0 is exact as well: 8^12 R(1/8) is the
    // integer sum of c_s 64^s over its coefficients c_0 = 924 ... c_6 = 1.
    const double scaled = radialPolynomial(12, 0, 0.125) * 68719476736.0;  // 8^12
    const std::int64_t coefficients[] = {924, -2772, 3150, -1680, 420, -42, 1};
    std::int64_t expected = 0;
    for (int s = 6; s >= 0; --s) expected = expected * 64 + coefficients[s];
    EXPECT_EQ(scaled, static_cast<double>(expected));
}

TEST(RadialPolynomial, HighestPowerAddedFirst) {
    // R_4^0 at 0.13: 6 * 0.13^4 first, then -6 * 0.13^2, then 1, each product
    // added to the running sum; another order rounds differently.
    const double rho = 0.13;
    double sum = 0.0;
    sum = realPower(rho, 4) * 6.0 + sum;
    sum = realPower(rho, 2) * -6.0 + sum;
    sum = realPower(rho, 0) * 1.0 + sum;
    EXPECT_EQ(radialPolynomial(4, 0, rho), sum);
}

}  // namespace
}  // namespace ondelis
