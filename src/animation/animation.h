#pragma once

#include <cstdint>

#include "animation/layout.h"
#include "animation/picture.h"
#include "animation/pixel_line.h"
#include "animation/surface.h"
#include "animation/work_ahead.h"
#include "optics/line_intensity.h"
#include "settings/settings.h"

namespace ondelis {

// Phases of one term's cycle, in order; each step moves to the next.
enum AnimationPhase : std::int32_t {
    phaseWavefrontMap = 0,
    phaseThroughFocus = 1,
    phaseFocalFirst = 2,   // the image at -defocus
    phaseFocalMiddle = 3,  // at 0
    phaseFocalLast = 4,    // at +defocus
    phaseCycleDone = 5,
};

// The driver's state; all zero before creation. The animation's own code
// and its tests reach it through animationState; a host reads only the term.
struct AnimationState {
    std::int32_t termIndex = 0;
    std::int32_t newTermPending = 0;
    std::int32_t n = 0;
    std::int32_t m = 0;
    std::int32_t phase = 0;
    std::int32_t phaseStart = 0;
    std::int32_t mapRow = 0;
    std::int32_t sectionColumn = 0;
    std::int32_t focusRow = 0;
    DrawingSurface* surface = nullptr;
    PenHandle yellowPen = 0;
    PenHandle magentaPen = 0;
    PenHandle cyanPen = 0;
    SettingNumbers numbers;       // of the settings, at creation
    LineEvaluator lineEvaluator;  // tables the section and focal phases reuse from line to line
    PixelLine pixelLine;          // the section column or focal row of this tick
    WorkAhead workAhead;
};

// One running animation: the settings it draws by, its layout and its state.
// Each has one instance, owned by whoever hosts the animation, which sets the
// settings before animationCreate and leaves them alone after it.
class Animation {
public:
    SaverSettings settings;
    // The aberration text as the caption shows it, in UTF-8. The settings keep
    // the bytes as they were read, for saving and for the numbers; a host whose
    // settings file is in another encoding points this at their UTF-8 form.
    // None: the stored text is UTF-8 already.
    const char* aberrationCaptionText = nullptr;

    // The pictures' places, from animationCreate on.
    const ScreenLayout& layout() const { return layout_; }
    // The term drawn now, or next when the last one has just ended.
    std::int32_t termIndex() const { return state_.termIndex; }

private:
    ScreenLayout layout_;
    AnimationState state_;

    friend ScreenLayout& animationLayout(Animation& animation);
    friend AnimationState& animationState(Animation& animation);
};

// For the animation's own code and its tests.
inline ScreenLayout& animationLayout(Animation& animation) { return animation.layout_; }
inline AnimationState& animationState(Animation& animation) { return animation.state_; }

// A first term from a random value of the host's random source.
std::int32_t pickRandomTerm(std::uint32_t randomValue);

// First terms for count animations of one host, one random value each: no
// two alike while there are terms enough, each term equally likely.
void pickDistinctTerms(const std::uint32_t* randomValues, std::int32_t count, std::int32_t* terms);

// Window creation, after the host has loaded the settings: pens, layout (its
// caption band for a display of dpi dots per inch), derived numbers, first
// term. The host starts its timer afterwards.
void animationCreate(Animation& animation, DrawingSurface& surface, std::int32_t clientWidth,
                     std::int32_t clientHeight, std::int32_t firstTerm, std::int32_t dpi = referenceDpi);

// The start of a term whose first tick is still to come: its captions and
// its first phase, which that tick would otherwise set up before its first
// line. Nothing when the term has begun. A host that shows a new term while
// its timer stands still calls it, and the ticks then draw the same pixels.
void animationBeginTerm(Animation& animation);

// One timer tick: captions for a new term, one row or column of the current
// phase, and the end of the cycle when phase 4 has finished.
void animationTick(Animation& animation);

// Window destruction: deletes the pens. The host releases its device context
// and kills its timer.
void animationDestroy(Animation& animation);

// After each tick's line: the next slice of the work ahead (workAheadStep).
void workAhead(Animation& animation);

// The phases' drawing operations; each call draws one row or one column.
void wavefrontMapStep(Animation& animation);
void throughFocusStep(Animation& animation);
void focalImageStep(Animation& animation);

}  // namespace ondelis
