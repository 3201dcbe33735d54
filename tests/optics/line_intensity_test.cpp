#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "animation/layout.h"
#include "animation/pixel_line.h"
#include "optics/double_bits.h"
#include "optics/intensity.h"
#include "optics/line_intensity.h"
#include "optics/terms.h"

namespace ondelis {
namespace {

// Evaluates the line, with the coordinates the phases give its pixels, and
// compares every pixel with the definition; returns the number of pixels
// whose bits differ.
int mismatches(LineEvaluator& evaluator, const PupilAberration& aberration, PixelLine& line) {
    evaluatePixelLine(evaluator, aberration, line);
    int wrong = 0;
    for (std::size_t k = 0; k < line.v.size(); ++k) {
        const double got = line.intensity[k];
        const double want = diffractionIntensity(line.u, line.v[k], line.phi[k], aberration);
        if (bitsOf(got) != bitsOf(want)) {
            if (wrong++ < 3) {
                ADD_FAILURE() << "n=" << aberration.n << " m=" << aberration.m
                              << " alpha=" << aberration.coefficient << " u=" << line.u << " v=" << line.v[k]
                              << " phi=" << line.phi[k] << ": " << got << " != " << want;
            }
        }
    }
    return wrong;
}

// A term's lines in the order the animation draws them, sampled: section
// columns from the left edge through u = 0 to the right edge, each left of
// the centre followed by its mirror image +c, then rows of the three focal
// planes from the top through the centre to the bottom (so row +r finds the
// sums row -r kept),
// each row first at the three planes one after the other, as the first image
// makes the other two's rows, then image by image.
int termMismatches(LineEvaluator& evaluator, const ScreenLayout& layout, const PupilAberration& aberration,
                   const std::vector<std::int32_t>& columns, const std::vector<std::int32_t>& rows,
                   double defocus) {
    int wrong = 0;
    PixelLine line;
    for (std::int32_t c : columns) {
        setSectionColumn(line, layout, c);
        wrong += mismatches(evaluator, aberration, line);
        // A column left of the centre makes its mirror image's too.
        if (c < 0 && -c < layout.sectionHalfWidth) {
            setSectionColumn(line, layout, -c);
            wrong += mismatches(evaluator, aberration, line);
        }
    }
    keepFocalPlanes(evaluator, layout, defocus);
    for (std::int32_t r : rows) {
        for (std::int32_t image = 0; image < 3; ++image) {
            setFocalRow(line, layout, focalPlaneDefocus(image, defocus), r);
            wrong += mismatches(evaluator, aberration, line);
        }
    }
    for (std::int32_t image = 0; image < 3; ++image) {
        keepFocalPlanes(evaluator, layout, defocus);
        for (std::int32_t r : rows) {
            setFocalRow(line, layout, focalPlaneDefocus(image, defocus), r);
            wrong += mismatches(evaluator, aberration, line);
        }
    }
    return wrong;
}

class EveryTerm : public testing::TestWithParam<int> {};

TEST_P(EveryTerm, LinesMatchTheDefinitionBitForBit) {
    const AberrationTerm& term = aberrationTerms[GetParam()];

    // A preview: even sizes, every layout quantity small.
    const ScreenLayout preview = computeLayout(152, 112);
    for (double alpha : {2.0, 0.7}) {
        LineEvaluator evaluator;
        const PupilAberration aberration{term.n, term.m, alpha};
        EXPECT_EQ(termMismatches(evaluator, preview, aberration, {-49, -48, -17, -1, 0, 1, 17, 47, 48},
                                 {-22, -21, -9, -1, 0, 1, 9, 21}, 5.0),
                  0);
    }

    // An odd size near 1024 x 768: halfHeight 185 above halfWidth 169, and v
    // up to 10 x 185 / 169 x sqrt(2) in the focal corners.
    const ScreenLayout odd = computeLayout(1023, 767);
    LineEvaluator evaluator;
    const PupilAberration aberration{term.n, term.m, 2.0};
    EXPECT_EQ(
        termMismatches(evaluator, odd, aberration, {-339, -113, 0, 113, 338}, {-185, -60, 0, 60, 184}, 5.0),
        0);
}

INSTANTIATE_TEST_SUITE_P(Terms, EveryTerm, testing::Range(0, aberrationTermCount));

// Past its memory bounds the evaluator computes without keeping; one
// evaluator also carries over from term to term (new radial powers, new
// Bessel orders) and from one defocus to another.
TEST(LineEvaluator, KeepsTheBitsWithFullCachesAndAcrossTerms) {
    const ScreenLayout layout = computeLayout(1023, 767);
    LineEvaluator evaluator;
    evaluator.setBesselLimitBytes(std::size_t{1} << 19);  // one chunk: part of the section's 186 values
    evaluator.setSumsLimitBytes(0);
    for (int index : {4, 6, 15}) {
        const PupilAberration aberration{aberrationTerms[index].n, aberrationTerms[index].m, 2.0};
        EXPECT_EQ(termMismatches(evaluator, layout, aberration, {-339, 200}, {-185, 184}, 3.0), 0);
    }
    evaluator.setSumsLimitBytes(std::size_t{192} << 20);
    const ScreenLayout preview = computeLayout(152, 112);
    const PupilAberration coma{3, 1, 1.5};
    EXPECT_EQ(termMismatches(evaluator, preview, coma, {-49, 20}, {-22, -3, 3, 21}, 0.0), 0);
    EXPECT_EQ(termMismatches(evaluator, preview, coma, {}, {-22, 21}, 7.5), 0);
}

// A line that comes back takes what the last one found for its pixels only
// where its v and phi are those bits again; a pixel takes a mirrored pixel's
// intensity only where its phi is that pixel's negated; a line's sums become
// those of the line before with the sines negated only where its u is that
// line's negated.
TEST(LineEvaluator, LinesThatComeBackChangedKeepTheBits) {
    const ScreenLayout layout = computeLayout(640, 480);
    const PupilAberration aberration{5, 3, 2.0};
    LineEvaluator evaluator;
    keepFocalPlanes(evaluator, layout, 5.0);
    PixelLine line;
    setFocalRow(line, layout, 0.0, 40);  // below the centre: its own mirror image
    EXPECT_EQ(mismatches(evaluator, aberration, line), 0);
    const std::size_t last = line.v.size() - 1;
    line.phi[last] = 0.25;       // no longer the mirror of pixel 1
    line.phi[7] = -line.phi[7];  // nor pixel 7 of its own mirror
    EXPECT_EQ(mismatches(evaluator, aberration, line), 0);
    line.u = 5.0;
    line.v[3] = line.v[4];   // another v, kept already
    line.v[last - 2] = 3.0;  // a new v
    EXPECT_EQ(mismatches(evaluator, aberration, line), 0);
    // The row above the centre at the same distance: the same v, another phi.
    setFocalRow(line, layout, 5.0, -40);
    EXPECT_EQ(mismatches(evaluator, aberration, line), 0);
    line.v[3] = line.v[4];
    EXPECT_EQ(mismatches(evaluator, aberration, line), 0);
    // A section column again, at -u, and at -u again, of a term whose
    // picture is not the same on both sides of the focus.
    const PupilAberration spherical{4, 0, 2.0};
    setSectionColumn(line, layout, -30);
    for (int twice = 0; twice < 2; ++twice) EXPECT_EQ(mismatches(evaluator, spherical, line), 0);
    line.u = -line.u;
    for (int twice = 0; twice < 2; ++twice) EXPECT_EQ(mismatches(evaluator, spherical, line), 0);
}

// Lines prepared ahead find their tables built (no record is added while they
// are evaluated) and keep the bits; a full store says so.
TEST(LineEvaluator, PreparedLinesOnlyLookUpAndKeepTheBits) {
    const ScreenLayout layout = computeLayout(1023, 767);
    const PupilAberration aberration{5, 3, 2.0};
    LineEvaluator evaluator;
    PixelLine line;

    setSectionColumn(line, layout, -layout.sectionHalfWidth);
    ASSERT_TRUE(
        prepareLine(evaluator, aberration, line.u, static_cast<std::int32_t>(line.v.size()), line.v.data()));
    const std::size_t besselRows = evaluator.besselRowCount();
    EXPECT_EQ(mismatches(evaluator, aberration, line), 0);
    EXPECT_EQ(evaluator.besselRowCount(), besselRows);

    keepFocalPlanes(evaluator, layout, 5.0);
    setFocalRow(line, layout, focalPlaneDefocus(2, 5.0), -layout.halfHeight + 3);
    ASSERT_TRUE(prepareLine(evaluator, aberration, focalPlaneDefocus(0, 5.0),
                            static_cast<std::int32_t>(line.v.size()), line.v.data()));
    const std::size_t kept = evaluator.sumsRecordCount();
    EXPECT_EQ(mismatches(evaluator, aberration, line), 0);
    EXPECT_EQ(evaluator.sumsRecordCount(), kept);

    evaluator.setSumsLimitBytes(0);
    releasePlanes(evaluator);
    keepFocalPlanes(evaluator, layout, 5.0);
    EXPECT_FALSE(
        prepareLine(evaluator, aberration, 5.0, static_cast<std::int32_t>(line.v.size()), line.v.data()));
}

}  // namespace
}  // namespace ondelis
