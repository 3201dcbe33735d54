#pragma once

#include <cstdint>

#include "animation/surface.h"

namespace ondelis {

// The value of pi the pictures are defined with. It is short of the double
// nearest pi on purpose: every azimuth, and so every pixel, is made with it.
constexpr double pi = 3.14159265358979;

// Angle of a pixel offset (x to the right, y downward), from straight down
// toward the right, in [-pi/2, 3pi/2).
double pixelAzimuth(double x, double y);

// Blue (-255) to green (0) to red (+255); channels wrap beyond that.
Color wavefrontColor(std::int32_t index);

// An intensity as an 8-bit brightness, linearly or logarithmically,
// truncated toward zero and wrapped modulo 256.
std::uint8_t brightnessByte(double intensity, std::int32_t linear, double gain);

}  // namespace ondelis
