#include "animation/picture.h"

#include <cstdint>

#include "optics/elementary.h"
#include "optics/picture_math.h"

namespace ondelis {

double pixelAzimuth(double x, double y) {
    if (y == 0.0) return x < 0.0 ? -0.5 * pi : 0.5 * pi;
    if (y > 0.0) return arcTangent(x / y);
    return arcTangent(x / y) + pi;
}

Color wavefrontColor(std::int32_t index) {
    // Unsigned arithmetic: the channels wrap modulo 256 beyond +-255, and
    // negating the most negative index must not overflow.
    const std::uint32_t value = static_cast<std::uint32_t>(index);
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    if (index >= 0) {
        red = value;
        green = 255u - value;
    } else {
        const std::uint32_t a = 0u - value;
        green = 255u - a;
        blue = a;
    }
    return (red & 0xFFu) + 256u * (green & 0xFFu) + 65536u * (blue & 0xFFu);
}

std::uint8_t brightnessByte(double intensity, std::int32_t linear, double gain) {
    double x;
    if (linear) {
        x = (gain * linearBrightnessScale) * intensity;
    } else {
        const double k = gain * logBrightnessScale;
        std::int32_t whole = 0;
        if (settledLog10Whole(intensity, k, whole))
            return static_cast<std::uint8_t>(static_cast<std::uint32_t>(whole) & 0xFFu);
        x = logarithm10(intensity) * k;
    }
    // The low byte of the whole part, from 32 bits where x fits them (by
    // comparison: GCC takes 32-bit x86's std::fabs through the x87 unit).
    if (x > -2147483648.0 && x < 2147483648.0)
        return static_cast<std::uint8_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(x)) & 0xFFu);
    // -2^63 is a signed 64-bit value, 2^63 is not. NaN fails both tests.
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return 0;
    const auto whole = static_cast<std::int64_t>(x);
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(whole) & 0xFFu);
}

}  // namespace ondelis
