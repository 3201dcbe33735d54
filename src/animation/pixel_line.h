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

// The optical coordinates at the pictures' edges. A focal image spans v
// from 0 at its centre to 10 at its sides, R pixels out: the focus's core
// and its first two dark rings (v = 3.83 and 7.02). The section spans v the
// same way over its H rows above and below the axis, and u from -20 to 20
// over its 2W columns: being about twice as wide as a focal image, it shows
// u and v at about the same scale, so that the geometrical shadow's edges,
// v = |u|, run at 45 degrees.
constexpr double sectionUEdge = 20.0;
constexpr double opticalVEdge = 10.0;

// u of section column c: (20 / W) c.
inline double sectionColumnU(std::int32_t W, std::int32_t c) { return (sectionUEdge / W) * c; }

// v of section row r: |(10 / H) r|.
inline double sectionRowV(std::int32_t H, std::int32_t r) { return std::fabs((opticalVEdge / H) * r); }

// The focal-image offset of pixel column (or row) c, in units of v: (10 / R) c.
inline double focalPixelOffset(std::int32_t R, std::int32_t c) { return (opticalVEdge / R) * c; }

// v of the focal-image pixel (c, r): sqrt(a a + b b) with a = (10 / R) c and
// b = (10 / R) r.
inline double focalPixelV(std::int32_t R, std::int32_t c, std::int32_t r) {
    const double a = focalPixelOffset(R, c);
    const double b = focalPixelOffset(R, r);
    return std::sqrt(a * a + b * b);
}

// Section column c, -W <= c < W: u = (20 / W) c and its 2H rows top to
// bottom, v = |(10 / H) r| and phi = pi above the centre row, 0 at and below
// it. Returns the number of pixels.
std::int32_t setSectionColumn(PixelLine& line, const ScreenLayout& layout, std::int32_t c);

// The focal images, before, at and behind focus, are numbered 0, 1 and 2.
constexpr std::int32_t focalImageCount = 3;

// The u of focal image 0, 1 or 2: -defocus, 0 and +defocus.
double focalPlaneDefocus(std::int32_t image, double defocusValue);

// Row r, -H <= r < H, of the focal image at u: its 2R columns left to right,
// with a = (10 / R) c and b = (10 / R) r, v = sqrt(a a + b b) and
// phi = pixelAzimuth(a, b). Returns the number of pixels.
std::int32_t setFocalRow(PixelLine& line, const ScreenLayout& layout, double u, std::int32_t r);

// Tells the evaluator that the three focal planes meet the same v values, as
// many as the image grid |r| <= H by |c| <= R holds.
void keepFocalPlanes(LineEvaluator& evaluator, const ScreenLayout& layout, double defocusValue);

// The brightness byte of each of the line's first count intensities (see
// brightnessByte); a pixel whose intensity has the bits of the one count - k
// places from the start takes its byte.
void lineBrightness(const PixelLine& line, std::int32_t count, std::int32_t linear, double gain,
                    std::uint8_t* bytes);

// The pixels base + b * step of count brightness bytes, into line.colors.
void lineColors(PixelLine& line, const std::uint8_t* bytes, std::int32_t count, Color base, Color step);

// The intensity of every pixel of the line, into line.intensity.
void evaluatePixelLine(LineEvaluator& evaluator, const PupilAberration& aberration, PixelLine& line);

// A line that meets the same v and phi as the one evaluated, at another u:
// its brightness bytes are made along with that line's.
struct LaterLine {
    double u = 0.0;
    std::uint8_t* bytes = nullptr;
};

// The brightness bytes of the line's first count pixels, evaluated now into
// line.brightness, and those of each later line into its bytes. Returns
// line.brightness.
const std::uint8_t* evaluateLineBrightness(LineEvaluator& evaluator, const PupilAberration& aberration,
                                           PixelLine& line, std::int32_t count, std::int32_t linear,
                                           double gain, const LaterLine* later, std::int32_t laterCount);

}  // namespace ondelis
