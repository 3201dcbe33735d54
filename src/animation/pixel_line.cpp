#include "animation/pixel_line.h"

#include <cmath>

#include "animation/animation.h"
#include "optics/picture_math.h"

namespace ondelis {

namespace {

// resize() keeps the capacity, so a line no longer than any before it
// reuses the memory it already has.
void setLength(PixelLine& line, std::int32_t count) {
    const auto size = static_cast<std::size_t>(count);
    line.v.resize(size);
    line.phi.resize(size);
    line.intensity.resize(size);
    line.colors.resize(size);
}

}  // namespace

std::int32_t setSectionColumn(PixelLine& line, const ScreenLayout& layout, std::int32_t c) {
    const std::int32_t W = layout.sectionHalfWidth;  // odd, so never zero
    const std::int32_t H = layout.halfHeight;
    const std::int32_t rows = H > 0 ? 2 * H : 0;
    setLength(line, rows);
    line.u = (20.0 / W) * c;
    for (std::int32_t k = 0; k < rows; ++k) {
        const std::int32_t r = k - H;
        line.v[k] = sectionRowV(H, r);
        line.phi[k] = r < 0 ? pi : 0.0;
    }
    return rows;
}

double focalPlaneDefocus(std::int32_t image, double defocusValue) {
    if (image == 0) return -1.0 * defocusValue;
    if (image == 2) return defocusValue;
    return 0.0;
}

std::int32_t setFocalRow(PixelLine& line, const ScreenLayout& layout, double u, std::int32_t r) {
    const std::int32_t R = layout.halfWidth;
    const std::int32_t columns = R > 0 ? 2 * R : 0;
    setLength(line, columns);
    line.u = u;
    const double b = (10.0 / R) * r;
    if (b == 0.0) {
        for (std::int32_t k = 0; k < columns; ++k) {
            const std::int32_t c = k - R;
            line.v[k] = focalPixelV(R, c, r);
            line.phi[k] = pixelAzimuth((10.0 / R) * c, b);
        }
        return columns;
    }
    // pixelAzimuth in two steps: atan(a / b) first, from the right, where
    // the pixel at -c (number 2 R - k) has exactly the negated quotient and
    // so, atan being odd, the negated angle; then pi added below the centre.
    for (std::int32_t k = columns - 1; k >= 0; --k) {
        const std::int32_t c = k - R;
        line.v[k] = focalPixelV(R, c, r);
        const std::int32_t mirror = 2 * R - k;
        line.phi[k] = c < 0 && mirror < columns ? -line.phi[mirror] : arcTangent(((10.0 / R) * c) / b);
    }
    if (b < 0.0) {
        for (std::int32_t k = 0; k < columns; ++k) line.phi[k] += pi;
    }
    return columns;
}

void keepFocalPlanes(LineEvaluator& evaluator, const ScreenLayout& layout, double defocusValue) {
    const std::int32_t R = layout.halfWidth;
    const std::int32_t H = layout.halfHeight;
    const double planes[3] = {focalPlaneDefocus(0, defocusValue), focalPlaneDefocus(1, defocusValue),
                              focalPlaneDefocus(2, defocusValue)};
    const std::size_t gridValues =
        R > 0 && H > 0 ? static_cast<std::size_t>(H + 1) * static_cast<std::size_t>(R + 1) : 0;
    keepPlanes(evaluator, planes, 3, gridValues);
}

void evaluatePixelLine(LineEvaluator& evaluator, const PupilAberration& aberration, PixelLine& line) {
    evaluateLine(evaluator, aberration, line.u, static_cast<std::int32_t>(line.v.size()), line.v.data(),
                 line.phi.data(), line.intensity.data());
}

}  // namespace ondelis
