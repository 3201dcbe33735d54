#include <cmath>
#include <cstdint>

#include "animation/animation.h"
#include "animation/pixel_line.h"
#include "optics/picture_math.h"

namespace ondelis {

namespace {

// The byte of x = log10(intensity) k from roughLog10 where that settles it:
// x lies within the bracket around the rough value, and when no nonzero
// integer lies inside, truncation gives the same whole part anywhere in it.
// False when the rough value cannot settle it (an intensity that is not a
// normal positive number, |x| of 2^30 or more, or x within the bracket of
// an integer).
bool roughBrightnessByte(double intensity, double k, std::uint8_t& byte) {
    if (!(intensity >= 0x1p-1022 && intensity <= 0x1.fffffffffffffp+1023)) return false;
    const double rough = roughLog10(intensity) * k;
    // |log10 - rough log10| is at most the rough error plus half an ulp of
    // log10 (below 1e-13), and each product rounds once: |x - rough| stays
    // well inside this.
    const double bracket = std::fabs(k) * (2.0 * roughLog10Error) + std::fabs(rough) * 0x1p-50;
    // Within 32 bits, where 32-bit x86 truncates in one instruction (a 64-bit
    // truncation there goes through the x87 unit); the low byte of the whole
    // part is the same at either width.
    if (!(std::fabs(rough) < 0x1p30 && bracket < 1.0)) return false;
    const auto low = static_cast<std::int32_t>(rough - bracket);
    const auto high = static_cast<std::int32_t>(rough + bracket);
    if (low != high) return false;
    byte = static_cast<std::uint8_t>(static_cast<std::uint32_t>(low) & 0xFFu);
    return true;
}

}  // namespace

std::uint8_t brightnessByte(double intensity, std::int32_t linear, double gain) {
    double x;
    if (linear) {
        x = (gain * 2560.0) * intensity;
    } else {
        const double k = gain * 256.0;
        std::uint8_t byte = 0;
        if (roughBrightnessByte(intensity, k, byte)) return byte;
        x = logarithm10(intensity) * k;
    }
    // The low byte of the whole part, from 32 bits where x fits them.
    if (std::fabs(x) < 2147483648.0)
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
        const PupilAberration aberration{state.n, state.m, settings.aberrationCoefficient};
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
