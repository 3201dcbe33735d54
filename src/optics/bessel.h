#pragma once

#include <cstdint>

namespace ondelis {

// The highest order the pictures use: 4m with m at most 5.
constexpr std::int32_t besselMaxOrder = 20;

// J_order(x), the Bessel function of the first kind of integer order, to an
// absolute error of a few 1e-16: the pictures' orders 0 to 20 and x >= 0, and
// the exact model's higher orders and negative x. Every
// intensity goes through this one recurrence. Built from + - * / and sqrt only,
// so every build gives the same bits.
double besselJ(int order, double x);

// J_0(x) .. J_maxOrder(x) in out[0 .. maxOrder], for any maxOrder >= 0 and x;
// up to maxOrder 20, out[k] has exactly the bits of besselJ(k, x).
void besselJAll(double x, int maxOrder, double* out);

// J_orders[t](x[j]) in out[j * orderCount + t] for j < count and t <
// orderCount, each with exactly the bits of besselJ(orders[t], x[j]); orders
// from 0 to 20. Works on four arguments at a time.
void besselJOrders(const double* x, std::int32_t count, const std::int32_t* orders, std::int32_t orderCount,
                   double* out);

// J_(t step)(x[j]) in out[j * orderCount + t] for j < count and t <
// orderCount, each with exactly the bits of besselJAll(x[j], (orderCount - 1)
// step) at order t step: the orders the exact model's harmonics need, any
// order and sign of x. Works on four arguments at a time.
void besselJMultiples(const double* x, std::int32_t count, std::int32_t step, std::int32_t orderCount,
                      double* out);

}  // namespace ondelis
