#pragma once

#include <cstdint>

namespace ondelis {

// k! in 32-bit arithmetic; 1 for k <= 1. Exact up to 12.
std::int32_t factorial(std::int32_t k);

// base^count in 32-bit arithmetic; 1 for count <= 0.
std::int32_t integerPower(std::int32_t base, std::int32_t count);

// x^count by repeated multiplication from 1.0; 1.0 for count <= 0 (so 0^0 is 1).
double realPower(double x, std::int32_t count);

// R_n^m(rho) from the closed factorial sum, highest power first.
// Domain 0 <= m <= n <= 12, n - m even.
double radialPolynomial(std::int32_t n, std::int32_t m, double rho);
// The order this function once took, rho first: refused, so that such a call
// cannot convert its way into the other.
double radialPolynomial(double rho, std::int32_t m, std::int32_t n) = delete;

}  // namespace ondelis
