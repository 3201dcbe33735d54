#pragma once

// The elementary functions the pictures are computed with. Natively they are
// the C library's own. The Windows runtime misrounds a different fraction of
// inputs than the native one does, and a last-bit difference shows wherever a
// colour index or brightness lies on a band edge; so the Windows build uses
// the correctly rounded functions, which agree with the native library
// wherever that rounds correctly.

#include <cmath>

#include "optics/elementary.h"

namespace ondelis {

#ifdef _WIN32
inline double cosine(double x) { return roundedCos(x); }
inline double sine(double x) { return roundedSin(x); }
inline double arcTangent(double x) { return roundedAtan(x); }
inline double logarithm10(double x) { return roundedLog10(x); }
#else
inline double cosine(double x) { return std::cos(x); }
inline double sine(double x) { return std::sin(x); }
inline double arcTangent(double x) { return std::atan(x); }
inline double logarithm10(double x) { return std::log10(x); }
#endif

}  // namespace ondelis
