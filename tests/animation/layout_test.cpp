/*
 * Checks the arithmetic that divides a window into a caption band and the pictures below it,
 * largely against tables of worked sizes. computeLayout turns a client size and dpi into one
 * ScreenLayout, and ticksPerTerm, boxOutsidePictures and placeCaptions work from that, so a wrong
 * grid unit shows up in several tests at once. One test also plays a whole animation cycle into a
 * memory raster, and two sweep many sizes for rules that a table of examples cannot cover.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "animation/animation.h"
#include "animation/layout.h"
#include "animation/memory_raster.h"
#include "settings/settings.h"

namespace ondelis {
namespace {

struct LayoutCase {
    int width;
    int height;
    int unitX;
    int unitY;
    int halfWidth;
    int sectionHalfWidth;
    int halfHeight;
};

TEST(Layout, GridUnitsAndHalfSizes) {
    // unitX is a sixth of the width and unitY a quarter of the height left under the 20-row band:
    // 1024 / 6 = 170 and (768 - 20) / 4 = 187. The map and focal images reach one pixel less than
    // a unit from their centres, 169 and 186, and the section one less than two units, 339.
    const LayoutCase cases[] = {
        {1024, 768, 170, 187, 169, 339, 186},
        {1920, 1080, 320, 265, 319, 639, 264},
        {152, 112, 25, 23, 24, 49, 22},
        // Under the caption band the division truncates toward zero.
        {152, 10, 25, -2, 24, 49, -3},
        {5, 0, 0, -5, -1, -1, -6},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const ScreenLayout layout = computeLayout(c.width, c.height);
        EXPECT_EQ(layout.clientWidth, c.width);
        EXPECT_EQ(layout.clientHeight, c.height);
        EXPECT_EQ(layout.unitX, c.unitX);
        EXPECT_EQ(layout.unitY, c.unitY);
        EXPECT_EQ(layout.halfWidth, c.halfWidth);
        EXPECT_EQ(layout.sectionHalfWidth, c.sectionHalfWidth);
        // Short windows keep a negative half height instead of being clamped to zero: height 10
        // gives -10 / 4 = -2, then -3. Rounding down would give -4 here.
        EXPECT_EQ(layout.halfHeight, c.halfHeight);
    }
}

TEST(Layout, PictureCentresAndTicksPerTerm) {
    struct Case {
        int width;
        int height;
        int mapCenterX;
        int mapCenterY;
        int sectionCenterX;
        int sectionCenterY;
        int focusCenterX[3];
        int focusCenterY;
        std::int64_t ticksPerTerm;
    };
    // Centres sit on whole grid units: the map at 1, the section at 4 and the focal images at 1, 3
    // and 5 units across. Vertically the band is added, so 3 * 187 + 20 = 581.
    const Case cases[] = {
        {1024, 768, 170, 207, 680, 207, {170, 510, 850}, 581, 2166},
        {152, 112, 25, 43, 100, 43, {25, 75, 125}, 89, 274},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const ScreenLayout layout = computeLayout(c.width, c.height);
        EXPECT_EQ(layout.mapCenterX, c.mapCenterX);
        EXPECT_EQ(layout.mapCenterY, c.mapCenterY);
        EXPECT_EQ(layout.sectionCenterX, c.sectionCenterX);
        EXPECT_EQ(layout.sectionCenterY, c.sectionCenterY);
        for (int image = 0; image < 3; ++image)
            EXPECT_EQ(layout.focusCenterX[image], c.focusCenterX[image]) << image;
        EXPECT_EQ(layout.focusCenterY, c.focusCenterY);
        // One tick per map row, section column and row of each focal image: 2H + 2W + 3 * 2H. For
        // 1024x768 that is 372 + 678 + 1116 = 2166.
        EXPECT_EQ(ticksPerTerm(layout), c.ticksPerTerm);
    }
}

// Whatever term, settings and size, a whole cycle leaves the box black; a
// disc that fills its corner leaves no box.
TEST(Layout, BoxOutsidePicturesStaysBlackThroughACycle) {
    const struct {
        std::int32_t width, height;
        bool room;
    } sizes[] = {{480, 360, false},  {640, 480, true},   {1024, 768, true},
                 {1600, 600, true},  {1920, 1080, true}, {320, 240, false}};
    for (const auto& size : sizes) {
        const ScreenLayout layout = computeLayout(size.width, size.height);
        ScreenBox box;
        ASSERT_EQ(boxOutsidePictures(layout, 64, 13, box), size.room) << size.width << "x" << size.height;
        // The box is read only after the call has reported room for it.
        if (!size.room) continue;
        EXPECT_EQ(box.right - box.left, 64);
        EXPECT_EQ(box.bottom - box.top, 13);
        // The memory raster draws no text, so counting lit pixels would not notice a box that
        // overlaps the captions; the band has to be checked separately.
        EXPECT_GE(box.top, captionBandHeight);
        for (const std::int32_t term : {0, 13}) {
            MemoryRaster raster(size.width, size.height, colorBlack);
            SaverSettings settings;
            ScreenLayout animationLayout;
            AnimationState state;
            Animation animation{settings, animationLayout, state};
            animationCreate(animation, raster, size.width, size.height, term);
            // Exactly one term's ticks, so the last one also ends the cycle and the count below
            // covers all five pictures, markers and crosses included.
            for (std::int64_t tick = 0; tick < ticksPerTerm(layout); ++tick) animationTick(animation);
            animationDestroy(animation);
            int lit = 0;
            for (int y = box.top; y < box.bottom; ++y) {
                for (int x = box.left; x < box.right; ++x) lit += raster.pixel(x, y) != colorBlack;
            }
            EXPECT_EQ(lit, 0) << size.width << "x" << size.height << " term " << term;
        }
    }
}

TEST(Layout, DiscRadiusKeepsTheDiscWholeWithItsLegend) {
    // Wherever halfWidth leaves four rows for the legend (4:3 and 5:4 among
    // them) the radius is halfWidth; elsewhere the legend gets a tenth of the
    // half height.
    const std::pair<std::pair<int, int>, int> cases[] = {
        {{1024, 768}, 169},  {{1280, 1024}, 212}, {{800, 600}, 132},   {{1600, 1200}, 265},
        {{1440, 900}, 198},  {{1920, 1080}, 238}, {{1920, 1200}, 265}, {{2560, 1080}, 238},
        {{3840, 2160}, 481}, {{152, 112}, 18},    {{152, 10}, 0},
    };
    // 1920x1080 has half width 319 but half height 264, so the radius is 264 - 26 = 238. On
    // 152x112 a tenth of 22 is only 2, so the four-row minimum applies and gives 18. A negative
    // half height gives radius 0.
    for (const auto& [size, radius] : cases) {
        SCOPED_TRACE(testing::Message() << size.first << "x" << size.second);
        EXPECT_EQ(computeLayout(size.first, size.second).mapRadius, radius);
    }
    // The steps 37 and 41 leave remainder 1 when divided by 6 and 4, so successive sizes pass
    // through every remainder of the grid divisions.
    for (int width = 60; width <= 8000; width += 37) {
        for (int height = 60; height <= 5000; height += 41) {
            const ScreenLayout layout = computeLayout(width, height);
            ASSERT_LE(layout.mapRadius, layout.halfWidth) << width << "x" << height;
            ASSERT_GE(layout.halfHeight - layout.mapRadius, 4) << width << "x" << height;
            if (layout.halfHeight - layout.halfWidth >= 4) {
                ASSERT_EQ(layout.mapRadius, layout.halfWidth);
            }
        }
    }
}

// Name, indices and formula as columns [left, right) of their rectangles.
TEST(Layout, CaptionFieldsKeepApartWithTheIndicesWhole) {
    const struct {
        int width, dpi, indicesWidth;
        CaptionPlaces expected;
    } cases[] = {
        // Room to spare: the thirds and sixths of every size that had it.
        {1024, 96, 95, {{0, 339}, {340, 594}, {510, 1019}}},
        {600, 96, 99, {{0, 199}, {200, 349}, {300, 599}}},
        // The indices would touch the formula: half a band's room on either
        // side of them.
        {600, 96, 100, {{0, 190}, {200, 310}, {310, 599}}},
        {444, 96, 93, {{0, 138}, {148, 251}, {251, 443}}},
        {1024, 192, 190, {{0, 320}, {340, 550}, {550, 1019}}},
        // No room from the second third: the indices move left.
        {120, 96, 102, {{0, 7}, {17, 129}, {129, 119}}},
        // Narrower than the indices: they start at the left edge alone.
        {80, 96, 102, {{0, -10}, {0, 112}, {112, 77}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " at " << c.dpi << ", indices " << c.indicesWidth);
        // At width 600 the indices start at 200 and the formula at 300: a width of 99 fits, while
        // 100 touches. The cell then becomes 200 + 100 + 10 = 310, the formula starts there and
        // the name stops at 190. At width 120 the indices start at 119 - 102 = 17.
        const CaptionPlaces places = placeCaptions(computeLayout(c.width, 300, c.dpi), c.indicesWidth);
        const CaptionSpan got[] = {places.name, places.indices, places.formula};
        const CaptionSpan want[] = {c.expected.name, c.expected.indices, c.expected.formula};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(got[i].left, want[i].left) << i;
            EXPECT_EQ(got[i].right, want[i].right) << i;
        }
    }
    // Everywhere: the name ends before the indices, the indices' cell ends by
    // the formula's start and, where the band holds them, inside it.
    for (int dpi : {96, 192}) {
        for (int width = 1; width <= 1400; width += 3) {
            const ScreenLayout layout = computeLayout(width, 300, dpi);
            for (int indices = 1; indices <= 320; indices += 7) {
                const CaptionPlaces p = placeCaptions(layout, indices);
                ASSERT_LT(p.name.right, p.indices.left) << width << " " << indices;
                ASSERT_GE(p.indices.left, 0);
                ASSERT_LE(p.indices.left + indices, p.formula.left) << width << " " << indices;
                ASSERT_GE(p.indices.right - p.indices.left, indices);
                // Indices wider than the window cannot fit whole, so the right edge is checked
                // only for those that could.
                if (indices <= width) {
                    ASSERT_LE(p.indices.left + indices, width) << width << " " << indices;
                }
                ASSERT_LE(p.formula.right, width);
            }
        }
    }
}

TEST(Layout, CaptionBandScalesWithDpi) {
    // Band and cell are 20 and 16 scaled by dpi / 96, so 120 dpi gives 25 and 20. The results stay
    // within 10 to 200 and 8 to 160, which is why 20 dpi matches 48 and 5000 matches 960.
    const int cases[][3] = {
        // dpi, band, text cell
        {96, 20, 16}, {120, 25, 20}, {144, 30, 24}, {192, 40, 32}, {288, 60, 48},
        {48, 10, 8},  {20, 10, 8},   {960, 200, 160}, {5000, 200, 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(captionBandHeightAt(c[0]), c[1]);
        EXPECT_EQ(captionCellHeightAt(c[0]), c[2]);
        const ScreenLayout layout = computeLayout(1024, 768, c[0]);
        EXPECT_EQ(layout.captionBand, c[1]);
        EXPECT_EQ(layout.unitY, (768 - c[1]) / 4);
        EXPECT_EQ(layout.mapCenterY, layout.unitY + c[1]);
        EXPECT_EQ(layout.focusCenterY, 3 * layout.unitY + c[1]);
    }
    // Leaving out the dpi must give the same layout as 96.
    const ScreenLayout standard = computeLayout(1024, 768);
    EXPECT_EQ(standard.captionBand, 20);
    EXPECT_EQ(standard.mapCenterY, 207);
}

}  // namespace
}  // namespace ondelis
