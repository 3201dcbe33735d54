#include "animation/layout.h"

#include <algorithm>

namespace ondelis {

std::int32_t clampDpi(std::int64_t dpi) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(dpi, minimumDpi, maximumDpi));
}

std::int32_t captionBandHeightAt(std::int32_t dpi) {
    return captionBandHeight * clampDpi(dpi) / referenceDpi;
}

std::int32_t captionCellHeightAt(std::int32_t dpi) {
    return captionCellHeight * clampDpi(dpi) / referenceDpi;
}

// C++ integer division truncates toward zero, which is what the layout wants
// for client heights below the caption band: (10 - 20) / 4 is -2, not -3.
ScreenLayout computeLayout(std::int32_t clientWidth, std::int32_t clientHeight, std::int32_t dpi) {
    ScreenLayout layout;
    const std::int32_t band = captionBandHeightAt(dpi);
    layout.clientWidth = clientWidth;
    layout.clientHeight = clientHeight;
    layout.captionBand = band;
    layout.unitX = clientWidth / 6;
    layout.unitY = (clientHeight - band) / 4;
    layout.mapCenterX = layout.unitX;
    layout.mapCenterY = layout.unitY + band;
    layout.sectionCenterX = 4 * layout.unitX;
    layout.sectionCenterY = layout.unitY + band;
    layout.focusCenterX[0] = layout.unitX;
    layout.focusCenterX[1] = 3 * layout.unitX;
    layout.focusCenterX[2] = 5 * layout.unitX;
    layout.focusCenterY = 3 * layout.unitY + band;
    layout.halfWidth = layout.unitX - 1;
    layout.sectionHalfWidth = 2 * layout.unitX - 1;
    layout.halfHeight = layout.unitY - 1;
    // A panel wider than about 3:2 would cut a disc of radius halfWidth at
    // the top and bottom and leave no room for its legend.
    const std::int32_t half = layout.halfHeight;
    if (half - layout.halfWidth >= legendRowsNeeded) {
        layout.mapRadius = layout.halfWidth;
    } else {
        layout.mapRadius = std::max(0, half - std::max(legendRowsNeeded, half / 10));
    }
    return layout;
}

std::int64_t ticksPerTerm(const ScreenLayout& layout) {
    return 8 * static_cast<std::int64_t>(layout.halfHeight) +
           2 * static_cast<std::int64_t>(layout.sectionHalfWidth);
}

bool boxOutsidePictures(const ScreenLayout& layout, std::int32_t width, std::int32_t height, ScreenBox& box) {
    constexpr std::int32_t margin = 2;
    const std::int32_t top = layout.captionBand + margin;
    box = ScreenBox{margin, top, margin + width, top + height};
    if (width < 1 || height < 1 || box.right > layout.clientWidth || box.bottom > layout.clientHeight)
        return false;
    // The map draws the pixels at offsets (c, r) from its centre with
    // c * c + r * r <= radius * radius. In the upper left quadrant the box's
    // pixel nearest the centre is its lower right one.
    const std::int64_t c = box.right - 1 - layout.mapCenterX;
    const std::int64_t r = box.bottom - 1 - layout.mapCenterY;
    const std::int64_t radius = layout.mapRadius;
    return c < 0 && r < 0 && c * c + r * r > radius * radius;
}

CaptionPlaces placeCaptions(const ScreenLayout& layout, std::int32_t indicesWidth) {
    const std::int32_t unitX = layout.unitX;
    const std::int32_t end = 6 * unitX - 1;
    CaptionPlaces places;
    if (indicesWidth < unitX) {
        places.name = {0, 2 * unitX - 1};
        places.indices = {2 * unitX, (7 * unitX) / 2 - 1};
        places.formula = {3 * unitX, end};
        return places;
    }
    const std::int32_t gap = layout.captionBand / 2;
    const std::int32_t left = std::max(0, std::min(2 * unitX, end - indicesWidth));
    const auto formulaLeft = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(left) + indicesWidth + gap, INT32_MAX));
    places.name = {0, left - gap};
    // Its rectangle reaches the formula's, so that no host's rounding of the
    // measured width can cut it; the text's cell ends with its last glyph.
    places.indices = {left, formulaLeft};
    places.formula = {formulaLeft, end};
    return places;
}

ScreenBox legendBox(const ScreenLayout& layout) {
    const std::int32_t radius = layout.mapRadius;
    if (layout.halfHeight - radius < legendRowsNeeded) return ScreenBox{};
    ScreenBox box{layout.mapCenterX + 5 - radius, layout.mapCenterY + radius + 1,
                  layout.mapCenterX + radius - 5, layout.mapCenterY + layout.halfHeight - 1};
    // A tall area leaves far more rows under the disc than a bar needs.
    if (layout.clientHeight > layout.clientWidth)
        box.bottom = std::min(box.bottom, box.top + std::max(0, box.right - box.left) / 4);
    return box;
}

}  // namespace ondelis
