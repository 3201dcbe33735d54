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

// The brightness's scales: linearly, the byte runs through its 256 values
// for every 0.1 / gain of intensity; logarithmically, for every 1 / gain
// decades of it.
constexpr double linearBrightnessScale = 2560.0;
constexpr double logBrightnessScale = 256.0;

// The pictures' colours from a brightness byte b: base + b step. The section
// goes from blue to white, the focal images from red to white.
constexpr Color sectionColorBase = 0x00FF0000;
constexpr Color sectionColorStep = 0x000101;
constexpr Color focalColorBase = 0x000000FF;
constexpr Color focalColorStep = 0x010100;

// An intensity as an 8-bit brightness, linearly or logarithmically,
// truncated toward zero and wrapped modulo 256.
std::uint8_t brightnessByte(double intensity, std::int32_t linear, double gain);

}  // namespace ondelis
