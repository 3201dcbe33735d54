#include <algorithm>
#include <utility>

#include "animation/animation.h"
#include "animation/caption.h"
#include "optics/terms.h"

namespace ondelis {

// The remainder keeps the result inside the table: with 22 terms, 45 gives term 1.
std::int32_t pickRandomTerm(std::uint32_t randomValue) {
    return static_cast<std::int32_t>(randomValue % static_cast<std::uint32_t>(aberrationTermCount));
}

void pickDistinctTerms(const std::uint32_t* randomValues, std::int32_t count, std::int32_t* terms) {
    // The first terms of a shuffle of the table, one swap per pick; past the
    // table's length the picks repeat terms, independently.
    std::int32_t deck[aberrationTermCount];
    for (std::int32_t k = 0; k < aberrationTermCount; ++k) deck[k] = k;
    for (std::int32_t i = 0; i < count; ++i) {
        if (i >= aberrationTermCount) {
            terms[i] = pickRandomTerm(randomValues[i]);
            continue;
        }
        // Entries below i are already handed out, so drawing from i upwards cannot repeat one, and
        // left is at least 1. With 22 terms and random values 45 and 21, 45 % 22 swaps entries 0
        // and 1 and gives term 1; then 21 % 21 keeps entry 1, which now holds term 0.
        const auto left = static_cast<std::uint32_t>(aberrationTermCount - i);
        const std::int32_t pick = i + static_cast<std::int32_t>(randomValues[i] % left);
        std::swap(deck[i], deck[pick]);
        terms[i] = deck[i];
    }
}

void animationCreate(Animation& animation, DrawingSurface& surface, std::int32_t clientWidth,
                     std::int32_t clientHeight, std::int32_t firstTerm, std::int32_t dpi) {
    AnimationState& state = animationState(animation);
    state.surface = &surface;
    state.yellowPen = surface.createPen(colorYellow);
    state.magentaPen = surface.createPen(colorMagenta);
    state.cyanPen = surface.createPen(colorCyan);
    animationLayout(animation) = computeLayout(clientWidth, clientHeight, dpi);
    state.numbers = settingNumbers(animation.settings);
    // The index reads the term table; a host's out-of-range choice is taken
    // modulo the table rather than read past its end.
    state.termIndex = (firstTerm % aberrationTermCount + aberrationTermCount) % aberrationTermCount;
    state.newTermPending = 1;
}

namespace {

// Three fields in the band: name (yellow), indices (magenta) and formula
// (cyan), placed by the indices' width in the band's font. A field whose room
// is narrower than an ellipsis is left out rather than shown as part of one.
void writeCaptions(DrawingSurface& surface, const ScreenLayout& layout, const char* aberrationText,
                   const AberrationTerm& term) {
    const std::int32_t bottom = layout.captionBand - 2;
    char name[captionTextSize];
    char indices[captionTextSize];
    char formula[captionTextSize];
    formatNameCaption(name, term.name);
    formatIndicesCaption(indices, term.n, term.m);
    formatFormulaCaption(formula, aberrationText, term.formula);

    surface.selectCaptionFont();
    surface.setBackgroundColor(colorBlack);
    const CaptionPlaces places = placeCaptions(layout, surface.textWidth(indices));
    const int ellipsisWidth = surface.textWidth("...");
    const struct {
        const char* text;
        Color color;
        CaptionSpan span;
    } fields[] = {
        {name, colorYellow, places.name},
        {indices, colorMagenta, places.indices},
        {formula, colorCyan, places.formula},
    };
    for (const auto& field : fields) {
        if (field.span.right - field.span.left < std::max(1, ellipsisWidth)) continue;
        surface.setTextColor(field.color);
        surface.drawText(field.text, TextRect{field.span.left, 0, field.span.right, bottom});
    }
}

}  // namespace

void animationBeginTerm(Animation& animation) {
    const SaverSettings& settings = animation.settings;
    AnimationState& state = animationState(animation);
    if (!state.newTermPending) return;
    state.newTermPending = 0;
    const AberrationTerm& term = aberrationTerms[state.termIndex];
    state.n = term.n;
    state.m = term.m;
    state.phase = phaseWavefrontMap;
    state.phaseStart = 1;
    if (settings.displayIllustration) {
        const char* aberrationText =
            animation.aberrationCaptionText ? animation.aberrationCaptionText : settings.aberrationText;
        writeCaptions(*state.surface, animation.layout(), aberrationText, term);
    }
}

void animationTick(Animation& animation) {
    const SaverSettings& settings = animation.settings;
    AnimationState& state = animationState(animation);
    DrawingSurface& surface = *state.surface;

    animationBeginTerm(animation);

    switch (state.phase) {
        case phaseWavefrontMap:
            wavefrontMapStep(animation);
            break;
        case phaseThroughFocus:
            throughFocusStep(animation);
            break;
        case phaseFocalFirst:
        case phaseFocalMiddle:
        case phaseFocalLast:
            focalImageStep(animation);
            break;
        default:
            break;
    }
    workAhead(animation);

    if (state.phase != phaseCycleDone) return;
    if (settings.displayIllustration) {
        // Rows 0 to band - 2 across the full width (0 to 18 at 96 DPI): the
        // rectangle leaves out its right and bottom edges.
        surface.selectBlackBrush();
        surface.selectBlackPen();
        surface.rectangle(0, 0, animation.layout().clientWidth, animation.layout().captionBand - 1);
    }
    state.termIndex += 1;
    state.newTermPending = 1;
    if (state.termIndex == aberrationTermCount) state.termIndex = 0;
}

void animationDestroy(Animation& animation) {
    AnimationState& state = animationState(animation);
    DrawingSurface& surface = *state.surface;
    surface.deletePen(state.magentaPen);
    surface.deletePen(state.yellowPen);
    surface.deletePen(state.cyanPen);
    state.magentaPen = 0;
    state.yellowPen = 0;
    state.cyanPen = 0;
}

}  // namespace ondelis
