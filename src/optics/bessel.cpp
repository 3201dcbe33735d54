#include "optics/bessel.h"

#include <cmath>

namespace ondelis {

double besselJ(int order, double x) {
#ifdef _WIN32
    return _jn(order, x);
#else
    return jn(order, x);
#endif
}

}  // namespace ondelis
