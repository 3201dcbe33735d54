#pragma once

#include <cstdint>

namespace ondelis {

// The caption band and its font at the reference resolution of 96 dots per
// inch; at other resolutions both scale with it.
constexpr std::int32_t captionBandHeight = 20;
constexpr std::int32_t captionCellHeight = 16;
constexpr std::int32_t referenceDpi = 96;
// What a host accepts as a display's resolution; a value outside is taken as
// the nearest end of the range.
constexpr std::int32_t minimumDpi = 48;
constexpr std::int32_t maximumDpi = 960;
constexpr std::int32_t timerPeriodMs = 10;

std::int32_t clampDpi(std::int64_t dpi);
// The band's height at dpi: 20 rows at 96 and in proportion elsewhere.
std::int32_t captionBandHeightAt(std::int32_t dpi);
// The tallest text cell that the band at dpi takes: 16 rows at 96. The text
// rectangle is two rows shorter than the band, and this leaves room to spare
// at every resolution in range.
std::int32_t captionCellHeightAt(std::int32_t dpi);

// Where each picture lies, computed once from the client rectangle. Integer
// divisions truncate toward zero, also for negative numerators.
struct ScreenLayout {
    std::int32_t clientWidth = 0;
    std::int32_t clientHeight = 0;
    std::int32_t captionBand = captionBandHeight;  // rows of the caption band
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
    // The wavefront disc's radius: halfWidth wherever the disc and its
    // legend fit under it; on wider areas the largest disc that leaves the
    // legend a tenth of the half height (at least four rows).
    std::int32_t mapRadius = 0;
};

ScreenLayout computeLayout(std::int32_t clientWidth, std::int32_t clientHeight,
                           std::int32_t dpi = referenceDpi);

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

// Columns left .. right - 1 of one caption field's text rectangle; no room
// when right <= left.
struct CaptionSpan {
    std::int32_t left = 0;
    std::int32_t right = 0;
};

struct CaptionPlaces {
    CaptionSpan name;
    CaptionSpan indices;
    CaptionSpan formula;
};

// The caption band's three fields from the width of the indices, "n = N   m =
// M", in the band's font. Where the indices end at least a column before the
// formula's start at three sixths of the width, as at 1024x768 and wider at
// 96 DPI, the name takes the first third less a column, the indices start at
// two sixths and the formula takes the second half. Where they are wider they
// keep their whole width: they start at two sixths, or as far left as the
// band's end requires, with half a band's height of room before and after
// them, where the name ends and the formula starts.
CaptionPlaces placeCaptions(const ScreenLayout& layout, std::int32_t indicesWidth);

// The wavefront map has its colour legend only when this many rows or more
// lie between the disc's radius and the half height.
constexpr std::int32_t legendRowsNeeded = 4;

// The colour legend's bar: just under the disc, ten columns narrower than
// its diameter, down to two rows above the picture's end; on an area taller
// than it is wide no taller than a quarter of its width. Empty when the
// legend has no room.
ScreenBox legendBox(const ScreenLayout& layout);

}  // namespace ondelis
