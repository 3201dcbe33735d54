#pragma once

#include <cstdint>

namespace ondelis {

// The aberration a pupil carries: one term of the table and its peak phase.
struct PupilAberration {
    std::int32_t n = 0;
    std::int32_t m = 0;
    double coefficient = 0.0;  // alpha, in radians
    bool exact = false;        // the exact model (exact_intensity.h) instead of the defined one
};

// Number of radial samples of the pupil sum; rho = i / 100, i = 0 .. 99.
constexpr int radialSteps = 100;

// |U(u, v, phi)|^2 near focus: the fourth-order series in alpha, the Bessel
// identity over psi and the 100-step left sum over rho, in exactly the order
// of operations that defines the saver's pictures. v >= 0.
double diffractionIntensity(double u, double v, double phi, const PupilAberration& aberration);

}  // namespace ondelis
