#pragma once

#include <cstdint>

namespace ondelis {

// A colour as 0x00BBGGRR: red in the low byte.
using Color = std::uint32_t;

constexpr Color colorBlack = 0x00000000;
constexpr Color colorWhite = 0x00FFFFFF;
constexpr Color colorYellow = 0x0000FFFF;
constexpr Color colorMagenta = 0x00FF00FF;
constexpr Color colorCyan = 0x00FFFF00;

// Which way setPixelLine() runs from its first pixel.
enum class LineAxis { row, column };  // to the right; downward

// A pen created by a surface; 0 is no pen.
using PenHandle = std::uintptr_t;

struct TextRect {
    int left;
    int top;
    int right;
    int bottom;
};

// The drawing operations the pictures use, with the rules of the Windows
// graphics device interface:
// - pixels off the area are ignored;
// - a line paints its start point and not its end point, and its end becomes
//   the current position;
// - rectangle() outlines with the selected pen and fills with the selected
//   brush over columns left .. right - 1 and rows top .. bottom - 1;
// - drawText() sets one line of UTF-8 text left aligned and vertically centred
//   in its rectangle, clipped to it, ending in an ellipsis when too wide, each
//   character cell filled with the background colour;
// - textWidth() is the width that drawText() gives the whole line in the
//   selected font, so a rectangle at least that wide shows it with no
//   ellipsis;
// - a selection stays in effect until it is replaced.
// Results are not reported: the callers never test them.
class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;

    virtual PenHandle createPen(Color color) = 0;  // solid, one pixel wide
    virtual void deletePen(PenHandle pen) = 0;
    virtual void selectPen(PenHandle pen) = 0;
    virtual void selectWhitePen() = 0;    // the stock white pen
    virtual void selectBlackPen() = 0;    // the stock black pen
    virtual void selectBlackBrush() = 0;  // the stock black brush
    virtual void selectSystemFont() = 0;  // the stock system font

    virtual void setPixel(int x, int y, Color color) = 0;
    // count pixels from (x, y) along the axis set to colors[0 .. count - 1],
    // exactly as count setPixel() calls would set them.
    virtual void setPixelLine(int x, int y, LineAxis axis, const Color* colors, int count) = 0;
    virtual void moveTo(int x, int y) = 0;
    virtual void lineTo(int x, int y) = 0;
    virtual void rectangle(int left, int top, int right, int bottom) = 0;

    virtual void setBackgroundColor(Color color) = 0;
    virtual void setTextColor(Color color) = 0;
    virtual void drawText(const char* utf8, const TextRect& rect) = 0;
    virtual int textWidth(const char* utf8) = 0;
};

}  // namespace ondelis
