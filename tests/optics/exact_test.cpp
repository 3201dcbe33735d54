#include "optics/exact_intensity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "exact_reference.h"
#include "optics/intensity.h"
#include "optics/terms.h"
#include "point_reference.h"

namespace ondelis {
namespace {

// Absolute, on the unaberrated peak of 1, for every alpha of the table (up
// to exactAlphaLimit).
constexpr double tolerance = 1e-9;

PupilAberration exactTerm(int term, double alpha) {
    return {aberrationTerms[term].n, aberrationTerms[term].m, alpha, true};
}

TEST(ExactIntensity, MatchesDirectQuadratureReference) {
    double worstSmall = 0.0;
    double worstLarge = 0.0;
    for (const ExactReference& row : exactReferences) {
        const double value = exactIntensity(row.u, row.v, row.phi, exactTerm(row.term, row.alpha));
        const double error = std::fabs(value - row.expected);
        EXPECT_LE(error, tolerance) << "term " << row.term << " alpha " << row.alpha << " u " << row.u
                                    << " v " << row.v << " phi " << row.phi << ": " << value << ", want "
                                    << row.expected;
        double& worst = row.alpha <= 2.0 ? worstSmall : worstLarge;
        if (error > worst) worst = error;
    }
    std::printf("largest error: %.3g for alpha <= 2, %.3g for 2 < alpha <= 20\n", worstSmall, worstLarge);
}

// The bound the documentation states for the pictures' exact model, over
// |u| <= 45 and v <= 60 at the azimuths of a picture: the dense alpha sweep
// of n = 10 and 12 finds its largest error, 2.6e-12 (Z37 at alpha = 3.7 at
// focus), which the sparser table above misses.
TEST(ExactIntensity, StaysWithinItsBoundOnTheDenseSweep) {
    double worst = 0.0;
    for (const PointReference& row : pointReferences) {
        if (std::fabs(row.u) > 45.0 || row.v > 60.0 || std::fabs(row.phi) > 3.2) continue;
        const double error =
            std::fabs(exactIntensity(row.u, row.v, row.phi, exactTerm(row.term, row.alpha)) - row.expected);
        EXPECT_LE(error, 3e-12) << "term " << row.term << " alpha " << row.alpha << " u " << row.u << " v "
                                << row.v << " phi " << row.phi;
        if (error > worst) worst = error;
    }
    std::printf("largest error on the dense sweep: %.3g\n", worst);
}

TEST(ExactIntensity, AFlatWavefrontFocusesToOne) {
    // alpha = 0 for every term, and piston at any alpha: a constant phase
    // cannot change an intensity.
    for (int term = 0; term < aberrationTermCount; ++term) {
        EXPECT_NEAR(exactIntensity(0.0, 0.0, 0.3, exactTerm(term, 0.0)), 1.0, 1e-14) << term;
    }
    for (double alpha : {0.5, 2.0, 7.5, 20.0, -3.0}) {
        EXPECT_NEAR(exactIntensity(0.0, 0.0, 0.0, exactTerm(0, alpha)), 1.0, 1e-14) << alpha;
        EXPECT_NEAR(exactIntensity(5.0, 2.0, 1.0, exactTerm(0, alpha)),
                    exactIntensity(5.0, 2.0, 1.0, exactTerm(0, 0.0)), 1e-14)
            << alpha;
    }
}

TEST(ExactIntensity, IsEvenInPhiAndInAlphaForEvenOrders) {
    for (int term = 0; term < aberrationTermCount; ++term) {
        const PupilAberration a = exactTerm(term, 1.7);
        EXPECT_NEAR(exactIntensity(-3.0, 4.5, 0.8, a), exactIntensity(-3.0, 4.5, -0.8, a), 1e-15) << term;
    }
    // A term with m > 0 turns into itself rotated by pi / m under -alpha.
    const PupilAberration plus = exactTerm(3, 1.5);
    const PupilAberration minus = exactTerm(3, -1.5);
    const double pi = 3.14159265358979323846;
    EXPECT_NEAR(exactIntensity(2.0, 3.0, 0.4, plus), exactIntensity(2.0, 3.0, 0.4 + pi / 2, minus), 1e-13);
}

TEST(ExactIntensity, BadNumbersGiveNoNumberAndEndQuickly) {
    EXPECT_TRUE(std::isnan(exactIntensity(std::nan(""), 1.0, 0.0, exactTerm(4, 2.0))));
    EXPECT_TRUE(std::isnan(exactIntensity(1.0, 1.0, 0.0, exactTerm(4, std::nan("")))));
    // Past the accuracy limit the harmonics stop growing: still a value.
    EXPECT_TRUE(std::isfinite(exactIntensity(1.0, 2.0, 0.5, exactTerm(13, 1e6))));
    EXPECT_TRUE(std::isfinite(exactIntensity(1.0, 1e4, 0.5, exactTerm(13, 2.0))));
}

}  // namespace
}  // namespace ondelis
