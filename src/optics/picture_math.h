#pragma once

// The elementary functions the pictures are computed with: the correctly
// rounded ones, in every build. Each C runtime (glibc, the Windows one,
// WebAssembly's) misrounds its own fraction of inputs, and a last-bit
// difference shows wherever a colour index or brightness lies on a band edge;
// with one set of functions every host draws the same bits by construction.

#include "optics/elementary.h"

namespace ondelis {

inline double cosine(double x) { return roundedCos(x); }
inline double sine(double x) { return roundedSin(x); }
inline double arcTangent(double x) { return roundedAtan(x); }
inline double logarithm10(double x) { return roundedLog10(x); }

}  // namespace ondelis
