#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "animation/memory_raster.h"

namespace ondelis {
namespace {

// A line of pixels sets exactly what one setPixel() per pixel sets: inside
// the area, starting before it, running past its edge, and wholly off it.
TEST(MemoryRaster, PixelLineSetsWhatSetPixelSets) {
    struct Case {
        int x, y;
        LineAxis axis;
        int count;
    };
    const Case cases[] = {
        {2, 3, LineAxis::row, 10},          {2, 3, LineAxis::column, 5}, {-4, 1, LineAxis::row, 9},
        {5, -3, LineAxis::column, 7},       {12, 6, LineAxis::row, 8},   {3, 4, LineAxis::column, 8},
        {-20, 2, LineAxis::row, 5},         {1, 9, LineAxis::row, 4},    {0, 0, LineAxis::row, 0},
        {INT_MAX - 2, 2, LineAxis::row, 6},
    };
    for (const Case& c : cases) {
        std::vector<Color> colors;
        for (int k = 0; k < c.count; ++k) colors.push_back(0x00102030u + 0x00010203u * k);
        MemoryRaster line(16, 9);
        MemoryRaster pixels(16, 9);
        line.setPixelLine(c.x, c.y, c.axis, colors.data(), c.count);
        for (int k = 0; k < c.count; ++k) {
            const bool row = c.axis == LineAxis::row;
            const long long x = static_cast<long long>(c.x) + (row ? k : 0);
            const long long y = static_cast<long long>(c.y) + (row ? 0 : k);
            if (x <= INT_MAX && y <= INT_MAX)
                pixels.setPixel(static_cast<int>(x), static_cast<int>(y), colors[k]);
        }
        EXPECT_EQ(line.pixels(), pixels.pixels()) << "line from " << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace ondelis
