#pragma once

// Tables of drawing that every drawing surface must do alike: the memory
// raster's tests and the GDI surface's tests under Wine both run them and
// compare what they drew with the pixels given here.

#include <climits>
#include <cstddef>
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

namespace surface_rule_cases {

// Every case draws on an area of this size, black at first.
constexpr int areaWidth = 64;
constexpr int areaHeight = 40;

struct Probe {
    int x, y;
    Color color;
};

struct SurfaceRuleCase {
    const char* what;
    void (*draw)(DrawingSurface& surface);
    std::vector<Probe> probes;  // pixels the drawing must leave so
};

inline void addColumn(std::vector<Probe>& probes, int x, int top, int bottom, Color color) {
    for (int y = top; y < bottom; ++y) probes.push_back({x, y, color});
}

inline void drawCyanLine(DrawingSurface& surface, bool thenAcross) {
    const PenHandle cyan = surface.createPen(colorCyan);
    surface.selectPen(cyan);
    surface.moveTo(10, 5);
    surface.lineTo(10, 15);
    if (thenAcross) surface.lineTo(14, 15);
    surface.selectBlackPen();
    surface.deletePen(cyan);
}

inline std::vector<SurfaceRuleCase> cases() {
    std::vector<SurfaceRuleCase> all;
    all.push_back({"a pixel sets its colour; one off the area is ignored",
                   [](DrawingSurface& s) {
                       s.setPixel(3, 4, 0x00123456);
                       s.setPixel(-1, 0, colorWhite);
                       s.setPixel(areaWidth, 0, colorWhite);
                   },
                   {{3, 4, 0x00123456}, {0, 0, colorBlack}, {areaWidth - 1, 0, colorBlack}}});

    std::vector<Probe> line;
    addColumn(line, 10, 0, 5, colorBlack);
    addColumn(line, 10, 5, 15, colorCyan);
    addColumn(line, 10, 15, areaHeight, colorBlack);
    all.push_back(
        {"a line paints its start and not its end", [](DrawingSurface& s) { drawCyanLine(s, false); }, line});

    all.push_back({"the end of a line becomes the current position",
                   [](DrawingSurface& s) { drawCyanLine(s, true); },
                   {{10, 14, colorCyan},
                    {10, 15, colorCyan},
                    {13, 15, colorCyan},
                    {14, 15, colorBlack},
                    {10, 16, colorBlack}}});

    // The magenta pixels show the fill inside and what lies just outside.
    all.push_back({"a rectangle: outline by the pen, fill by the brush, right and bottom left out",
                   [](DrawingSurface& s) {
                       for (const Probe& p : {Probe{30, 9, 0}, Probe{40, 18, 0}, Probe{39, 19, 0}})
                           s.setPixel(p.x, p.y, colorMagenta);
                       s.selectWhitePen();
                       s.selectBlackBrush();
                       s.rectangle(20, 0, 40, 19);
                       s.selectBlackPen();
                   },
                   {{20, 0, colorWhite},
                    {39, 0, colorWhite},
                    {20, 18, colorWhite},
                    {39, 18, colorWhite},
                    {30, 9, colorBlack},
                    {40, 18, colorMagenta},
                    {39, 19, colorMagenta},
                    {19, 9, colorBlack}}});
    return all;
}

}  // namespace surface_rule_cases
}  // namespace ondelis
