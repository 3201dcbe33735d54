#include "optics/bessel.h"

#include <cmath>

namespace ondelis {

double besselJ(int order, double x) { return jn(order, x); }

}  // namespace ondelis
