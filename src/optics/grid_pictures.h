#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "optics/exact_point.h"
#include "optics/intensity.h"

namespace ondelis {

// Whole pictures of |U|^2 on regular grids, row-major, with the values the
// point tool gives at each pixel: the defined model line by line through
// the line evaluator, with diffractionIntensity's bits, and the exact model
// through ExactPointPlane, each distinct v's sums made once for all the
// pixels that meet it, within about 1e-14 of exactPointIntensity (mostly
// with its bits). The limits are the point tool's domain.
//
// Both grids put pixel k of n at the centre of its cell, at
// gridCoordinate(extent, k, n) = extent (2k + 1 - n) / n, so that the grid
// spans [-extent, extent] and is mirror symmetric bit for bit.
//
// The focal image at u: pixel (i, j) at x = gridCoordinate(V, j, N) to the
// right and y = gridCoordinate(V, i, N) downward, v = hypot(x, y) and
// phi = atan2(x, y), the azimuth from straight down toward the right, as the
// saver's focal images measure it.
//
// The through-focus section: column j at u = gridCoordinate(U, j, W), row i
// at the signed image coordinate y = gridCoordinate(V, i, H) along the
// image's vertical axis, so v = |y| and phi = atan2(0, y): pi above the
// centre, 0 at and below it, as the saver's section is the vertical line
// through the focal image's centre at each u.

inline double gridCoordinate(double extent, std::int32_t k, std::int32_t n) {
    return extent * static_cast<double>(2 * static_cast<std::int64_t>(k) + 1 - n) / static_cast<double>(n);
}

// Limits on what a grid may ask for: the pixels of one picture, and the
// point tool's domain of alpha, u and v.
constexpr std::int32_t gridMaxSide = 8192;
constexpr std::int64_t gridMaxPixels = std::int64_t{4096} * 4096;
constexpr double gridAlphaLimit = exactPointAlphaLimit;
constexpr double gridULimit = exactPointULimit;
constexpr double gridVLimit = exactPointVLimit;
// The focal image's corners lie sqrt(2) times its extent from the centre.
constexpr double gridImageExtentLimit = 3535.0;

struct FocalImageRequest {
    std::int32_t term = 0;  // row of the term table
    double alpha = 0.0;
    double u = 0.0;
    std::int32_t pixels = 0;  // N: the image is N x N
    double extent = 0.0;      // V
    bool exact = true;
};

struct SectionRequest {
    std::int32_t term = 0;
    double alpha = 0.0;
    std::int32_t width = 0;   // W columns of u
    std::int32_t height = 0;  // H rows of v
    double uExtent = 0.0;     // U
    double vExtent = 0.0;     // V
    bool exact = true;
};

// How the caller names each parameter in its messages ("--pixels" on the
// command line, "pixels" in Python).
struct GridParameterNames {
    const char* term;
    const char* alpha;
    const char* u;
    const char* pixels;
    const char* extent;
    const char* size;
    const char* uExtent;
    const char* vExtent;
};

// What is wrong with a value, as "must be ...", or an empty string.
std::string gridTermProblem(std::int32_t term);
std::string gridAlphaProblem(double alpha);
std::string gridUProblem(double u);
std::string gridSideProblem(std::int64_t side);
std::string gridExtentProblem(double extent);  // of the focal image
std::string gridUExtentProblem(double extent);
std::string gridVExtentProblem(double extent);
std::string gridSizeProblem();  // of a section's size, always a problem

// The first problem of a request, as "NAME must be ..., not VALUE", or an
// empty string. The limits on u and v apply to every pixel of the grid.
std::string focalImageProblem(const FocalImageRequest& request, const GridParameterNames& names);
std::string sectionProblem(const SectionRequest& request, const GridParameterNames& names);

// Called after each line with the lines done and the lines in all.
using GridProgress = std::function<void(std::int32_t done, std::int32_t total)>;

// Fills out[i * N + j] for a request without problems.
void focalImage(const FocalImageRequest& request, double* out, const GridProgress& progress = {});

// Fills out[i * W + j] for a request without problems.
void throughFocusSection(const SectionRequest& request, double* out, const GridProgress& progress = {});

}  // namespace ondelis
