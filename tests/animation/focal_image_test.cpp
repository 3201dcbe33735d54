#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "animation_rig.h"
#include "optics/intensity.h"

namespace ondelis {
namespace {

using test::Rig;

constexpr int coma = 4;  // n 3, m 1: the intensity differs above and below the centre

Color imageColor(double intensity, Rig& rig) {
    return 0x000000FFu + brightnessByte(intensity, rig.settings.linear, rig.state.numbers.gain) * 0x010100u;
}

// One call of the given focal phase, drawing image row r.
void drawRow(Rig& rig, std::int32_t phase, std::int32_t r) {
    rig.enterPhase(phase, coma);
    rig.state.phaseStart = 0;
    rig.state.focusRow = r;
    focalImageStep(rig.animation);
}

TEST(FocalImage, RowPixelsOf1024x768MapToUVPhi) {
    Rig rig(1024, 768);
    rig.create();
    const PupilAberration aberration{3, 1, 2.0};
    const double scale = 10.0 / 169;  // both axes use R, not H
    const double offAxis = std::numeric_limits<double>::quiet_NaN();
    struct Point {
        std::int32_t phase;
        int c;
        int r;
        double u;
        double phi;
    };
    const Point points[] = {
        {2, 0, 0, -5.0, 0.5 * pi},                                                       // the centre
        {2, 7, 0, -5.0, 0.5 * pi},    {3, -7, 0, 0.0, -0.5 * pi},  {3, 0, 9, 0.0, 0.0},  // straight below
        {3, 0, -9, 0.0, pi},                                                             // straight above
        {4, 0, -186, 5.0, pi},  // top row, beyond v 10
        {4, -169, 185, 5.0, offAxis}, {4, 168, -50, 5.0, offAxis},
    };
    for (const Point& p : points) {
        drawRow(rig, p.phase, p.r);
        const int fx = 170 + 340 * (p.phase - 2);
        const double a = scale * p.c;
        const double b = scale * p.r;
        const double v = std::sqrt(a * a + b * b);
        double phi = p.phi;
        if (std::isnan(phi)) phi = b > 0 ? std::atan(a / b) : std::atan(a / b) + pi;
        const double expected = diffractionIntensity(p.u, v, phi, aberration);
        EXPECT_EQ(rig.pixel(fx + p.c, 581 + p.r), imageColor(expected, rig))
            << "phase " << p.phase << " at " << p.c << "," << p.r;
    }
}

TEST(FocalImage, RowCoversColumnsMinusRToRMinus1) {
    Rig rig(1024, 768);
    rig.create();
    drawRow(rig, 3, -186);
    // The middle image's top row: x 341 .. 678 at y 395, and nothing else.
    for (int x = 0; x < 1024; ++x) {
        const bool inside = x >= 341 && x <= 678;
        EXPECT_EQ(rig.pixel(x, 395) != colorBlack, inside) << x;
    }
    EXPECT_EQ(test::countOtherThan(rig.raster(), colorBlack), 338);
    EXPECT_EQ(rig.state.focusRow, -185);
}

// A marker lies over the section's full height at the column its plane's u
// falls on, yellow for the outer planes and magenta for the middle one; a
// defocus whose column is no 32-bit value draws none. Nothing else above the
// images is drawn in the phase's first call.
TEST(FocalImage, PlaneMarkers) {
    constexpr int none = -1;
    struct Case {
        int width;
        int height;
        const char* defocusText;
        std::int32_t phase;
        int x;
    };
    const Case cases[] = {
        // Defocus 5.0: W x 5 / 20 = 84.75 truncates to 84.
        {1024, 768, "5.0", 2, 596},
        {1024, 768, "5.0", 3, 680},
        {1024, 768, "5.0", 4, 764},
        // On 152x112: cx 100, W 49.
        {152, 112, "5.0", 2, 88},
        {152, 112, "5.0", 4, 112},
        {152, 112, "20.0", 4, 149},  // one past the section's last column
        {152, 112, "-5.0", 2, 112},
        {152, 112, "1e300", 2, none},
        {152, 112, "-1e300", 2, none},
        {152, 112, "inf", 2, none},
        {152, 112, "nan", 2, none},
        {152, 112, "3e9", 2, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.defocusText << " phase "
                                        << c.phase);
        Rig rig(c.width, c.height);
        std::snprintf(rig.settings.defocusText, sizeof rig.settings.defocusText, "%s", c.defocusText);
        rig.create();
        rig.enterPhase(c.phase, coma);
        focalImageStep(rig.animation);
        const ScreenLayout& layout = rig.layout;
        const int H = layout.halfHeight;
        EXPECT_EQ(rig.state.focusRow, -H + 1);
        const Color color = c.phase == 3 ? colorMagenta : colorYellow;
        for (int y = 0; y < layout.focusCenterY - H; ++y) {
            const bool onMarker = y >= layout.sectionCenterY - H && y < layout.sectionCenterY + H;
            for (int x = 0; x < c.width; ++x) {
                ASSERT_EQ(rig.pixel(x, y), onMarker && x == c.x ? color : colorBlack) << x << "," << y;
            }
        }
    }
}

TEST(FocalImage, LastRowDrawsCrossAndHandsOver) {
    for (std::int32_t phase : {2, 3, 4}) {
        SCOPED_TRACE(phase);
        Rig rig(1024, 768);
        rig.create();
        drawRow(rig, phase, 185);
        EXPECT_EQ(rig.state.phase, phase + 1);
        EXPECT_EQ(rig.state.phaseStart, 1);
        const int fx = 170 + 340 * (phase - 2);
        const int fy = 581;
        for (int k = -5; k <= 4; ++k) {
            EXPECT_EQ(rig.pixel(fx, fy + k), colorWhite) << k;
            EXPECT_EQ(rig.pixel(fx + k, fy), colorWhite) << k;
        }
        EXPECT_EQ(rig.pixel(fx, fy + 5), colorBlack);
        EXPECT_EQ(rig.pixel(fx, fy - 6), colorBlack);
        EXPECT_EQ(rig.pixel(fx + 5, fy), colorBlack);
        EXPECT_EQ(rig.pixel(fx - 6, fy), colorBlack);
        EXPECT_EQ(test::countOtherThan(rig.raster(), colorBlack), 338 + 19);

        Rig plain(1024, 768);
        plain.settings.displayIllustration = 0;
        plain.create();
        drawRow(plain, phase, 185);
        EXPECT_EQ(plain.state.phase, phase + 1);
        EXPECT_EQ(test::countOtherThan(plain.raster(), colorBlack), 338);
    }
}

TEST(FocalImage, WithoutImageRowsEachPhaseEndsAtOnceAndDrawsNothing) {
    // Heights 24 and 27 give H = 0, 20 gives H = -1 and 10 gives H = -3.
    for (int height : {24, 27, 20, 10}) {
        SCOPED_TRACE(height);
        Rig rig(152, height);
        rig.create();
        rig.enterPhase(phaseFocalFirst, coma);
        for (std::int32_t phase = phaseFocalFirst; phase <= phaseFocalLast; ++phase) {
            focalImageStep(rig.animation);
            EXPECT_EQ(rig.state.phase, phase + 1);
            EXPECT_EQ(rig.state.phaseStart, 1);
        }
        EXPECT_EQ(test::countOtherThan(rig.raster(), colorBlack), 0);
    }
}

}  // namespace
}  // namespace ondelis
