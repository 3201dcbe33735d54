#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation/layout.h"
#include "optics/intensity.h"
#include "optics/line_intensity.h"

namespace ondelis {

// What the cheap ticks build ahead of the lines that will need it: during the
// wavefront map the Bessel rows of the section's first column, during the
// section the focal planes' sums for the section's u = 0 column and for every
// v of the image grid. Each tick builds a fixed number of values, so the
// pictures never depend on the clock.
struct WorkAhead {
    std::int32_t stage = 0;       // what it builds now; 0 nothing
    std::int32_t sectionRow = 0;  // next section row |r|, counting down to 0
    std::int32_t row = 0;         // next grid row, counting down to 0
    std::int32_t column = 0;      // next column of that row
    std::int64_t perTick = 0;     // values one tick builds; 0 when done
    std::vector<double> v;        // one tick's values
    // The buffers below are reserved, handed out and let go only by the
    // functions of this header.
    //
    // The brightness of the second and third focal images, which the first
    // image's rows make along with their own: all three meet the same v and
    // phi row by row. [image - 1][row + H][column + R]; none when there is
    // no room for it, and the later images then evaluate their own rows.
    SystemArray<std::uint8_t> laterImages;
    // Likewise the brightness of the section's columns c > 0, made by column
    // -c: the same v and phi at the negated u. [c][row + H].
    SystemArray<std::uint8_t> laterColumns;
};

// Room for laterImages and laterColumns, reserved as the section begins.
constexpr std::size_t laterImagesLimitBytes = std::size_t{64} << 20;

// One tick's slice, after the tick's line, with the phase that line left.
void workAheadStep(WorkAhead& ahead, LineEvaluator& evaluator, const ScreenLayout& layout,
                   const PupilAberration& aberration, double defocusValue, std::int32_t phase);

// Row r of focal image 1 or 2 as the first image's row r made it, or none
// when there was no room for the later images.
std::uint8_t* laterImageRow(WorkAhead& ahead, const ScreenLayout& layout, std::int32_t image, std::int32_t r);

// Section column c, 0 < c < W, as column -c made it, or none when there was
// no room for the later columns.
std::uint8_t* laterSectionColumn(WorkAhead& ahead, const ScreenLayout& layout, std::int32_t c);

// The focal images are drawn, or the section: their later lines are let go.
void releaseLaterImages(WorkAhead& ahead);
void releaseLaterColumns(WorkAhead& ahead);

}  // namespace ondelis
