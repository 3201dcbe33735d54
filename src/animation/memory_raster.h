#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "animation/surface.h"

namespace ondelis {

// One rendered glyph: an 8-bit coverage bitmap placed relative to the pen
// position on the baseline.
struct GlyphBitmap {
    int advance = 0;  // pixels to the next glyph
    int left = 0;     // from the pen position to the bitmap's first column
    int top = 0;      // from the baseline up to the bitmap's first row
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;  // width x height, row by row
};

// The font a raster sets its text in.
class RasterFont {
public:
    virtual ~RasterFont() = default;
    virtual int cellHeight() const = 0;  // height of a text cell
    virtual int ascent() const = 0;      // baseline, from the cell's top
    virtual const GlyphBitmap& glyph(char32_t codepoint) = 0;
};

// The part of a raster that drawing changed: columns left .. right - 1 and
// rows top .. bottom - 1; empty when right <= left.
struct DirtyRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

// A drawing surface in memory, with the device interface's rules.
class MemoryRaster final : public DrawingSurface {
public:
    MemoryRaster(int width, int height, Color background = colorBlack);

    // Text is set in this font; without one, drawText() changes nothing.
    void setFont(RasterFont* font) { font_ = font; }

    int width() const { return width_; }
    int height() const { return height_; }
    Color pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    const std::vector<Color>& pixels() const { return pixels_; }
    int livePens() const { return static_cast<int>(pens_.size()); }

    // The bounding box of every pixel written since the last call, which a
    // host copies to its screen; the box starts empty again.
    DirtyRect takeDirty();

    PenHandle createPen(Color color) override;
    void deletePen(PenHandle pen) override;
    void selectPen(PenHandle pen) override;
    void selectWhitePen() override;
    void selectBlackPen() override;
    void selectBlackBrush() override;
    void selectSystemFont() override;

    void setPixel(int x, int y, Color color) override;
    void setPixelLine(int x, int y, LineAxis axis, const Color* colors, int count) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void rectangle(int left, int top, int right, int bottom) override;

    void setBackgroundColor(Color color) override { background_ = color; }
    void setTextColor(Color color) override { textColor_ = color; }
    void drawText(const char* utf8, const TextRect& rect) override;
    // 0 without a font.
    int textWidth(const char* utf8) override;

private:
    void markDirty(int left, int top, int right, int bottom);

    int width_;
    int height_;
    std::vector<Color> pixels_;
    std::map<PenHandle, Color> pens_;
    PenHandle nextPen_ = 1;
    Color penColor_ = colorBlack;  // a new surface has the stock black pen
    bool brushBlack_ = false;      // the default brush is white
    int currentX_ = 0;
    int currentY_ = 0;
    Color background_ = colorWhite;
    Color textColor_ = colorBlack;
    RasterFont* font_ = nullptr;
    DirtyRect dirty_;
};

}  // namespace ondelis
