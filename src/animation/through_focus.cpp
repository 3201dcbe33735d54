#include <cstdint>

#include "animation/animation.h"
#include "animation/pixel_line.h"

namespace ondelis {

namespace {

// The guides' ticks: lines of this many pixels in from the section's edge
// (a line leaves out its end).
constexpr std::int32_t guideTick = 5;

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
    for (std::int32_t i = 0; i < sectionUEdge; ++i) {
        const auto w =
            static_cast<std::int32_t>(static_cast<double>(static_cast<std::int64_t>(W) * i) / sectionUEdge);
        surface.moveTo(cx - w, cy - H);
        surface.lineTo(cx - w, cy - H + guideTick);
        surface.moveTo(cx - w, cy + H - 1);
        surface.lineTo(cx - w, cy + H - 1 - guideTick);
        surface.moveTo(cx + w, cy - H);
        surface.lineTo(cx + w, cy - H + guideTick);
        surface.moveTo(cx + w, cy + H - 1);
        surface.lineTo(cx + w, cy + H - 1 - guideTick);
    }
    for (std::int32_t j = 0; j < opticalVEdge; ++j) {
        const auto h =
            static_cast<std::int32_t>(static_cast<double>(static_cast<std::int64_t>(H) * j) / opticalVEdge);
        surface.moveTo(cx - W, cy - h);
        surface.lineTo(cx - W + guideTick, cy - h);
        surface.moveTo(cx + W - 1 - guideTick, cy - h);
        surface.lineTo(cx + W - 1, cy - h);
        surface.moveTo(cx - W, cy + h);
        surface.lineTo(cx - W + guideTick, cy + h);
        surface.moveTo(cx + W - 1 - guideTick, cy + h);
        surface.lineTo(cx + W - 1, cy + h);
    }
}

}  // namespace

void throughFocusStep(Animation& animation) {
    const ScreenLayout& layout = animation.layout();
    const SaverSettings& settings = animation.settings;
    AnimationState& state = animationState(animation);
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
    WorkAhead& ahead = state.workAhead;
    const std::uint8_t* bytes = c > 0 ? laterSectionColumn(ahead, layout, c) : nullptr;
    if (!bytes) {
        setSectionColumn(line, layout, c);
        LaterLine later[1];
        std::int32_t laterCount = 0;
        std::uint8_t* laterBytes = c < 0 && -c < W ? laterSectionColumn(ahead, layout, -c) : nullptr;
        if (laterBytes) later[laterCount++] = {sectionColumnU(W, -c), laterBytes};
        const PupilAberration aberration{state.n, state.m, state.numbers.aberrationCoefficient,
                                         settings.exactOptics != 0};
        bytes = evaluateLineBrightness(state.lineEvaluator, aberration, line, rows, settings.linear,
                                       state.numbers.gain, later, laterCount);
    }
    lineColors(line, bytes, rows, sectionColorBase, sectionColorStep);
    surface.setPixelLine(layout.sectionCenterX + c, layout.sectionCenterY - H, LineAxis::column,
                         line.colors.data(), rows);

    state.sectionColumn = c + 1;
    if (state.sectionColumn < W) return;

    releaseLaterColumns(state.workAhead);
    if (settings.displayIllustration) drawSectionGuides(surface, layout, state.cyanPen);
    state.phase = phaseFocalFirst;
    state.phaseStart = 1;
}

}  // namespace ondelis
