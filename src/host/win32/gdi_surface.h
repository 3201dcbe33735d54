#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "animation/surface.h"

namespace ondelis {

// The drawing surface on a GDI device context. The saver window's class has
// its own DC, so selections and colours persist from tick to tick.
class GdiSurface final : public DrawingSurface {
public:
    void attach(HDC dc) { dc_ = dc; }
    HDC dc() const { return dc_; }

    PenHandle createPen(Color color) override;
    void deletePen(PenHandle pen) override;
    void selectPen(PenHandle pen) override;
    void selectWhitePen() override;
    void selectBlackPen() override;
    void selectBlackBrush() override;
    void selectSystemFont() override;

    void setPixel(int x, int y, Color color) override;
    // One SetDIBitsToDevice of a one-pixel-high or one-pixel-wide bitmap.
    void setPixelLine(int x, int y, LineAxis axis, const Color* colors, int count) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void rectangle(int left, int top, int right, int bottom) override;

    void setBackgroundColor(Color color) override;
    void setTextColor(Color color) override;
    // UTF-8 becomes UTF-16 here, so the Greek letters show whatever the
    // system's code page.
    void drawText(const char* utf8, const TextRect& rect) override;

private:
    HDC dc_ = nullptr;
    std::vector<std::uint32_t> lineBits_;  // grows to the longest line, then stays
};

}  // namespace ondelis
