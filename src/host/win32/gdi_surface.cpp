#include "host/win32/gdi_surface.h"

#include <string>

namespace ondelis {

PenHandle GdiSurface::createPen(Color color) {
    return reinterpret_cast<PenHandle>(CreatePen(PS_SOLID, 1, color));
}

void GdiSurface::deletePen(PenHandle pen) { DeleteObject(reinterpret_cast<HGDIOBJ>(pen)); }

void GdiSurface::selectPen(PenHandle pen) { SelectObject(dc_, reinterpret_cast<HGDIOBJ>(pen)); }

void GdiSurface::selectWhitePen() { SelectObject(dc_, GetStockObject(WHITE_PEN)); }

void GdiSurface::selectBlackPen() { SelectObject(dc_, GetStockObject(BLACK_PEN)); }

void GdiSurface::selectBlackBrush() { SelectObject(dc_, GetStockObject(BLACK_BRUSH)); }

void GdiSurface::selectSystemFont() { SelectObject(dc_, GetStockObject(SYSTEM_FONT)); }

void GdiSurface::setPixel(int x, int y, Color color) { SetPixelV(dc_, x, y, color); }

void GdiSurface::setPixelLine(int x, int y, LineAxis axis, const Color* colors, int count) {
    if (count <= 0) return;
    const auto length = static_cast<std::size_t>(count);
    if (lineBits_.size() < length) lineBits_.resize(length);
    // A 32-bit DIB pixel is 0x00RRGGBB; a bottom-up column lists its pixels
    // from the bottom.
    const bool column = axis == LineAxis::column;
    for (std::size_t k = 0; k < length; ++k) {
        const Color c = colors[k];
        const std::uint32_t bits = ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
        lineBits_[column ? length - 1 - k : k] = bits;
    }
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

void GdiSurface::moveTo(int x, int y) { MoveToEx(dc_, x, y, nullptr); }

void GdiSurface::lineTo(int x, int y) { LineTo(dc_, x, y); }

void GdiSurface::rectangle(int left, int top, int right, int bottom) {
    Rectangle(dc_, left, top, right, bottom);
}

void GdiSurface::setBackgroundColor(Color color) { SetBkColor(dc_, color); }

void GdiSurface::setTextColor(Color color) { SetTextColor(dc_, color); }

void GdiSurface::drawText(const char* utf8, const TextRect& rect) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (length <= 0) return;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), length);
    RECT box = {rect.left, rect.top, rect.right, rect.bottom};
    // Without DT_MODIFYSTRING the ellipsis never reaches the caller's text.
    DrawTextExW(dc_, wide.data(), -1, &box, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, nullptr);
}

}  // namespace ondelis
