#include <cstdint>

#include "animation/animation.h"
#include "animation/pixel_line.h"
#include "optics/elementary.h"
#include "optics/picture_math.h"

namespace ondelis {

std::uint8_t brightnessByte(double intensity, std::int32_t linear, double gain) {
    double x;
    if (linear) {
        x = (gain * 2560.0) * intensity;
    } else {
        const double k = gain * 256.0;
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

namespace {

// Two cyan diagonals along v = |u| and white ticks at whole u and v.
void drawSectionGuides(DrawingSurface& surface, const ScreenLayout& layout, PenHandle cyanPen) {
    const std::int32_t cx = layout.sectionCenterX;
    const std::int32_t cy = layout.sectionCenterY;
    const std::int32_t W = layout.sectionHalfWidth;
    const std::int32_t H = layout.halfHeight;
    const std::int32_t R = layout.halfWidth;

    surface.selectPen(cyanPen);
    surface.moveTo(cx - R, cy - H);
    surface.lineTo(cx + R - 1, cy + H - 1);
    surface.moveTo(cx - R, cy + H - 1);
    surface.lineTo(cx + R - 1, cy - H);

    surface.selectWhitePen();
    for (std::int32_t i = 0; i < 20; ++i) {
        const auto w =
            static_cast<std::int32_t>(static_cast<double>(static_cast<std::int64_t>(W) * i) / 20.0);
        surface.moveTo(cx - w, cy - H);
        surface.lineTo(cx - w, cy - H + 5);
        surface.moveTo(cx - w, cy + H - 1);
        surface.lineTo(cx - w, cy + H - 6);
        surface.moveTo(cx + w, cy - H);
        surface.lineTo(cx + w, cy - H + 5);
        surface.moveTo(cx + w, cy + H - 1);
        surface.lineTo(cx + w, cy + H - 6);
    }
    for (std::int32_t j = 0; j < 10; ++j) {
        const auto h =
            static_cast<std::int32_t>(static_cast<double>(static_cast<std::int64_t>(H) * j) / 10.0);
        surface.moveTo(cx - W, cy - h);
        surface.lineTo(cx - W + 5, cy - h);
        surface.moveTo(cx + W - 6, cy - h);
        surface.lineTo(cx + W - 1, cy - h);
        surface.moveTo(cx - W, cy + h);
        surface.lineTo(cx - W + 5, cy + h);
        surface.moveTo(cx + W - 6, cy + h);
        surface.lineTo(cx + W - 1, cy + h);
    }
}

}  // namespace

void throughFocusStep(Animation& animation) {
    const ScreenLayout& layout = animation.layout;
    const SaverSettings& settings = animation.settings;
    AnimationState& state = animation.state;
    DrawingSurface& surface = *state.surface;
    const std::int32_t W = layout.sectionHalfWidth;
    const std::int32_t H = layout.halfHeight;

    if (state.phaseStart) {
        state.sectionColumn = -W;
        state.phaseStart = 0;
    }

    // One screen column, top to bottom: its optical coordinates, then their
    // intensities, then the pixels. A column left of the centre also makes
    // its mirror image's on the right, the same v and phi at -u, which then
    // only draws it.
    const std::int32_t c = state.sectionColumn;
    PixelLine& line = state.pixelLine;
    const std::int32_t rows = H > 0 ? 2 * H : 0;
    std::uint8_t* later = state.workAhead.laterColumns.get();
    const auto laterColumn = [&](std::int32_t column) {
        return later + static_cast<std::size_t>(column) * static_cast<std::size_t>(rows);
    };
    const std::uint8_t* bytes = nullptr;
    if (c > 0 && later) {
        bytes = laterColumn(c);
    } else {
        setSectionColumn(line, layout, c);
        const PupilAberration aberration{state.n, state.m, settings.aberrationCoefficient, settings.exactOptics != 0};
        evaluatePixelLine(state.lineEvaluator, aberration, line);
        lineBrightness(line, rows, settings.linear, settings.gain, line.brightness.data());
        bytes = line.brightness.data();
        if (c < 0 && -c < W && later) {
            line.u = sectionColumnU(W, -c);
            evaluatePixelLine(state.lineEvaluator, aberration, line);
            lineBrightness(line, rows, settings.linear, settings.gain, laterColumn(-c));
        }
    }
    lineColors(line, bytes, rows, 0x00FF0000u, 0x000101u);
    surface.setPixelLine(layout.sectionCenterX + c, layout.sectionCenterY - H, LineAxis::column,
                         line.colors.data(), rows);

    state.sectionColumn = c + 1;
    if (state.sectionColumn < W) return;

    state.workAhead.laterColumns.reset();
    if (settings.displayIllustration) drawSectionGuides(surface, layout, state.cyanPen);
    state.phase = phaseFocalFirst;
    state.phaseStart = 1;
}

}  // namespace ondelis
