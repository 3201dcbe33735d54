#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "intensity_reference.h"
#include "optics/intensity.h"
#include "optics/terms.h"

namespace ondelis {
namespace {

// The error of a double evaluation grows with the largest term of the series,
// alpha^4 T4, so the bound is relative to the square of 1 + alpha^4.
constexpr double referenceTolerance = 1e-14;

double referenceBound(double alpha) {
    const double scale = 1.0 + alpha * alpha * alpha * alpha;
    return referenceTolerance * scale * scale;
}

TEST(DiffractionIntensity, MatchesHighPrecisionPupilIntegral) {
    int covered[aberrationTermCount] = {};
    for (const IntensityReference& r : intensityReferences) {
        const double got = diffractionIntensity(r.u, r.v, r.phi, {r.n, r.m, r.alpha});
        EXPECT_NEAR(got, r.expected, referenceBound(r.alpha))
            << "n " << r.n << " m " << r.m << " alpha " << r.alpha << " u " << r.u << " v " << r.v << " phi "
            << r.phi;
        for (int row = 0; row < aberrationTermCount; ++row) {
            if (aberrationTerms[row].n == r.n && aberrationTerms[row].m == r.m) ++covered[row];
        }
    }
    for (int row = 0; row < aberrationTermCount; ++row)
        EXPECT_GT(covered[row], 0) << aberrationTerms[row].name;
}

struct QuotedValue {
    int n;
    int m;
    double alpha;
    double u;
    double v;
    double phi;
    double expected;  // to 7 decimals
};

TEST(DiffractionIntensity, QuotedSevenDigitValues) {
    const QuotedValue quoted[] = {
        {3, 1, 2, 5, 2, 1.9, 0.1563615},
        {4, 0, 2, 5, 2, 0, 0.0586508},
        {2, 2, 1, 0, 3, 0.7, 0.0583067},
        {3, 3, 2, 0, 3, 0.7, 0.0972912},
        {5, 5, 2, 5, 2, 1.9, 0.1912586},
        // Piston: 0.9801 |1 + 2i - 2 - 4i/3 + 2/3|^2 = 0.9801 * 5/9.
        {0, 0, 2, 0, 0, 0, 0.5445},
    };
    for (const QuotedValue& q : quoted) {
        EXPECT_NEAR(diffractionIntensity(q.u, q.v, q.phi, {q.n, q.m, q.alpha}), q.expected, 5e-8)
            << "n " << q.n << " m " << q.m;
    }
    // Without aberration only the clear pupil's pattern is left, the same for
    // every term: 0.99^2 at focus because the left sum never samples rho = 1.
    for (const AberrationTerm& term : aberrationTerms) {
        EXPECT_NEAR(diffractionIntensity(0, 0, 0.4, {term.n, term.m, 0.0}), 0.9801, 1e-15) << term.name;
        EXPECT_NEAR(diffractionIntensity(5, 0, 2.1, {term.n, term.m, 0.0}), 0.5715575, 5e-8) << term.name;
        EXPECT_EQ(diffractionIntensity(-3.5, 7.25, 1.2, {term.n, term.m, 0.0}),
                  diffractionIntensity(-3.5, 7.25, 1.2, {0, 0, 0.0}))
            << term.name;
    }
}

// Relative agreement for values that are equal in exact arithmetic but reach
// the angular factors through different arguments.
void expectSameIntensity(double a, double b, const char* what) {
    EXPECT_NEAR(a, b, 1e-12 * std::max(1.0, std::fabs(a))) << what;
}

TEST(DiffractionIntensity, SymmetriesOfTheAngularFactors) {
    const double alphas[] = {1.0, 2.0, 5.0};
    const double points[][3] = {{0.0, 4.5, 0.35}, {-6.0, 9.0, 1.7}, {7.5, 13.0, 2.9}};
    for (const AberrationTerm& term : aberrationTerms) {
        SCOPED_TRACE(term.name);
        for (double alpha : alphas) {
            const PupilAberration aberration{term.n, term.m, alpha};
            for (const auto& p : points) {
                const double u = p[0], v = p[1], phi = p[2];
                const double value = diffractionIntensity(u, v, phi, aberration);
                expectSameIntensity(value, diffractionIntensity(u, v, -phi, aberration), "even in phi");
                if (term.m > 0) {
                    const double period = 2 * 3.14159265358979323846 / term.m;
                    expectSameIntensity(value, diffractionIntensity(u, v, phi + period, aberration),
                                        "period");
                } else {
                    expectSameIntensity(value, diffractionIntensity(u, v, phi + 1.0, aberration),
                                        "round term");
                }
                // On the axis only the Bessel order 0 survives, so phi drops out.
                expectSameIntensity(diffractionIntensity(u, 0.0, phi, aberration),
                                    diffractionIntensity(u, 0.0, phi + 0.8, aberration), "on the axis");
            }
        }
    }
}

TEST(DiffractionIntensity, TermsWithOrderShowTheirAzimuth) {
    // The symmetries above also hold for a pattern that ignores phi; a term of
    // order m must vary with phi off the axis.
    for (const AberrationTerm& term : aberrationTerms) {
        if (term.m == 0) continue;
        const PupilAberration aberration{term.n, term.m, 2.0};
        const double quarterTurn = 3.14159265358979323846 / (2 * term.m);
        EXPECT_GT(std::fabs(diffractionIntensity(2.5, 3.0, 0.1, aberration) -
                            diffractionIntensity(2.5, 3.0, 0.1 + quarterTurn, aberration)),
                  1e-4)
            << term.name;
    }
}

}  // namespace
}  // namespace ondelis
