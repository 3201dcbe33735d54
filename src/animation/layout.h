#pragma once

#include <cstdint>

namespace ondelis {

constexpr std::int32_t captionBandHeight = 20;
constexpr std::int32_t timerPeriodMs = 10;

// Where each picture lies, computed once from the client rectangle. Integer
// divisions truncate toward zero, also for negative numerators.
struct ScreenLayout {
    std::int32_t clientWidth = 0;
    std::int32_t clientHeight = 0;
    std::int32_t unitX = 0;
    std::int32_t unitY = 0;
    std::int32_t mapCenterX = 0;
    std::int32_t mapCenterY = 0;
    std::int32_t sectionCenterX = 0;
    std::int32_t sectionCenterY = 0;
    std::int32_t focusCenterX[3] = {0, 0, 0};  // indexed by phase - 2
    std::int32_t focusCenterY = 0;
    std::int32_t halfWidth = 0;
    std::int32_t sectionHalfWidth = 0;
    std::int32_t halfHeight = 0;
};

ScreenLayout computeLayout(std::int32_t clientWidth, std::int32_t clientHeight);

// Timer ticks one term takes: 8 x halfHeight + 2 x sectionHalfWidth.
std::int64_t ticksPerTerm(const ScreenLayout& layout);

// Columns left .. right - 1 and rows top .. bottom - 1.
struct ScreenBox {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// A box of width x height pixels that no picture ever draws into, for a
// host's own marks: the top left corner of the wavefront map's square, just
// under the caption band and clear of the disc. False when there is no room.
bool boxOutsidePictures(const ScreenLayout& layout, std::int32_t width, std::int32_t height, ScreenBox& box);

}  // namespace ondelis
