#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "animation/layout.h"
#include "animation/pixel_line.h"
#include "optics/double_bits.h"
#include "optics/exact_intensity.h"
#include "optics/line_intensity.h"
#include "optics/terms.h"

namespace ondelis {
namespace {

void expectExactBits(const PixelLine& line, const PupilAberration& aberration, const char* what) {
    for (std::size_t k = 0; k < line.v.size(); ++k) {
        const double want = exactIntensity(line.u, line.v[k], line.phi[k], aberration);
        ASSERT_EQ(bitsOf(line.intensity[k]), bitsOf(want))
            << what << " u " << line.u << " v " << line.v[k] << " phi " << line.phi[k];
    }
}

// The exact mode's sharing (Bessel rows per v, the mirrored column at -u,
// the kept planes' sums, their work ahead, the cosines of a line) gives every
// pixel exactly exactIntensity's bits, also where defocus and a tall layout
// put values into the higher bands and for alpha past the saver's range.
class ExactLines : public testing::TestWithParam<int> {};

TEST_P(ExactLines, EveryPixelHasExactIntensitysBits) {
    const AberrationTerm& term = aberrationTerms[GetParam()];
    for (double alpha : {2.0, 13.5}) {
        const PupilAberration aberration{term.n, term.m, alpha, true};
        // The second pass with tables that hold nothing: every line then
        // makes its own values.
        for (const auto& size :
             {std::pair<int, int>{160, 120}, std::pair<int, int>{60, 400}, std::pair<int, int>{0, 0}}) {
            const bool full = size.first == 0;
            const ScreenLayout layout = computeLayout(full ? 160 : size.first, full ? 120 : size.second);
            LineEvaluator evaluator;
            if (full) {
                evaluator.setExactLimitBytes(0, 0);
            }
            PixelLine line;
            const std::int32_t W = layout.sectionHalfWidth;
            for (std::int32_t c : {-W, -W + 3, -1, 0}) {
                setSectionColumn(line, layout, c);
                if (c == -W + 3) {
                    // Built ahead, as the map's ticks do.
                    prepareLine(evaluator, aberration, line.u, static_cast<std::int32_t>(line.v.size()),
                                line.v.data());
                }
                line.intensity.resize(line.v.size());
                evaluatePixelLine(evaluator, aberration, line);
                expectExactBits(line, aberration, "section");
                line.u = -line.u;
                evaluatePixelLine(evaluator, aberration, line);
                expectExactBits(line, aberration, "mirrored section");
            }
            for (double defocus : {5.0, 33.0}) {
                keepFocalPlanes(evaluator, layout, defocus);
                const std::int32_t H = layout.halfHeight;
                for (std::int32_t r : {-H, -H / 2, 0, H / 2, H - 1}) {
                    for (std::int32_t image = 0; image < 3; ++image) {
                        setFocalRow(line, layout, focalPlaneDefocus(image, defocus), r);
                        if (r == 0 && image == 0) {
                            prepareLine(evaluator, aberration, line.u,
                                        static_cast<std::int32_t>(line.v.size()), line.v.data());
                        }
                        line.intensity.resize(line.v.size());
                        evaluatePixelLine(evaluator, aberration, line);
                        expectExactBits(line, aberration, "focal");
                    }
                }
                releasePlanes(evaluator);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Terms, ExactLines, testing::Values(0, 1, 4, 7, 15, 19, 21));

TEST(ExactLines, TheDefaultStaysTheDefinedModel) {
    const ScreenLayout layout = computeLayout(160, 120);
    PixelLine line;
    setSectionColumn(line, layout, -20);
    line.intensity.resize(line.v.size());
    LineEvaluator evaluator;
    const PupilAberration defined{3, 1, 2.0};
    evaluatePixelLine(evaluator, defined, line);
    for (std::size_t k = 0; k < line.v.size(); ++k)
        ASSERT_EQ(bitsOf(line.intensity[k]),
                  bitsOf(diffractionIntensity(line.u, line.v[k], line.phi[k], defined)));
}

}  // namespace
}  // namespace ondelis
