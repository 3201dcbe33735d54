#include "optics/radial.h"

namespace ondelis {

// The products run in unsigned arithmetic so that a result past 32 bits wraps
// as 32-bit hardware does instead of being undefined; inside the domain
// (k <= 12, base -1) nothing wraps.
std::int32_t factorial(std::int32_t k) {
    std::uint32_t result = 1;
    for (std::int32_t i = 2; i <= k; ++i) {
        result *= static_cast<std::uint32_t>(i);
    }
    return static_cast<std::int32_t>(result);
}

std::int32_t integerPower(std::int32_t base, std::int32_t count) {
    std::uint32_t result = 1;
    for (std::int32_t i = 0; i < count; ++i) {
        result *= static_cast<std::uint32_t>(base);
    }
    return static_cast<std::int32_t>(result);
}

double realPower(double x, std::int32_t count) {
    double result = 1.0;
    for (std::int32_t i = 0; i < count; ++i) {
        result = result * x;
    }
    return result;
}

double radialPolynomial(std::int32_t n, std::int32_t m, double rho) {
    const std::int32_t k = (n - m) / 2;
    const std::int32_t h = (n + m) / 2;
    double sum = 0.0;
    for (std::int32_t s = 0; s <= k; ++s) {
        const double sign = static_cast<double>(integerPower(-1, s));
        // Each quotient is a whole number, so every coefficient is exact.
        double c = static_cast<double>(factorial(n - s)) * sign;
        c = c / static_cast<double>(factorial(s));
        c = c / static_cast<double>(factorial(h - s));
        c = c / static_cast<double>(factorial(k - s));
        sum = realPower(rho, n - 2 * s) * c + sum;
    }
    return sum;
}

}  // namespace ondelis
