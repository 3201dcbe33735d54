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
    GdiSurface() = default;
    GdiSurface(const GdiSurface&) = delete;
    GdiSurface& operator=(const GdiSurface&) = delete;

    void attach(HDC dc) { dc_ = dc; }
    // Frees the line bitmaps and the clip region; the DC itself stays the
    // caller's to release.
    void detach();
    HDC dc() const { return dc_; }

    // Draws into the part of the DC at left, top in device coordinates, clipped
    // to width x height, when several surfaces share one DC; takeOver() before
    // drawing puts this surface's origin, clip, selections, colours and
    // current position into the DC. A surface alone on its DC needs neither.
    void setArea(int left, int top, int width, int height);
    void takeOver();
    // The font selectSystemFont() selects; null for the stock system font.
    void setCaptionFont(HFONT font) { captionFont_ = font; }

    PenHandle createPen(Color color) override;
    void deletePen(PenHandle pen) override;
    void selectPen(PenHandle pen) override;
    void selectWhitePen() override;
    void selectBlackPen() override;
    void selectBlackBrush() override;
    void selectSystemFont() override;

    void setPixel(int x, int y, Color color) override;
    // Written into a one-pixel-high or one-pixel-wide DIB section and copied
    // with one BitBlt.
    void setPixelLine(int x, int y, LineAxis axis, const Color* colors, int count) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void rectangle(int left, int top, int right, int bottom) override;

    void setBackgroundColor(Color color) override;
    void setTextColor(Color color) override;
    // UTF-8 becomes UTF-16 here, so the Greek letters show whatever the
    // system's code page.
    void drawText(const char* utf8, const TextRect& rect) override;
    // Measured by DrawTextExW itself, with drawText()'s flags.
    int textWidth(const char* utf8) override;

private:
    // A 32-bit top-down DIB section selected into a memory DC, kept from line
    // to line: the bits are written in place and nothing about the bitmap is
    // described or checked again per line, which a SetDIBitsToDevice of the
    // same pixels does each time. It grows to the longest line, then stays.
    struct LineBitmap {
        HDC dc = nullptr;
        HBITMAP bitmap = nullptr;
        HGDIOBJ original = nullptr;  // the memory DC's own bitmap, put back before deletion
        std::uint32_t* bits = nullptr;
        int capacity = 0;
    };

    bool reserve(LineBitmap& line, LineAxis axis, int count);
    static void release(LineBitmap& line);
    void drawWithoutBitmap(int x, int y, LineAxis axis, const Color* colors, int count);

    HDC dc_ = nullptr;
    int left_ = 0;
    int top_ = 0;
    HRGN clip_ = nullptr;
    HFONT captionFont_ = nullptr;
    // What this surface has put into the DC, as a fresh DC has it at first.
    HGDIOBJ pen_ = GetStockObject(BLACK_PEN);
    HGDIOBJ brush_ = GetStockObject(WHITE_BRUSH);
    HGDIOBJ font_ = GetStockObject(SYSTEM_FONT);
    COLORREF backgroundColor_ = 0x00FFFFFF;
    COLORREF textColor_ = 0x00000000;
    POINT position_ = {0, 0};
    LineBitmap rowBitmap_;
    LineBitmap columnBitmap_;
    std::vector<std::uint32_t> lineBits_;  // only when no bitmap could be made
};

}  // namespace ondelis
