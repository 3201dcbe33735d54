/*
 * Draws on a GDI device context and remembers the pen, brush, font, colours, area and line
 * position, so that takeOver can set them all on the context again. Runs of pixels pass through
 * setPixelLine, which fills a one-pixel-thick memory bitmap and blits it, or falls back to
 * drawWithoutBitmap when no bitmap can be had. The two bitmaps, one for rows and one for columns,
 * are kept between calls and grow on demand. Text comes in as UTF-8 and is widened for each call.
 * detach frees the bitmaps and the clip region, but neither the context nor the pens.
 */
#include "host/win32/gdi_surface.h"

#include <string>

namespace ondelis {

PenHandle GdiSurface::createPen(Color color) {
    return reinterpret_cast<PenHandle>(CreatePen(PS_SOLID, 1, color));
}

// Another pen must be selected first: GDI does not delete a pen that a context still holds, and
// pen_ would keep the handle for the next takeOver.
void GdiSurface::deletePen(PenHandle pen) { DeleteObject(reinterpret_cast<HGDIOBJ>(pen)); }

void GdiSurface::selectPen(PenHandle pen) {
    pen_ = reinterpret_cast<HGDIOBJ>(pen);
    SelectObject(dc_, pen_);
}

void GdiSurface::selectWhitePen() {
    pen_ = GetStockObject(WHITE_PEN);
    SelectObject(dc_, pen_);
}

void GdiSurface::selectBlackPen() {
    pen_ = GetStockObject(BLACK_PEN);
    SelectObject(dc_, pen_);
}

void GdiSurface::selectBlackBrush() {
    brush_ = GetStockObject(BLACK_BRUSH);
    SelectObject(dc_, brush_);
}

void GdiSurface::selectSystemFont() {
    font_ = captionFont_ ? static_cast<HGDIOBJ>(captionFont_) : GetStockObject(SYSTEM_FONT);
    SelectObject(dc_, font_);
}

// Takes effect on the context only at the next takeOver. The region is in device coordinates,
// which the viewport origin does not shift, and leaves out its right and bottom edges: left 100
// and width 50 cover columns 100 to 149.
void GdiSurface::setArea(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    if (clip_) DeleteObject(clip_);
    clip_ = CreateRectRgn(left, top, left + width, top + height);
}

void GdiSurface::takeOver() {
    SetViewportOrgEx(dc_, left_, top_, nullptr);
    SelectClipRgn(dc_, clip_);  // the DC takes a copy; null clips nothing
    SelectObject(dc_, pen_);
    SelectObject(dc_, brush_);
    SelectObject(dc_, font_);
    SetBkColor(dc_, backgroundColor_);
    SetTextColor(dc_, textColor_);
    MoveToEx(dc_, position_.x, position_.y, nullptr);
}

void GdiSurface::setPixel(int x, int y, Color color) { SetPixelV(dc_, x, y, color); }

namespace {

// A 32-bit DIB pixel is 0x00RRGGBB; a COLORREF is 0x00BBGGRR.
std::uint32_t dibPixel(Color c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }

}  // namespace

void GdiSurface::detach() {
    release(rowBitmap_);
    release(columnBitmap_);
    if (clip_) DeleteObject(clip_);
    clip_ = nullptr;
}

void GdiSurface::release(LineBitmap& line) {
    if (line.dc) {
        // A bitmap cannot be deleted while a context holds it, so the context's first one goes
        // back in.
        if (line.original) SelectObject(line.dc, line.original);
        DeleteDC(line.dc);
    }
    if (line.bitmap) DeleteObject(line.bitmap);
    line = LineBitmap{};
}

// Makes the bitmap hold at least count pixels and never shrinks it: with room for 800, a request
// for 480 returns at once. When growing fails, the old bitmap stays selected with its old
// capacity, so shorter lines still work.
bool GdiSurface::reserve(LineBitmap& line, LineAxis axis, int count) {
    if (line.capacity >= count) return true;
    if (!line.dc) {
        line.dc = CreateCompatibleDC(dc_);
        if (!line.dc) return false;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    const bool column = axis == LineAxis::column;
    info.bmiHeader.biWidth = column ? 1 : count;
    info.bmiHeader.biHeight = column ? -count : -1;  // top-down: pixel k is row or column k
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(line.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        return false;
    }
    HGDIOBJ previous = SelectObject(line.dc, bitmap);
    if (!previous || previous == HGDI_ERROR) {
        DeleteObject(bitmap);
        return false;
    }
    // Only the first time is previous the context's own bitmap, which release needs; later it is
    // our smaller one, now deselected and free to go.
    if (line.bitmap)
        DeleteObject(line.bitmap);
    else
        line.original = previous;
    line.bitmap = bitmap;
    line.bits = static_cast<std::uint32_t*>(bits);
    line.capacity = count;
    return true;
}

void GdiSurface::setPixelLine(int x, int y, LineAxis axis, const Color* colors, int count) {
    if (count <= 0) return;
    const bool column = axis == LineAxis::column;
    LineBitmap& line = column ? columnBitmap_ : rowBitmap_;
    if (!reserve(line, axis, count)) {
        drawWithoutBitmap(x, y, axis, colors, count);
        return;
    }
    GdiFlush();  // the bits are not written while GDI may still read them
    for (int k = 0; k < count; ++k) line.bits[k] = dibPixel(colors[k]);
    // The bitmap may be longer than this line, so only its first count pixels are copied.
    BitBlt(dc_, x, y, column ? 1 : count, column ? count : 1, line.dc, 0, 0, SRCCOPY);
}

// Needs no GDI object, only lineBits_, which grows and is reused. The positive height makes the
// image bottom-up: in a column of 3, colors[0] goes to index 2.
void GdiSurface::drawWithoutBitmap(int x, int y, LineAxis axis, const Color* colors, int count) {
    const auto length = static_cast<std::size_t>(count);
    if (lineBits_.size() < length) lineBits_.resize(length);
    const bool column = axis == LineAxis::column;
    // A bottom-up column lists its pixels from the bottom.
    for (std::size_t k = 0; k < length; ++k) lineBits_[column ? length - 1 - k : k] = dibPixel(colors[k]);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = column ? 1 : count;
    info.bmiHeader.biHeight = column ? count : 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const DWORD width = column ? 1 : static_cast<DWORD>(count);
    const DWORD height = column ? static_cast<DWORD>(count) : 1;
    SetDIBitsToDevice(dc_, x, y, width, height, 0, 0, 0, height, lineBits_.data(), &info, DIB_RGB_COLORS);
}

void GdiSurface::moveTo(int x, int y) {
    position_ = {x, y};
    MoveToEx(dc_, x, y, nullptr);
}

void GdiSurface::lineTo(int x, int y) {
    position_ = {x, y};
    LineTo(dc_, x, y);
}

void GdiSurface::rectangle(int left, int top, int right, int bottom) {
    Rectangle(dc_, left, top, right, bottom);
}

void GdiSurface::setBackgroundColor(Color color) {
    backgroundColor_ = color;
    SetBkColor(dc_, color);
}

void GdiSurface::setTextColor(Color color) {
    textColor_ = color;
    SetTextColor(dc_, color);
}

void GdiSurface::drawText(const char* utf8, const TextRect& rect) {
    // The length counts the terminator, so 0 means failure and an empty text gives 1.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (length <= 0) return;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), length);
    RECT box = {rect.left, rect.top, rect.right, rect.bottom};
    // Without DT_MODIFYSTRING the ellipsis never reaches the caller's text.
    DrawTextExW(dc_, wide.data(), -1, &box, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, nullptr);
}

int GdiSurface::textWidth(const char* utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (length <= 1) return 0;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), length);
    RECT box = {0, 0, 0, 0};
    // DT_CALCRECT draws nothing and only widens the box to fit the text in the currently selected
    // font.
    DrawTextExW(dc_, wide.data(), -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT, nullptr);
    return box.right > box.left ? static_cast<int>(box.right - box.left) : 0;
}

}  // namespace ondelis
