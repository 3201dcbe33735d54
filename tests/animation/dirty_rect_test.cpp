/*
 * Checks the box that MemoryRaster reports for what was drawn since the box was last taken. Small
 * drawings on a 20 x 10 raster are compared with exact bounds, then a whole animation term is run
 * and every pixel outside each tick's box is compared with its earlier colour. Both depend on
 * takeDirty() handing over the box and starting an empty one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "animation/animation.h"
#include "animation/memory_raster.h"

namespace ondelis {
namespace {

// Every glyph a 3 x 4 block on a 6-row cell, advance 4.
class SquareFont final : public RasterFont {
public:
    int cellHeight() const override { return 6; }
    int ascent() const override { return 5; }
    const GlyphBitmap& glyph(char32_t) override { return glyph_; }

private:
    // The 12 coverage bytes are the 3 x 4 pixels of the block, all fully inked.
    GlyphBitmap glyph_{4, 0, 4, 3, 4, std::vector<std::uint8_t>(12, 255)};
};

// The expected box is half open, with right and bottom one past the last changed pixel; {} stands
// for no change.
struct DirtyCase {
    const char* what;
    std::function<void(MemoryRaster&)> draw;
    DirtyRect expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's description in its
// messages.
void PrintTo(const DirtyCase& c, std::ostream* os) { *os << c.what; }

class DirtyBox : public testing::TestWithParam<DirtyCase> {};

TEST_P(DirtyBox, BoundsWhatWasDrawnAndStartsAfresh) {
    const DirtyCase& c = GetParam();
    SquareFont font;
    MemoryRaster raster(20, 10, colorBlack);
    raster.setFont(&font);
    c.draw(raster);
    const DirtyRect dirty = raster.takeDirty();
    // For an empty box just the emptiness counts, not which coordinates it carries.
    if (c.expected.empty()) {
        EXPECT_TRUE(dirty.empty());
    } else {
        EXPECT_EQ(dirty.left, c.expected.left);
        EXPECT_EQ(dirty.top, c.expected.top);
        EXPECT_EQ(dirty.right, c.expected.right);
        EXPECT_EQ(dirty.bottom, c.expected.bottom);
    }
    EXPECT_TRUE(raster.takeDirty().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirtyBox,
    testing::Values(DirtyCase{"nothing drawn", [](MemoryRaster&) {}, {}},
                    DirtyCase{"a pixel", [](MemoryRaster& r) { r.setPixel(3, 4, colorWhite); }, {3, 4, 4, 5}},
                    DirtyCase{"pixels off the area",
                              [](MemoryRaster& r) {
                                  // Column 20 and row 10 are the first ones past the raster.
                                  r.setPixel(-1, 2, colorWhite);
                                  r.setPixel(20, 2, colorWhite);
                                  r.setPixel(2, 10, colorWhite);
                              },
                              {}},
                    DirtyCase{"a column line leaves out its end",
                              [](MemoryRaster& r) {
                                  // Rows 1 to 7 are drawn, so the bottom bound 8 equals the end
                                  // row that the line leaves out.
                                  r.moveTo(5, 1);
                                  r.lineTo(5, 8);
                              },
                              {5, 1, 6, 8}},
                    DirtyCase{"two pixels far apart",
                              [](MemoryRaster& r) {
                                  // One box spans both: columns 1 to 17 and rows 2 to 8 give {1,
                                  // 2, 18, 9}.
                                  r.setPixel(1, 8, colorWhite);
                                  r.setPixel(17, 2, colorWhite);
                              },
                              {1, 2, 18, 9}},
                    DirtyCase{"a rectangle clipped at the right edge",
                              [](MemoryRaster& r) { r.rectangle(15, 0, 30, 3); },
                              {15, 0, 20, 3}},
                    DirtyCase{"text: its cell, clipped to the rectangle's width",
                              [](MemoryRaster& r) {
                                  // Two advances of 4 span columns 2 to 9, and the 6-row cell
                                  // centred in 8 rows starts at row 1. The box follows the cell,
                                  // not the smaller ink.
                                  r.drawText("ab", TextRect{2, 0, 20, 8});
                              },
                              {2, 1, 10, 7}}));

// Whatever a whole cycle changes tick by tick lies inside that tick's box, so
// a host that copies only the box misses nothing.
TEST(DirtyBox, CoversEveryPixelEachTickOfACycle) {
    SquareFont font;
    MemoryRaster raster(152, 112, colorBlack);
    raster.setFont(&font);
    Animation animation;
    const ScreenLayout& layout = animation.layout();
    animationCreate(animation, raster, 152, 112, 5);
    // Discards what creation marked, so the first tick is judged by its own box.
    raster.takeDirty();
    // Needs the layout that animationCreate() has filled in. The two extra ticks run past the end
    // of the term.
    const std::int64_t ticks = ticksPerTerm(layout) + 2;
    for (std::int64_t tick = 0; tick < ticks; ++tick) {
        const std::vector<Color> before = raster.pixels();
        animationTick(animation);
        const DirtyRect dirty = raster.takeDirty();
        int outside = 0;
        for (int y = 0; y < raster.height(); ++y) {
            for (int x = 0; x < raster.width(); ++x) {
                const bool inside = x >= dirty.left && x < dirty.right && y >= dirty.top && y < dirty.bottom;
                // The test is one-sided: a box larger than needed passes, a changed pixel outside
                // it does not. The factor 152 is the raster's width.
                if (!inside && raster.pixel(x, y) != before[static_cast<std::size_t>(y) * 152 + x]) ++outside;
            }
        }
        ASSERT_EQ(outside, 0) << "tick " << tick;
    }
    animationDestroy(animation);
}

}  // namespace
}  // namespace ondelis
