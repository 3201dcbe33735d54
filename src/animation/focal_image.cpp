#include <cstdint>

#include "animation/animation.h"
#include "animation/pixel_line.h"

namespace ondelis {

namespace {

// The defocus comes unchecked from the settings file, where atof() also
// accepts "inf" and "nan" and any exponent: a marker whose screen column is
// no 32-bit value lies far off the surface and is not drawn at all.
bool markerColumn(std::int32_t center, double offset, std::int32_t& column) {
    if (!(offset > -2147483649.0 && offset < 2147483648.0)) return false;
    const std::int64_t x = static_cast<std::int64_t>(center) + static_cast<std::int64_t>(offset);
    if (x < INT32_MIN || x > INT32_MAX) return false;
    column = static_cast<std::int32_t>(x);
    return true;
}

// A vertical line over the full height of the section at the image's u.
void drawPlaneMarker(DrawingSurface& surface, const ScreenLayout& layout, const AnimationState& state,
                     double defocusValue) {
    const std::int32_t W = layout.sectionHalfWidth;
    double offset = 0.0;
    PenHandle pen = state.magentaPen;
    if (state.phase == phaseFocalFirst) {
        offset = W * defocusValue / -sectionUEdge;
        pen = state.yellowPen;
    } else if (state.phase == phaseFocalLast) {
        offset = W * defocusValue / sectionUEdge;
        pen = state.yellowPen;
    }
    surface.selectPen(pen);
    std::int32_t x = 0;
    if (!markerColumn(layout.sectionCenterX, offset, x)) return;
    surface.moveTo(x, layout.sectionCenterY - layout.halfHeight);
    surface.lineTo(x, layout.sectionCenterY + layout.halfHeight);
}

// How far the centre cross reaches from the centre: its arms end a pixel
// short of this on the right and at the bottom, where a line leaves out its
// end.
constexpr std::int32_t crossReach = 5;

void drawCentreCross(DrawingSurface& surface, std::int32_t fx, std::int32_t fy) {
    surface.selectWhitePen();
    surface.moveTo(fx, fy - crossReach);
    surface.lineTo(fx, fy + crossReach);
    surface.moveTo(fx - crossReach, fy);
    surface.lineTo(fx + crossReach, fy);
}

}  // namespace

void focalImageStep(Animation& animation) {
    const ScreenLayout& layout = animation.layout();
    const SaverSettings& settings = animation.settings;
    AnimationState& state = animationState(animation);
    DrawingSurface& surface = *state.surface;
    const std::int32_t R = layout.halfWidth;
    const std::int32_t H = layout.halfHeight;
    const std::int32_t image = state.phase - phaseFocalFirst;

    // Under the caption band's height and 8 pixels more (28 pixels at 96 DPI)
    // the images have no rows: there is nothing to draw, so the phase ends at
    // once and the cycle goes on.
    if (H < 1) {
        state.phase += 1;
        state.phaseStart = 1;
        if (state.phase == phaseCycleDone) releasePlanes(state.lineEvaluator);
        return;
    }

    if (state.phaseStart) {
        state.focusRow = -H;
        state.phaseStart = 0;
        if (settings.displayIllustration) drawPlaneMarker(surface, layout, state, state.numbers.defocusValue);
        // The three planes meet the same v values: their pupil sums are kept
        // together for every v of the image grid.
        keepFocalPlanes(state.lineEvaluator, layout, state.numbers.defocusValue);
    }

    // One image row, left to right: its optical coordinates, then their
    // intensities, then the pixels. The first image's row also makes the
    // same row of the other two, which then only draw it.
    const std::int32_t r = state.focusRow;
    const std::int32_t fx = layout.focusCenterX[image];
    const std::int32_t fy = layout.focusCenterY;
    PixelLine& line = state.pixelLine;
    const std::int32_t columns = R > 0 ? 2 * R : 0;
    WorkAhead& ahead = state.workAhead;
    const std::uint8_t* bytes = image > 0 ? laterImageRow(ahead, layout, image, r) : nullptr;
    if (!bytes) {
        setFocalRow(line, layout, focalPlaneDefocus(image, state.numbers.defocusValue), r);
        LaterLine later[focalImageCount - 1];
        std::int32_t laterCount = 0;
        for (std::int32_t laterImage = 1; image == 0 && laterImage < focalImageCount; ++laterImage) {
            std::uint8_t* laterBytes = laterImageRow(ahead, layout, laterImage, r);
            if (laterBytes)
                later[laterCount++] = {focalPlaneDefocus(laterImage, state.numbers.defocusValue), laterBytes};
        }
        const PupilAberration aberration{state.n, state.m, state.numbers.aberrationCoefficient,
                                         settings.exactOptics != 0};
        bytes = evaluateLineBrightness(state.lineEvaluator, aberration, line, columns, settings.linear,
                                       state.numbers.gain, later, laterCount);
    }
    lineColors(line, bytes, columns, focalColorBase, focalColorStep);
    surface.setPixelLine(fx - R, fy + r, LineAxis::row, line.colors.data(), columns);

    state.focusRow = r + 1;
    if (state.focusRow != H) return;

    if (settings.displayIllustration) drawCentreCross(surface, fx, fy);
    state.phase += 1;
    state.phaseStart = 1;
    // The term's images are done: its sums are not needed again.
    if (state.phase == phaseCycleDone) {
        releasePlanes(state.lineEvaluator);
        releaseLaterImages(state.workAhead);
    }
}

}  // namespace ondelis
