// The GDI surface on a memory bitmap: the drawing rules, pixel lines and text.

#include <windows.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "../animation/surface_cases.h"
#include "host/win32/gdi_surface.h"
#include "host_check.h"

namespace ondelis {
namespace host_tests {

// A 32-bit memory bitmap that a GdiSurface draws on.
struct MemoryCanvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // The bitmap that the device context held at first; it is put back before the canvas's own
    // bitmap is deleted.
    HGDIOBJ previous = nullptr;

    MemoryCanvas(int width, int height) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height makes the bitmap top-down, with row 0 first in memory.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // A new memory context holds only a 1 by 1 monochrome bitmap, so drawing needs this one
        // selected.
        previous = SelectObject(dc, bitmap);
        // Starts all black. At 4 bytes a pixel the rows need no padding, so the product is the
        // whole size.
        std::memset(bits, 0, static_cast<std::size_t>(width) * height * 4);
    }
    ~MemoryCanvas() {
        // The order matters: GDI does not delete a bitmap that is still selected into a context.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
};

void gdiSurfaceFollowsTheDeviceRules() {
    using namespace surface_rule_cases;
    for (const SurfaceRuleCase& c : cases()) {
        // Each case gets a new canvas, so nothing drawn by one case reaches the probes of the
        // next. The surface is declared after the canvas and therefore destroyed first, while the
        // context still exists.
        MemoryCanvas canvas(areaWidth, areaHeight);
        GdiSurface surface;
        surface.attach(canvas.dc);
        c.draw(surface);
        for (const Probe& p : c.probes)
            expect(canvas.at(p.x, p.y) == p.color, c.what, canvas.at(p.x, p.y), p.color, __LINE__);
    }
    // A pen that was never drawn with must still be creatable and deletable.
    MemoryCanvas canvas(1, 1);
    GdiSurface surface;
    surface.attach(canvas.dc);
    const PenHandle cyan = surface.createPen(colorCyan);
    EXPECT_EQ(cyan != 0, true);
    surface.deletePen(cyan);
}

// One call for a line of pixels sets what the raster's table expects, and
// so does a setPixel() per pixel: the colours in their order and the pixels
// off the bitmap left out.
void gdiPixelLineSetsWhatSetPixelSets() {
    using namespace pixel_line_cases;
    for (const PixelLineCase& c : cases) {
        const std::vector<Color> colors = colorsOf(c);
        const std::vector<Color> expected = expectedArea(c);
        MemoryCanvas line(areaWidth, areaHeight), pixels(areaWidth, areaHeight);
        GdiSurface lineSurface, pixelSurface;
        lineSurface.attach(line.dc);
        pixelSurface.attach(pixels.dc);
        lineSurface.setPixelLine(c.x, c.y, c.axis, colors.data(), c.count);
        const bool row = c.axis == LineAxis::row;
        for (int k = 0; k < c.count; ++k) {
            // Widened before adding, since a line may start near INT_MAX: with x = 2147483647 and
            // k = 1 the sum no longer fits an int, and that pixel is skipped below.
            const long long x = static_cast<long long>(c.x) + (row ? k : 0);
            const long long y = static_cast<long long>(c.y) + (row ? 0 : k);
            if (x <= INT_MAX && y <= INT_MAX)
                pixelSurface.setPixel(static_cast<int>(x), static_cast<int>(y),
                                      colors[static_cast<std::size_t>(k)]);
        }
        // Differences are counted over the area and checked once, so a bad case prints one message
        // for each canvas instead of one for each pixel.
        int lineDiffers = 0, pixelsDiffer = 0;
        for (int y = 0; y < areaHeight; ++y)
            for (int x = 0; x < areaWidth; ++x) {
                // The expected colours lie row by row, so (x, y) is at y * areaWidth + x.
                const Color want = expected[static_cast<std::size_t>(y * areaWidth + x)];
                lineDiffers += line.at(x, y) != want;
                pixelsDiffer += pixels.at(x, y) != want;
            }
        EXPECT_EQ(lineDiffers, 0);
        EXPECT_EQ(pixelsDiffer, 0);
    }
}

// The UTF-8 text shows as the same glyphs as its UTF-16 form, whatever the
// code page; the cells are filled with the background colour.
void gdiSurfaceDrawsGreekText() {
    const char utf8[] = "\xCF\x81 \xCF\x88 \xCE\xA8 \xCE\xBB \xCF\x80";  // ρ ψ Ψ λ π
    // The spaces also end the hex escapes, which would otherwise take in a following hex digit.
    wchar_t wide[] = L"\x03C1 \x03C8 \x03A8 \x03BB \x03C0";
    const TextRect rect = {0, 0, 120, 18};

    MemoryCanvas drawn(120, 20), reference(120, 20), questionMarks(120, 20);
    GdiSurface surface;
    surface.attach(drawn.dc);
    surface.selectCaptionFont();
    surface.setBackgroundColor(0x00000080);
    surface.setTextColor(colorYellow);
    surface.drawText(utf8, rect);

    // The comparison is pixel by pixel, so both canvases need the font and colours that the
    // surface uses.
    for (MemoryCanvas* canvas : {&reference, &questionMarks}) {
        SelectObject(canvas->dc, GetStockObject(SYSTEM_FONT));
        SetBkColor(canvas->dc, 0x00000080);
        SetTextColor(canvas->dc, colorYellow);
    }
    RECT box = {rect.left, rect.top, rect.right, rect.bottom};
    // These have to match the surface's own way of drawing, or the glyphs would land on other
    // pixels.
    const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    DrawTextExW(reference.dc, wide, -1, &box, flags, nullptr);
    // What the five letters would look like if a code page without Greek had replaced them.
    wchar_t asQuestionMarks[] = L"? ? ? ? ?";
    DrawTextExW(questionMarks.dc, asQuestionMarks, -1, &box, flags, nullptr);

    int differing = 0, differingFromQuestionMarks = 0, yellow = 0, background = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 120; ++x) {
            differing += drawn.at(x, y) != reference.at(x, y);
            differingFromQuestionMarks += drawn.at(x, y) != questionMarks.at(x, y);
            yellow += drawn.at(x, y) == colorYellow;
            background += drawn.at(x, y) == 0x00000080;
        }
    EXPECT_EQ(differing, 0);
    // Guards against the surface and the reference both having lost the letters.
    EXPECT_EQ(differingFromQuestionMarks > 0, true);
    // Two blank canvases would agree as well, so text and background must both be present.
    EXPECT_EQ(yellow > 0, true);
    EXPECT_EQ(background > 0, true);
}

void gdiSurfaceLeavesALongTextWhole() {
    MemoryCanvas canvas(40, 20);
    GdiSurface surface;
    surface.attach(canvas.dc);
    // A writable array, so that an ellipsis written back into the caller's text would show in the
    // check.
    char text[] = "a caption far too wide for its narrow rectangle";
    surface.drawText(text, TextRect{0, 0, 30, 18});
    EXPECT_TEXT(text, "a caption far too wide for its narrow rectangle");
    // x = 35 lies right of the rectangle's edge at 30 but still on the 40-pixel canvas, so it must
    // keep its initial black.
    EXPECT_EQ(canvas.at(35, 9), 0u);  // clipped to the rectangle
}

}  // namespace host_tests
}  // namespace ondelis
