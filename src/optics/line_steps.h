#pragma once

// The steps the evaluator's two kinds of line share: lines of a recurring
// plane (line_intensity.cpp) and free lines (free_line.cpp).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "optics/line_intensity.h"

namespace ondelis {

// Doubles in one Bessel row (5 orders for each radial sample) and in one set
// of pupil sums (C and S of the nine pairs, interleaved).
inline constexpr std::size_t besselRowDoubles = 5 * radialSteps;
inline constexpr std::size_t pairCount = pupilPairCount;
inline constexpr std::size_t sumsDoubles = 2 * pairCount;

// What a pixel of a line holds in place of its record (kept-plane lines) or
// of its distinct v (free lines) when it has none.
enum PixelCode : std::int32_t {
    pixelNoNumber = -1,   // its v is no number; it goes the long way
    pixelStoreFull = -2,  // the store is full; its sums are made and let go
    pixelMirrored = -3,   // it takes the intensity of pixel count - k
};

// A distinct v of a free line whose Bessel row is not kept is named by the
// first pixel that has it, as -1 - k, below every row number.
inline constexpr std::int32_t unkeptSource(std::int32_t pixel) { return -1 - pixel; }
inline constexpr std::int32_t pixelOfUnkeptSource(std::int32_t source) { return -1 - source; }

inline bool sameDoubles(const std::vector<double>& last, std::int32_t count, const double* values) {
    return last.size() == static_cast<std::size_t>(count) &&
           std::memcmp(last.data(), values, last.size() * sizeof(double)) == 0;
}

// The kept Bessel row of a finite v, made now if it is new; -1 when the store
// is full.
std::int32_t besselRecordOf(LineTables& e, double v);

// The intensities of a line at a u that is no recurring plane's.
void freeLine(LineTables& e, const PupilAberration& aberration, const PackedSeries& series, double u,
              std::int32_t count, const double* v, const double* phi, double* intensity);

}  // namespace ondelis
