#pragma once

#include <cstdint>
#include <memory>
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

// The same values for many points of one aberration and u (a focal image,
// a section's column): for each v the sums of U's harmonics by the rules of
// the same ladder, each rule's node factors made once, and the rules taken as
// settled when U agrees to the same 1e-14 at every phi at once. A point's U
// is then within about 1e-14 of exactPointIntensity's.
class ExactPointPlane {
public:
    // An aberration and u inside the domain.
    ExactPointPlane(const PupilAberration& aberration, double u);
    ~ExactPointPlane();
    ExactPointPlane(const ExactPointPlane&) = delete;
    ExactPointPlane& operator=(const ExactPointPlane&) = delete;

    // Doubles that sums writes: the real and imaginary part of each harmonic.
    std::size_t sumsSize() const { return 2 * static_cast<std::size_t>(harmonics_); }
    // The sums at v, 0 <= v within the domain, by the first rule of the
    // ladder that agrees with the one before it; false when none did (never
    // seen inside the domain).
    bool sums(double v, double* out);
    // The rule exactPointIntensity answers v with when its first check
    // passes, and the sums at v by that rule alone: for such points U has
    // the bits exactPointIntensity's has.
    std::int32_t firstRule(double v) const;
    void sumsByRule(std::int32_t count, double v, double* out);
    // The same from a rule's Bessel values at v, which are the same for
    // every u and aberration of the same m and harmonics.
    std::size_t besselRowSize(std::int32_t count) const;
    void besselRow(std::int32_t count, double v, double* row) const;
    void sumsByRow(std::int32_t count, const double* row, double* out);
    // Whether firstRule(v) agrees at v with the rule before it, at every phi.
    bool firstRuleSettles(double v);
    // |U|^2 at phi from the sums at a v.
    double intensity(const double* sums, double phi);

private:
    struct Nodes;
    std::int32_t n_;
    std::int32_t m_;
    double alpha_;
    double u_;
    std::int32_t harmonics_;
    std::unique_ptr<Nodes> nodes_;
};

// A one-line reason for a refusal, naming the limit: "u must be within
// -10000 to 10000 for the exact model", without the offending text.
std::string exactPointRefusalText(ExactPointRefusal refusal);

}  // namespace ondelis
