/*
 * Drives exactPointIntensity over its whole accepted domain: against two reference tables, against
 * an identity between tilt and piston, and at the limits where it must refuse. Points that must be
 * accepted go through one helper, which fails the test on a refusal and returns the number. The
 * refusal test calls the function directly, because it has to see the refusal code and what became
 * of the output. Largest errors are printed for information, while the expectations alone decide
 * the result.
 */
#include "optics/exact_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "exact_reference.h"
#include "optics/terms.h"
#include "point_reference.h"

namespace ondelis {
namespace {

// The bound the tools state over the whole domain, absolute on the
// unaberrated peak of 1; the errors are printed apart near focus and beyond.
constexpr double bound = 1e-12;
// These limits only choose which maximum a row's error counts towards; the allowed error is the
// same on both sides.
constexpr double nearU = 100.0;
constexpr double nearV = 100.0;

// The index picks a row of aberrationTerms and is not range-checked here; the final true selects
// the exact model.
PupilAberration exactTerm(int term, double alpha) {
    return {aberrationTerms[term].n, aberrationTerms[term].m, alpha, true};
}

double pointValue(int term, double alpha, double u, double v, double phi) {
    // A refusal leaves the output as it was, so NaN comes back and fails the caller's error
    // comparison too.
    double value = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(exactPointIntensity(u, v, phi, exactTerm(term, alpha), value), ExactPointRefusal::none)
        << term << " " << alpha << " " << u << " " << v << " " << phi;
    return value;
}

// A template because the two tables have different row types with the same field names.
template <typename Row>
void checkRows(const Row* rows, std::size_t count, double& worstNear, double& worstFar) {
    for (std::size_t i = 0; i < count; ++i) {
        const Row& row = rows[i];
        const double error = std::fabs(pointValue(row.term, row.alpha, row.u, row.v, row.phi) - row.expected);
        const bool near = std::fabs(row.u) <= nearU && row.v <= nearV;
        EXPECT_LE(error, bound) << "term " << row.term << " alpha " << row.alpha << " u " << row.u << " v "
                                << row.v << " phi " << row.phi << ", want " << row.expected;
        double& worst = near ? worstNear : worstFar;
        // A NaN error compares false either way, so the negated form records it where error >
        // worst would skip it.
        if (!(error <= worst)) worst = error;
    }
}

// The dense alpha sweep of n = 10 and 12, the picture model's band edges,
// the domain's far corner and large phi, and the 2-D quadrature table of
// every term.
TEST(ExactPoint, MatchesIndependentReferencesWithinTheStatedBounds) {
    double worstNear = 0.0;
    double worstFar = 0.0;
    checkRows(pointReferences, sizeof pointReferences / sizeof pointReferences[0], worstNear, worstFar);
    checkRows(exactReferences, sizeof exactReferences / sizeof exactReferences[0], worstNear, worstFar);
    std::printf("largest error: %.3g for |u|, v <= 100; %.3g beyond\n", worstNear, worstFar);
}

// Tilt only moves the unaberrated pattern to v = alpha: a check of every
// harmonic of m = 1 against piston's single integral, at random points.
TEST(ExactPoint, TiltIsTheMovedUnaberratedPattern) {
    // The fixed seed repeats the same points on each run with a given standard library; an added
    // or reordered draw changes the points that follow.
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> alphas(-20.0, 20.0);
    std::uniform_real_distribution<double> us(-100.0, 100.0);
    std::uniform_real_distribution<double> vs(0.0, 60.0);
    std::uniform_real_distribution<double> phis(-4.0, 4.0);
    double worst = 0.0;
    for (int i = 0; i < 300; ++i) {
        const double alpha = alphas(random);
        const double u = us(random);
        const double v = vs(random);
        const double phi = phis(random);
        // Distance from (alpha, 0) in the focal plane: alpha = 3, v = 4, phi = pi / 2 gives
        // hypot(-3, 4) = 5. It is never negative, as v must be.
        const double moved = std::hypot(v * std::cos(phi) - alpha, v * std::sin(phi));
        const double error = std::fabs(pointValue(1, alpha, u, v, phi) - pointValue(0, 0.0, u, moved, 0.0));
        EXPECT_LE(error, 1e-13) << alpha << " " << u << " " << v << " " << phi;
        if (error > worst) worst = error;
    }
    std::printf("largest tilt error: %.3g\n", worst);
}

TEST(ExactPoint, RefusesOutsideTheDomainAndAnswersAtItsEdges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each refused row breaks a single limit, so the table does not fix which refusal wins when
    // several apply. The last two rows sit exactly on the limits, which are accepted; phi need
    // only be finite.
    const struct {
        int term;
        double alpha, u, v, phi;
        ExactPointRefusal refusal;
    } cases[] = {
        {1, 20.000001, 0, 0, 0, ExactPointRefusal::alpha},
        {21, -21, 0, 0, 0, ExactPointRefusal::alpha},
        {1, 1e308, 0, 0, 0, ExactPointRefusal::alpha},
        {1, 2, 10000.001, 0, 0, ExactPointRefusal::u},
        {1, 2, -1e6, 0, 0, ExactPointRefusal::u},
        {1, 2, 0, 5000.001, 0, ExactPointRefusal::v},
        {1, 2, 0, -1, 0, ExactPointRefusal::notANumber},
        {1, 2, 0, nan, 0, ExactPointRefusal::notANumber},
        {1, 2, 0, 1, inf, ExactPointRefusal::notANumber},
        {1, nan, 0, 1, 0, ExactPointRefusal::notANumber},
        {19, 20, 10000, 5000, 1e300, ExactPointRefusal::none},
        {15, -20, -10000, 0, 2, ExactPointRefusal::none},
    };
    for (const auto& c : cases) {
        // No intensity is negative, so finding -1 afterwards shows that a refusal wrote nothing.
        double value = -1.0;
        EXPECT_EQ(exactPointIntensity(c.u, c.v, c.phi, exactTerm(c.term, c.alpha), value), c.refusal)
            << c.term << " " << c.alpha << " " << c.u << " " << c.v << " " << c.phi;
        if (c.refusal == ExactPointRefusal::none) {
            EXPECT_TRUE(value >= 0.0 && value <= 1.0) << value;
        } else {
            EXPECT_EQ(value, -1.0);
            EXPECT_FALSE(exactPointRefusalText(c.refusal).empty());
        }
    }
}

}  // namespace
}  // namespace ondelis
