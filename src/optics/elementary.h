#pragma once

#include <cstdint>

namespace ondelis {

// cos, sin, atan and log10 of a double, computed in double-double arithmetic
// from + - * / alone and rounded once, so that they return the correctly
// rounded value except in hard cases far rarer than one in 2^40 inputs. The
// C runtimes misround a fraction of inputs, each its own; these give every
// host the same bits. cos and sin reduce by 152 bits of pi/2 for |x| < 2^20
// and defer to the C library beyond, where no picture reaches.
double roundedCos(double x);
double roundedSin(double x);
double roundedAtan(double x);
double roundedLog10(double x);

// log10 x for a normal, finite x > 0, in plain double arithmetic and within
// 1e-12 of the exact value (roughLog10Error): for code that needs only which
// side of a bound the logarithm lies on and takes roundedLog10 when it is too
// close to tell.
double roughLog10(double x);
constexpr double roughLog10Error = 1e-12;

// The whole part, toward zero, of roundedLog10(x) * k (the product rounded
// once), where roughLog10 settles it: false when x is not a normal positive
// number, when the product is 2^30 or more in size, or when it lies too near a
// whole number for the rough value to tell.
bool settledLog10Whole(double x, double k, std::int32_t& whole);

}  // namespace ondelis
