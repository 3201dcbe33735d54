#pragma once

// One table of pixel lines that every drawing surface must draw alike: the
// memory raster's tests and the GDI surface's tests under Wine both run it
// and compare the whole area with the pixels given here.

#include <climits>
#include <vector>

#include "animation/surface.h"

namespace ondelis {
namespace pixel_line_cases {

constexpr int areaWidth = 16;
constexpr int areaHeight = 9;

struct PixelLineCase {
    int x, y;
    LineAxis axis;
    int count;
};

// Inside the area, starting before it, running past its edge, wholly off it,
// empty, and a start so far right that its end is past the largest int.
inline const PixelLineCase cases[] = {
    {2, 3, LineAxis::row, 10},          {2, 3, LineAxis::column, 5}, {-4, 1, LineAxis::row, 9},
    {5, -3, LineAxis::column, 7},       {12, 6, LineAxis::row, 8},   {3, 4, LineAxis::column, 8},
    {-20, 2, LineAxis::row, 5},         {1, 9, LineAxis::row, 4},    {0, 0, LineAxis::row, 0},
    {INT_MAX - 2, 2, LineAxis::row, 6},
};

// Distinct colours, so that an order or an offset shows.
inline std::vector<Color> colorsOf(const PixelLineCase& c) {
    std::vector<Color> colors;
    for (int k = 0; k < c.count; ++k) colors.push_back(0x00102030u + 0x00010203u * static_cast<Color>(k));
    return colors;
}

// The area, row by row from black, after the line: each colour where its
// pixel lies on the area, nothing elsewhere. Positions are worked out in a
// wider type, so that none wraps round into the area.
inline std::vector<Color> expectedArea(const PixelLineCase& c) {
    std::vector<Color> area(static_cast<std::size_t>(areaWidth) * areaHeight, colorBlack);
    const std::vector<Color> colors = colorsOf(c);
    const bool row = c.axis == LineAxis::row;
    for (int k = 0; k < c.count; ++k) {
        const long long x = static_cast<long long>(c.x) + (row ? k : 0);
        const long long y = static_cast<long long>(c.y) + (row ? 0 : k);
        if (x >= 0 && x < areaWidth && y >= 0 && y < areaHeight)
            area[static_cast<std::size_t>(y * areaWidth + x)] = colors[static_cast<std::size_t>(k)];
    }
    return area;
}

}  // namespace pixel_line_cases
}  // namespace ondelis
