#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "animation/memory_raster.h"
#include "surface_cases.h"

namespace ondelis {
namespace {

using pixel_line_cases::colorsOf;
using pixel_line_cases::expectedArea;
using pixel_line_cases::PixelLineCase;

// The device's rules for pixels, lines and rectangles, as the GDI surface
// keeps them.
TEST(MemoryRaster, FollowsTheDeviceRules) {
    using namespace surface_rule_cases;
    for (const SurfaceRuleCase& c : cases()) {
        MemoryRaster raster(areaWidth, areaHeight);
        c.draw(raster);
        for (const Probe& p : c.probes)
            EXPECT_EQ(raster.pixel(p.x, p.y), p.color) << c.what << " at " << p.x << "," << p.y;
    }
}

// A line of pixels sets what the shared table expects, and so does one
// setPixel() per pixel of it.
TEST(MemoryRaster, PixelLineSetsWhatSetPixelSets) {
    for (const PixelLineCase& c : pixel_line_cases::cases) {
        const std::vector<Color> colors = colorsOf(c);
        const std::vector<Color> expected = expectedArea(c);
        MemoryRaster line(pixel_line_cases::areaWidth, pixel_line_cases::areaHeight);
        MemoryRaster pixels(pixel_line_cases::areaWidth, pixel_line_cases::areaHeight);
        line.setPixelLine(c.x, c.y, c.axis, colors.data(), c.count);
        for (int k = 0; k < c.count; ++k) {
            const bool row = c.axis == LineAxis::row;
            const long long x = static_cast<long long>(c.x) + (row ? k : 0);
            const long long y = static_cast<long long>(c.y) + (row ? 0 : k);
            if (x <= INT_MAX && y <= INT_MAX)
                pixels.setPixel(static_cast<int>(x), static_cast<int>(y),
                                colors[static_cast<std::size_t>(k)]);
        }
        EXPECT_EQ(line.pixels(), expected) << "line from " << c.x << "," << c.y;
        EXPECT_EQ(pixels.pixels(), expected) << "pixels from " << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace ondelis
