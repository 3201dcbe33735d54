/*
 * Turns lines of the section and of the focal images into optical coordinates, then intensities,
 * brightness bytes and colours. A set function sizes the line's arrays and fills u, v and phi;
 * evaluation reads these and overwrites the intensities, from which the bytes and then the pixels
 * are made. So a set function must run first, and a count given to the brightness step must not
 * exceed the length it set.
 */
#include "animation/pixel_line.h"

#include <cmath>
#include <cstring>

#include "animation/picture.h"

namespace ondelis {

namespace {

// resize() keeps the capacity, so a line no longer than any before it
// reuses the memory it already has.
void setLength(PixelLine& line, std::int32_t count) {
    const auto size = static_cast<std::size_t>(count);
    line.v.resize(size);
    line.phi.resize(size);
    line.intensity.resize(size);
    line.brightness.resize(size);
    line.colors.resize(size);
}

}  // namespace

std::int32_t setSectionColumn(PixelLine& line, const ScreenLayout& layout, std::int32_t c) {
    const std::int32_t W = layout.sectionHalfWidth;  // odd, so never zero
    const std::int32_t H = layout.halfHeight;
    // An H of zero or less gives an empty line, so the division by H in sectionRowV() is not
    // reached.
    const std::int32_t rows = H > 0 ? 2 * H : 0;
    setLength(line, rows);
    line.u = sectionColumnU(W, c);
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
    const double b = focalPixelOffset(R, r);
    // Columns must run left to right: column c sits at index R + c and its mirror -c at R - c,
    // which is already filled. With R = 100, column 30 is index 130 and takes its azimuth from
    // index 70.
    for (std::int32_t k = 0; k < columns; ++k) {
        const std::int32_t c = k - R;
        line.v[k] = focalPixelV(R, c, r);
        // Below the centre (b > 0) the azimuth is atan(a / b), odd in a, and
        // (10 / R) (-c) is -((10 / R) c): column c takes column -c's negated.
        line.phi[k] =
            c > 0 && b > 0.0 ? -line.phi[static_cast<std::size_t>(R - c)] : pixelAzimuth(focalPixelOffset(R, c), b);
    }
    return columns;
}

void keepFocalPlanes(LineEvaluator& evaluator, const ScreenLayout& layout, double defocusValue) {
    const std::int32_t R = layout.halfWidth;
    const std::int32_t H = layout.halfHeight;
    const double planes[focalImageCount] = {focalPlaneDefocus(0, defocusValue),
                                            focalPlaneDefocus(1, defocusValue),
                                            focalPlaneDefocus(2, defocusValue)};
    // Squaring makes v depend on |r| and |c| alone, which run over 0 .. H and 0 .. R.
    const std::size_t gridValues =
        R > 0 && H > 0 ? static_cast<std::size_t>(H + 1) * static_cast<std::size_t>(R + 1) : 0;
    keepPlanes(evaluator, planes, focalImageCount, gridValues);
    // Rows r and -r, and the same row of the three images, meet the same v.
    keepLines(evaluator, H + 1, R > 0 ? 2 * R : 0);
}

void lineBrightness(const PixelLine& line, std::int32_t count, std::int32_t linear, double gain,
                    std::uint8_t* bytes) {
    for (std::int32_t k = 0; k < count; ++k) {
        // A focal row below the centre is mostly its own mirror image.
        const std::int32_t mirror = count - k;
        // The bits are compared, not the values, so equal NaNs match while 0.0 and -0.0 do not.
        // mirror < k means that the byte is already written. A chance match in a line without
        // symmetry is still right, as the byte depends on nothing but the intensity, linear and
        // gain.
        if (mirror < k && mirror > 0 &&
            std::memcmp(&line.intensity[mirror], &line.intensity[k], sizeof(double)) == 0) {
            bytes[k] = bytes[mirror];
            continue;
        }
        bytes[k] = brightnessByte(line.intensity[k], linear, gain);
    }
}

void lineColors(PixelLine& line, const std::uint8_t* bytes, std::int32_t count, Color base, Color step) {
    line.colors.resize(static_cast<std::size_t>(count));
    // With base 0x00FF0000 and step 0x000101, byte 0x80 gives 0x00FF8080; even byte 255 carries
    // nothing into the next channel.
    for (std::int32_t k = 0; k < count; ++k) line.colors[k] = base + bytes[k] * step;
}

void evaluatePixelLine(LineEvaluator& evaluator, const PupilAberration& aberration, PixelLine& line) {
    evaluateLine(evaluator, aberration, line.u, static_cast<std::int32_t>(line.v.size()), line.v.data(),
                 line.phi.data(), line.intensity.data());
}

const std::uint8_t* evaluateLineBrightness(LineEvaluator& evaluator, const PupilAberration& aberration,
                                           PixelLine& line, std::int32_t count, std::int32_t linear, double gain,
                                           const LaterLine* later, std::int32_t laterCount) {
    evaluatePixelLine(evaluator, aberration, line);
    // These bytes are made before the loop because each later line keeps v and phi but overwrites
    // u and the intensities. On return those two belong to the last line evaluated, while
    // line.brightness still holds the first line's bytes.
    lineBrightness(line, count, linear, gain, line.brightness.data());
    for (std::int32_t k = 0; k < laterCount; ++k) {
        line.u = later[k].u;
        evaluatePixelLine(evaluator, aberration, line);
        lineBrightness(line, count, linear, gain, later[k].bytes);
    }
    return line.brightness.data();
}

}  // namespace ondelis
