#pragma once

namespace ondelis {

// J_order(x), the Bessel function of the first kind of integer order, for
// orders 0 to 20 and x >= 0. Every intensity goes through this one function.
double besselJ(int order, double x);

}  // namespace ondelis
