#pragma once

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
    std::vector<Color> colors;  // the pixels, as the phase draws them
};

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

// The intensity of every pixel of the line, into line.intensity.
void evaluatePixelLine(LineEvaluator& evaluator, const PupilAberration& aberration, PixelLine& line);

}  // namespace ondelis
