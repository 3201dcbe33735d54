/*
 * Keeps a picture in a vector of colours and gives pens, lines and rectangles by setting single
 * pixels. The drawing methods all end in setPixel, which clips to the raster and widens the dirty
 * box, so callers may pass coordinates off the area. takeDirty hands that box to the host and
 * starts a new one. Selected pen, brush and current position persist between calls, so they must
 * be set before lineTo or rectangle.
 */
#include "animation/memory_raster.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace ondelis {

// The background fill does not mark anything dirty; a host has to show the first full picture
// itself.
MemoryRaster::MemoryRaster(int width, int height, Color background)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), background) {}

DirtyRect MemoryRaster::takeDirty() {
    const DirtyRect taken = dirty_;
    dirty_ = DirtyRect{};
    return taken;
}

// Callers pass a box already clipped to the raster.
void MemoryRaster::markDirty(int left, int top, int right, int bottom) {
    if (dirty_.empty()) {
        // Replaces rather than unites: the empty box's zeros would stretch a first pixel at (50,
        // 40) to a box from (0, 0).
        dirty_ = DirtyRect{left, top, right, bottom};
        return;
    }
    if (left < dirty_.left) dirty_.left = left;
    if (top < dirty_.top) dirty_.top = top;
    if (right > dirty_.right) dirty_.right = right;
    if (bottom > dirty_.bottom) dirty_.bottom = bottom;
}

PenHandle MemoryRaster::createPen(Color color) {
    PenHandle pen = nextPen_++;
    pens_[pen] = color;
    return pen;
}

void MemoryRaster::deletePen(PenHandle pen) { pens_.erase(pen); }

void MemoryRaster::selectPen(PenHandle pen) {
    auto found = pens_.find(pen);
    // The colour is copied, so deleting a selected pen leaves its colour in use; an unknown handle
    // keeps the previous one.
    if (found != pens_.end()) penColor_ = found->second;
}

void MemoryRaster::selectWhitePen() { penColor_ = colorWhite; }
void MemoryRaster::selectBlackPen() { penColor_ = colorBlack; }
void MemoryRaster::selectBlackBrush() { brushBlack_ = true; }
void MemoryRaster::selectCaptionFont() {}

void MemoryRaster::setPixel(int x, int y, Color color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = color & 0x00FFFFFF;
    markDirty(x, y, x + 1, y + 1);
}

void MemoryRaster::setPixelLine(int x, int y, LineAxis axis, const Color* colors, int count) {
    const int dx = axis == LineAxis::row ? 1 : 0;
    const int dy = 1 - dx;
    for (int k = 0; k < count; ++k) {
        // 64-bit, so that a line running past the largest coordinate ends
        // off the area instead of wrapping onto it.
        const std::int64_t px = static_cast<std::int64_t>(x) + static_cast<std::int64_t>(k) * dx;
        const std::int64_t py = static_cast<std::int64_t>(y) + static_cast<std::int64_t>(k) * dy;
        // Later pixels lie further out still. A negative start goes on instead: with x = -3 in a
        // row, colors[3] lands in column 0.
        if (px >= width_ || py >= height_) return;
        setPixel(static_cast<int>(px), static_cast<int>(py), colors[k]);
    }
}

void MemoryRaster::moveTo(int x, int y) {
    currentX_ = x;
    currentY_ = y;
}

// A Bresenham walk from the current position that paints every pixel but the
// end point. Axis-parallel lines, the only ones whose pixels matter for exact
// comparison, come out the same as the device interface's.
void MemoryRaster::lineTo(int x, int y) {
    int x0 = currentX_;
    int y0 = currentY_;
    const int dx = std::abs(x - x0);
    const int dy = std::abs(y - y0);
    const int stepX = x0 < x ? 1 : -1;
    const int stepY = y0 < y ? 1 : -1;
    int error = (dx > dy ? dx : -dy) / 2;
    while (x0 != x || y0 != y) {
        setPixel(x0, y0, penColor_);
        // Both tests need the error from before either step, so one pass can move diagonally: (0,
        // 0) to (3, 1) paints (0, 0), (1, 0) and (2, 1).
        const int before = error;
        if (before > -dx) {
            error -= dy;
            x0 += stepX;
        }
        if (before < dy) {
            error += dx;
            y0 += stepY;
        }
    }
    moveTo(x, y);
}

void MemoryRaster::rectangle(int left, int top, int right, int bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (right - left < 1 || bottom - top < 1) return;
    const Color fill = brushBlack_ ? colorBlack : colorWhite;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            // The outline lies inside the box, so one up to two pixels wide or high is all pen
            // colour.
            const bool edge = y == top || y == bottom - 1 || x == left || x == right - 1;
            setPixel(x, y, edge ? penColor_ : fill);
        }
    }
}

}  // namespace ondelis
