#pragma once

#include <string>

#include "optics/intensity.h"

namespace ondelis {

// The exact model at a single point, for the tools that answer points rather
// than draw pictures. It integrates the same expansion as exactIntensity (see
// exact_intensity.h) but sizes its Gauss-Legendre rule for the point itself
// instead of a band, evaluates R(rho) in double-double, takes the defocus
// phase to double-double, reduces m phi exactly, keeps every harmonic that
// could add 1e-17, and checks each value against a rule half as large again:
// within the domain below it stays within 1e-12 of the pupil integral, for
// any finite phi. The pictures keep exactIntensity, whose bits they are
// drawn with.
constexpr double exactPointAlphaLimit = 20.0;
constexpr double exactPointULimit = 1e4;
constexpr double exactPointVLimit = 5000.0;

// Why a point has no value, or none for a valid point.
enum class ExactPointRefusal {
    none,
    alpha,       // |alpha| > exactPointAlphaLimit
    u,           // |u| > exactPointULimit
    v,           // v > exactPointVLimit
    notANumber,  // an input is not a finite number, or v < 0
    unsettled,   // the rules did not agree (never seen inside the domain)
};

// |U(u, v, phi)|^2 in `value`, or a refusal and no value. Any finite phi.
ExactPointRefusal exactPointIntensity(double u, double v, double phi, const PupilAberration& aberration,
                                      double& value);

// A one-line reason for a refusal, naming the limit: "u must be within
// -10000 to 10000 for the exact model", without the offending text.
std::string exactPointRefusalText(ExactPointRefusal refusal);

}  // namespace ondelis
