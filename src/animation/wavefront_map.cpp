#include <cmath>
#include <cstdint>
#include <vector>

#include "animation/animation.h"
#include "animation/picture.h"
#include "optics/picture_math.h"
#include "optics/radial.h"

namespace ondelis {

namespace {

// The bar under the disc, from -1 (blue) on the left to nearly +1 on the
// right; drawn whole on the phase's first call, every row alike.
void drawLegend(DrawingSurface& surface, const ScreenLayout& layout, std::vector<Color>& colors) {
    const ScreenBox box = legendBox(layout);
    const std::int32_t radius = layout.mapRadius;
    colors.clear();
    for (std::int32_t x = box.left; x < box.right; ++x) {
        const std::int32_t c = x - layout.mapCenterX;
        // 64-bit only so that a huge radius cannot overflow; the quotient is
        // the 32-bit one wherever that one is defined.
        const auto index = static_cast<std::int32_t>(static_cast<std::int64_t>(c) * 255 / (radius - 5));
        colors.push_back(wavefrontColor(index));
    }
    const auto count = static_cast<int>(colors.size());
    for (std::int32_t y = box.top; y < box.bottom; ++y)
        surface.setPixelLine(box.left, y, LineAxis::row, colors.data(), count);
}

}  // namespace

void wavefrontMapStep(Animation& animation) {
    const ScreenLayout& layout = animation.layout;
    AnimationState& state = animation.state;
    DrawingSurface& surface = *state.surface;
    const std::int32_t radius = layout.mapRadius;
    const std::int32_t half = layout.halfHeight;

    std::vector<Color>& colors = state.pixelLine.colors;
    if (state.phaseStart) {
        if (animation.settings.displayIllustration) drawLegend(surface, layout, colors);
        state.mapRow = -half;
        state.phaseStart = 0;
    }

    const std::int32_t r = state.mapRow;
    const double scale = radius > 0 ? 1.0 / radius : 0.0;  // the loop is empty for radius <= 0
    const double factor = (state.n != 0 && state.m == 0) ? 1.0 / std::sqrt(2.0) : 1.0;
    const std::int64_t radiusSquared = static_cast<std::int64_t>(radius) * radius;
    // The row's pixels inside the disc are one run of columns.
    colors.clear();
    std::int32_t first = 0;
    for (std::int32_t c = -radius; c <= radius - 1; ++c) {
        if (static_cast<std::int64_t>(c) * c + static_cast<std::int64_t>(r) * r > radiusSquared) continue;
        if (colors.empty()) first = c;
        const double x = c * scale;
        const double y = r * scale;
        const double rho = std::sqrt(x * x + y * y);
        const double psi = pixelAzimuth(x, y);
        const double w = cosine(state.m * psi) * (radialPolynomial(rho, state.m, state.n) * factor);
        const auto index = static_cast<std::int32_t>(255.0 * w);
        colors.push_back(wavefrontColor(index));
    }
    surface.setPixelLine(layout.mapCenterX + first, layout.mapCenterY + r, LineAxis::row, colors.data(),
                         static_cast<int>(colors.size()));

    state.mapRow = r + 1;
    if (state.mapRow >= half) {
        state.phase = phaseThroughFocus;
        state.phaseStart = 1;
    }
}

}  // namespace ondelis
