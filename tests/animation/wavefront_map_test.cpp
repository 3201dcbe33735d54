#include <gtest/gtest.h>

#include <cmath>

#include "animation_rig.h"

namespace ondelis {
namespace {

using test::countOtherThan;
using test::Rig;

constexpr int bias = 0;     // n 0, m 0
constexpr int tilt = 1;     // n 1, m 1
constexpr int defocus = 2;  // n 2, m 0

TEST(PixelAzimuth, QuadrantsAndAxes) {
    EXPECT_EQ(pixelAzimuth(0.0, 0.0), 0.5 * pi);
    EXPECT_EQ(pixelAzimuth(3.0, 0.0), 0.5 * pi);
    EXPECT_EQ(pixelAzimuth(-1.0, 0.0), -0.5 * pi);
    EXPECT_EQ(pixelAzimuth(0.0, -1.0), pi);
    EXPECT_EQ(pixelAzimuth(0.0, 2.0), 0.0);
    EXPECT_EQ(pixelAzimuth(1.0, 1.0), std::atan(1.0));
    EXPECT_EQ(pixelAzimuth(-1.0, 1.0), -std::atan(1.0));
    // Above the centre the angle continues past pi/2 instead of jumping.
    EXPECT_EQ(pixelAzimuth(1.0, -1.0), std::atan(-1.0) + pi);
    EXPECT_EQ(pixelAzimuth(-1.0, -1.0), std::atan(1.0) + pi);
}

TEST(WavefrontColor, BlueGreenRedAndWrapBeyond255) {
    const std::pair<std::int32_t, Color> cases[] = {
        {-255, 0x00FF0000}, {0, 0x0000FF00},         {255, 0x000000FF},  {253, 0x000002FD},
        {-180, 0x00B44B00}, {256, 0x0000FF00},       {-256, 0x0000FF00}, {300, 0x0000D32C},
        {-300, 0x002CD300}, {INT32_MIN, 0x0000FF00},
    };
    for (const auto& [index, color] : cases) EXPECT_EQ(wavefrontColor(index), color) << index;
}

TEST(WavefrontMap, LegendOf1024x768) {
    Rig rig(1024, 768);
    rig.create();
    rig.enterPhase(phaseWavefrontMap, tilt);
    // The first call draws the legend and row -H, which lies above the disc.
    wavefrontMapStep(rig.animation);
    EXPECT_EQ(countOtherThan(rig.raster(), colorBlack), (333 - 6 + 1) * (391 - 377 + 1));
    for (int y = 377; y <= 391; ++y) {
        EXPECT_EQ(rig.pixel(6, y), 0x00FF0000u);
        EXPECT_EQ(rig.pixel(170, y), 0x0000FF00u);
        EXPECT_EQ(rig.pixel(333, y), 0x000002FDu);
    }
    EXPECT_EQ(rig.pixel(5, 380), colorBlack);
    EXPECT_EQ(rig.pixel(334, 380), colorBlack);
    EXPECT_EQ(rig.pixel(170, 376), colorBlack);
    EXPECT_EQ(rig.pixel(170, 392), colorBlack);
    // Index c * 255 / (R - 5) with a truncating division: c = -1 gives -1.
    EXPECT_EQ(rig.pixel(169, 380), wavefrontColor(-1));
    EXPECT_EQ(rig.pixel(171, 380), wavefrontColor(1));
}

TEST(WavefrontMap, LegendNeedsFourRowsBetweenDiscAndPictureEnd) {
    for (int gap : {3, 4}) {
        Rig rig(200, 200);
        rig.create();
        rig.layout.mapRadius = 20;
        rig.layout.halfHeight = 20 + gap;
        rig.layout.mapCenterX = 50;
        rig.layout.mapCenterY = 60;
        rig.enterPhase(phaseWavefrontMap, bias);
        wavefrontMapStep(rig.animation);
        // Rows R + 1 .. H - 2 under the centre: two rows for a gap of 4.
        const int expected = gap == 4 ? 2 * (14 - (-15) + 1) : 0;
        EXPECT_EQ(countOtherThan(rig.raster(), colorBlack), expected) << gap;
    }
}

// Runs all of phase 0 and returns the number of calls it took.
int drawWholeMap(Rig& rig, int termIndex) {
    rig.enterPhase(phaseWavefrontMap, termIndex);
    int calls = 0;
    while (rig.state.phase == phaseWavefrontMap && calls < 100000) {
        wavefrontMapStep(rig.animation);
        ++calls;
    }
    return calls;
}

TEST(WavefrontMap, BiasPaintsExactlyTheDiscRed) {
    Rig rig(152, 112);
    rig.settings.displayIllustration = 0;
    rig.create();
    EXPECT_EQ(drawWholeMap(rig, bias), 2 * 22);
    const int R = 18;  // the whole disc under a half height of 22
    const int H = 22;
    for (int y = 0; y < 112; ++y) {
        for (int x = 0; x < 152; ++x) {
            const int c = x - 25;
            const int r = y - 43;
            const bool inside = c >= -R && c <= R - 1 && r >= -H && r <= H - 1 && c * c + r * r <= R * R;
            ASSERT_EQ(rig.pixel(x, y), inside ? 0x000000FFu : colorBlack) << x << "," << y;
        }
    }
}

TEST(WavefrontMap, TiltAndDefocusPixelsOf1024x768) {
    Rig rig(1024, 768);
    rig.settings.displayIllustration = 0;
    rig.create();
    drawWholeMap(rig, tilt);
    EXPECT_EQ(rig.pixel(170, 207 + 169), 0x000000FFu);
    EXPECT_EQ(rig.pixel(170, 207 - 169), 0x00FF0000u);
    for (int x = 170 - 169; x <= 170 + 168; ++x) ASSERT_EQ(rig.pixel(x, 207), 0x0000FF00u) << x;
    // On the rim of the centre row, column -R is drawn and column +R is not.
    EXPECT_EQ(rig.pixel(170 + 169, 207), colorBlack);
    EXPECT_EQ(rig.pixel(170 + 170, 207), colorBlack);

    drawWholeMap(rig, defocus);
    // w = -1/sqrt(2): index -180.
    EXPECT_EQ(rig.pixel(170, 207), 0x00B44B00u);
}

TEST(WavefrontMap, WideDiscIsWholeAndRoundWithItsLegend) {
    Rig rig(1920, 1080);
    rig.create();
    ASSERT_EQ(rig.layout.halfWidth, 319);
    ASSERT_EQ(rig.layout.mapRadius, 238);
    EXPECT_EQ(drawWholeMap(rig, bias), 2 * 264);
    // Rows -238 .. 238 from the centre at (320, 285): y 47 .. 523, and as
    // wide as high.
    EXPECT_EQ(rig.pixel(320, 46), colorBlack);
    EXPECT_EQ(rig.pixel(320, 47), 0x000000FFu);
    EXPECT_EQ(rig.pixel(320, 523), 0x000000FFu);
    EXPECT_EQ(rig.pixel(82, 285), 0x000000FFu);
    EXPECT_EQ(rig.pixel(81, 285), colorBlack);
    EXPECT_EQ(rig.pixel(557, 285), 0x000000FFu);
    EXPECT_EQ(rig.pixel(558, 285), colorBlack);
    // The legend: rows R + 1 .. H - 2 under the centre, columns 5 - R .. R - 6.
    for (int y = 524; y <= 547; ++y) {
        ASSERT_EQ(rig.pixel(320 + 5 - 238, y), 0x00FF0000u) << y;
        ASSERT_EQ(rig.pixel(320, y), 0x0000FF00u) << y;
    }
    EXPECT_EQ(rig.pixel(321, 523), colorBlack);
    EXPECT_EQ(rig.pixel(320, 548), colorBlack);
}

// A tall area's legend is a bar no taller than a quarter of its width, right
// under the disc; an area as wide as high or wider keeps it down to two rows
// above the picture's end.
TEST(WavefrontMap, LegendOfTallAreasIsABar) {
    struct Case {
        int width, height, dpi;
        int legendRows;
    };
    // Tall: 1080x1920 has radius 179 and a 348-column bar that would reach
    // 293 rows down; 1170x2532 at 288 DPI radius 194 and 378 columns; 768x1024
    // radius 127, 244 columns and 121 rows of room; 600x610 188 columns but
    // only 45 rows of room. Square and wide: the rows down to the end.
    const Case cases[] = {
        {1080, 1920, 96, 87}, {1170, 2532, 288, 94}, {768, 1024, 96, 61},  {600, 610, 96, 45},
        {1000, 1000, 96, 77}, {1024, 768, 96, 15},   {1920, 1080, 96, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.dpi);
        Rig rig(c.width, c.height);
        rig.create(0, c.dpi);
        const ScreenLayout& layout = rig.layout;
        const int radius = layout.mapRadius;
        const int barWidth = 2 * radius - 10;
        const int left = layout.mapCenterX + 5 - radius;
        const int top = layout.mapCenterY + radius + 1;
        if (c.height > c.width) {
            EXPECT_LE(c.legendRows, barWidth / 4);
        } else {
            EXPECT_EQ(c.legendRows, layout.halfHeight - radius - 2);
        }
        rig.enterPhase(phaseWavefrontMap, bias);
        wavefrontMapStep(rig.animation);
        // The first call draws the legend and row -H, above the disc.
        EXPECT_EQ(countOtherThan(rig.raster(), colorBlack), barWidth * c.legendRows);
        EXPECT_EQ(rig.pixel(left, top), 0x00FF0000u);
        EXPECT_EQ(rig.pixel(left + barWidth - 1, top + c.legendRows - 1),
                  wavefrontColor(255 * (radius - 6) / (radius - 5)));
        EXPECT_EQ(rig.pixel(left, top + c.legendRows), colorBlack);
    }
}

TEST(WavefrontMap, PhaseEndsInTheCallThatDrawsTheLastRow) {
    Rig rig(152, 112);
    rig.settings.displayIllustration = 0;
    rig.create();
    rig.layout.mapRadius = rig.layout.halfWidth;  // a disc that reaches the last row
    rig.enterPhase(phaseWavefrontMap, bias);
    for (int i = 0; i < 43; ++i) wavefrontMapStep(rig.animation);
    EXPECT_EQ(rig.state.phase, phaseWavefrontMap);
    EXPECT_EQ(rig.state.mapRow, 21);
    wavefrontMapStep(rig.animation);
    EXPECT_EQ(rig.state.phase, phaseThroughFocus);
    EXPECT_EQ(rig.state.phaseStart, 1);
    EXPECT_EQ(rig.pixel(25, 43 + 21), 0x000000FFu);
}

TEST(WavefrontMap, WithoutRowsDrawsRowMinusHOnceAndEnds) {
    // Height 10: H = -3, so the single call draws row offset +3.
    Rig rig(152, 10);
    rig.create();
    EXPECT_EQ(drawWholeMap(rig, bias), 1);
    EXPECT_EQ(rig.state.phaseStart, 1);
    const int y = rig.layout.mapCenterY + 3;
    ASSERT_EQ(y, 21);  // off the 10-row area: nothing is visible
    EXPECT_EQ(countOtherThan(rig.raster(), colorBlack), 0);

    Rig tall(152, 10);
    tall.create();
    tall.layout.mapCenterY = 5;
    tall.layout.mapRadius = 24;
    drawWholeMap(tall, bias);
    EXPECT_EQ(tall.pixel(25, 8), 0x000000FFu);
    EXPECT_EQ(countOtherThan(tall.raster(), colorBlack), 47);  // |c| <= 23 on row offset 3
}

}  // namespace
}  // namespace ondelis
