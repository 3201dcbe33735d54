#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "animation/layout.h"
#include "animation/surface.h"
#include "optics/intensity.h"
#include "optics/line_intensity.h"

namespace ondelis {

// One line of pixels in optical coordinates, the defocus u shared by the
// whole line and each pixel's v and phi, with room for their intensities.
// The phases refill one line kept in AnimationState; its buffers only grow,
// so once they hold the longest line a tick allocates nothing.
struct PixelLine {
    double u = 0.0;
    std::vector<double> v;
    std::vector<double> phi;
    std::vector<double> intensity;
    std::vector<std::uint8_t> brightness;  // of each intensity
    std::vector<Color> colors;             // the pixels, as the phase draws them
};

// u of section column c: (20 / W) c.
inline double sectionColumnU(std::int32_t W, std::int32_t c) { return (20.0 / W) * c; }

// v of section row r: |(10 / H) r|.
inline double sectionRowV(std::int32_t H, std::int32_t r) { return std::fabs((10.0 / H) * r); }

// v of the focal-image pixel (c, r): sqrt(a a + b b) with a = (10 / R) c and
// b = (10 / R) r.
inline double focalPixelV(std::int32_t R, std::int32_t c, std::int32_t r) {
    const double a = (10.0 / R) * c;
    const double b = (10.0 / R) * r;
    return std::sqrt(a * a + b * b);
}

// Section column c, -W <= c < W: u = (20 / W) c and its 2H rows top to
// bottom, v = |(10 / H) r| and phi = pi above the centre row, 0 at and below
// it. Returns the number of pixels.
std::int32_t setSectionColumn(PixelLine& line, const ScreenLayout& layout, std::int32_t c);

// The u of focal image 0, 1 or 2: -defocus, 0 and +defocus.
double focalPlaneDefocus(std::int32_t image, double defocusValue);

// Row r, -H <= r < H, of the focal image at u: its 2R columns left to right,
// with a = (10 / R) c and b = (10 / R) r, v = sqrt(a a + b b) and
// phi = pixelAzimuth(a, b). Returns the number of pixels.
std::int32_t setFocalRow(PixelLine& line, const ScreenLayout& layout, double u, std::int32_t r);

// Tells the evaluator that the three focal planes meet the same v values, as
// many as the image grid |r| <= H by |c| <= R holds.
void keepFocalPlanes(LineEvaluator& evaluator, const ScreenLayout& layout, double defocusValue);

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

// The brightness byte of each of the line's first count intensities (see
// brightnessByte); a pixel whose intensity has the bits of the one count - k
// places from the start takes its byte.
void lineBrightness(const PixelLine& line, std::int32_t count, std::int32_t linear, double gain,
                    std::uint8_t* bytes);

// The pixels base + b * step of count brightness bytes, into line.colors.
void lineColors(PixelLine& line, const std::uint8_t* bytes, std::int32_t count, Color base, Color step);

// The intensity of every pixel of the line, into line.intensity.
void evaluatePixelLine(LineEvaluator& evaluator, const PupilAberration& aberration, PixelLine& line);

}  // namespace ondelis
