#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "optics/exact_point.h"
#include "optics/terms.h"

namespace ondelis {
namespace {

double pointValue(const PupilAberration& aberration, double u, double v, double phi) {
    double value = NAN;
    EXPECT_EQ(exactPointIntensity(u, v, phi, aberration, value), ExactPointRefusal::none);
    return value;
}

// The plane's sums serve many points; at each one they must give the point
// function's value: its bits where the first rule settles (the point
// function then answers with that rule), and within 1e-13 by the ladder.
TEST(ExactPointPlane, GivesThePointFunctionsValues) {
    struct Case {
        int term;
        double alpha;
        double u;
    };
    const Case cases[] = {{0, 0.0, 0.0},    {1, 2.0, -3.0},   {4, 1.5, 5.0},  {11, 2.0, 5.0},
                          {15, -7.0, 40.0}, {20, 12.0, -1.0}, {21, 3.7, 0.0}, {21, 20.0, 300.0}};
    std::mt19937 random(7);
    int settled = 0;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        const PupilAberration aberration{aberrationTerms[c.term].n, aberrationTerms[c.term].m, c.alpha, true};
        ExactPointPlane plane(aberration, c.u);
        std::vector<double> sums(plane.sumsSize());
        for (int sample = 0; sample < 12; ++sample) {
            const double v = sample == 0 ? 0.0 : 60.0 * unit(random);
            const double phi = -7.0 + 14.0 * unit(random);
            const double expected = pointValue(aberration, c.u, v, phi);
            if (plane.firstRuleSettles(v)) {
                ++settled;
                plane.sumsByRule(plane.firstRule(v), v, sums.data());
                const double value = plane.intensity(sums.data(), phi);
                EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << v << " " << phi;
            }
            ASSERT_TRUE(plane.sums(v, sums.data()));
            EXPECT_NEAR(plane.intensity(sums.data(), phi), expected, 1e-13) << v << " " << phi;
        }
    }
    // Most points settle at the first rule, as the grids count on.
    EXPECT_GT(settled, 80);
}

}  // namespace
}  // namespace ondelis
