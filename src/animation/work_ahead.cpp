#include "animation/work_ahead.h"

#include <algorithm>
#include <cstdint>

#include "animation/animation.h"
#include "animation/pixel_line.h"

namespace ondelis {

namespace {

enum : std::int32_t { aheadNothing, aheadSection, aheadFocal };

// A slice of 256 values takes about a millisecond. The layouts up to
// 7680 x 4320 need fewer per tick to be done in time; larger ones finish in
// the first focal rows.
constexpr std::int64_t aheadLimitPerTick = 256;

// The memory of the last term's focal sums goes back 1 MiB a tick: returning
// pages costs about 0.1 ms a MiB, and the sums reach 112 MiB at 7680 x 4320.
constexpr std::size_t giveBackPerTick = std::size_t{1} << 20;

std::int32_t stageOf(std::int32_t phase) {
    if (phase == phaseWavefrontMap) return aheadSection;
    if (phase >= phaseThroughFocus && phase <= phaseFocalLast) return aheadFocal;
    return aheadNothing;
}

// The values spread evenly over the ticks before they are needed.
std::int64_t slicePerTick(std::int64_t values, std::int64_t ticks) {
    if (ticks < 1) ticks = 1;
    return std::min((values + ticks - 1) / ticks, aheadLimitPerTick);
}

// The focal grid in the order the first image's rows meet its values: rows
// |r| = H down to 0, and in row k the columns |c| = j whose value no earlier
// row has met. v(j, k) = v(k, j) bit for bit (a a + b b does not depend on
// the order of its terms), so a column j with k < j <= H was met in row j;
// the others are j <= k and the columns beyond every row, j > H.
std::int32_t nextFocalColumn(std::int32_t j, std::int32_t k, std::int32_t H) {
    ++j;
    if (j > k && j <= H) j = H + 1;
    return j;
}

std::int64_t focalValues(std::int32_t R, std::int32_t H) {
    std::int64_t values = 0;
    for (std::int32_t k = H; k >= 0; --k) values += std::min(k, R) + 1 + std::max(0, R - H);
    return values;
}

void startStage(WorkAhead& ahead, LineEvaluator& evaluator, const ScreenLayout& layout, double defocusValue,
                std::int32_t stage) {
    const std::int32_t R = layout.halfWidth;
    const std::int32_t W = layout.sectionHalfWidth;
    const std::int32_t H = layout.halfHeight;
    ahead.stage = stage;
    ahead.sectionRow = -1;
    ahead.row = H;
    ahead.column = 0;
    ahead.perTick = 0;
    if (H < 1 || W < 1) return;
    // A stage's first tick only sets it up (the focal planes' tables and
    // the blocks for their sums); its slices follow on the next ticks.
    if (stage == aheadSection) {
        // The map's ticks after this one but the last, for the rows
        // |r| = H .. 0 of the section's first column.
        ahead.perTick = slicePerTick(H + 1, 2 * static_cast<std::int64_t>(H) - 2);
    } else if (stage == aheadFocal && R >= 1) {
        // The section's ticks, before the first focal row.
        keepFocalPlanes(evaluator, layout, defocusValue);
        const std::size_t laterBytes = 2 * static_cast<std::size_t>(2 * H) * static_cast<std::size_t>(2 * R);
        if (laterBytes <= laterImagesLimitBytes) ahead.laterImages = SystemArray<std::uint8_t>(laterBytes);
        const std::size_t columnBytes = static_cast<std::size_t>(W) * static_cast<std::size_t>(2 * H);
        if (columnBytes <= laterImagesLimitBytes) ahead.laterColumns = SystemArray<std::uint8_t>(columnBytes);
        ahead.sectionRow = H;
        ahead.perTick = slicePerTick(H + 1 + focalValues(R, H), 2 * static_cast<std::int64_t>(W));
    }
    ahead.v.reserve(static_cast<std::size_t>(ahead.perTick));
}

}  // namespace

void workAheadStep(WorkAhead& ahead, LineEvaluator& evaluator, const ScreenLayout& layout,
                   const PupilAberration& aberration, double defocusValue, std::int32_t phase) {
    giveBackMemory(evaluator, giveBackPerTick);
    const std::int32_t stage = stageOf(phase);
    if (stage != ahead.stage) {
        startStage(ahead, evaluator, layout, defocusValue, stage);
        return;
    }
    if (ahead.perTick == 0) return;

    const std::int32_t R = layout.halfWidth;
    const std::int32_t W = layout.sectionHalfWidth;
    const std::int32_t H = layout.halfHeight;
    const auto full = [&] { return static_cast<std::int64_t>(ahead.v.size()) >= ahead.perTick; };
    ahead.v.clear();
    double u = 0.0;
    if (stage == aheadSection) {
        u = sectionColumnU(W, -W);
        for (; ahead.row >= 0 && !full(); --ahead.row) ahead.v.push_back(sectionRowV(H, -ahead.row));
    } else {
        // The section's u = 0 column is a line of the middle plane: its values
        // come first, before that column needs them.
        u = focalPlaneDefocus(0, defocusValue);
        for (; ahead.sectionRow >= 0 && !full(); --ahead.sectionRow)
            ahead.v.push_back(sectionRowV(H, -ahead.sectionRow));
        while (ahead.row >= 0 && !full()) {
            ahead.v.push_back(focalPixelV(R, -ahead.column, -ahead.row));
            ahead.column = nextFocalColumn(ahead.column, ahead.row, H);
            if (ahead.column > R) {
                --ahead.row;
                ahead.column = 0;
            }
        }
    }
    const auto count = static_cast<std::int32_t>(ahead.v.size());
    const bool room = prepareLine(evaluator, aberration, u, count, ahead.v.data());
    if (!room || ahead.row < 0) ahead.perTick = 0;
}

std::uint8_t* laterImageRow(WorkAhead& ahead, const ScreenLayout& layout, std::int32_t image, std::int32_t r) {
    std::uint8_t* later = ahead.laterImages.get();
    if (!later) return nullptr;
    const auto rows = static_cast<std::size_t>(2 * layout.halfHeight);
    const auto columns = static_cast<std::size_t>(2 * layout.halfWidth);
    return later + (static_cast<std::size_t>(image - 1) * rows + static_cast<std::size_t>(r + layout.halfHeight)) * columns;
}

std::uint8_t* laterSectionColumn(WorkAhead& ahead, const ScreenLayout& layout, std::int32_t c) {
    std::uint8_t* later = ahead.laterColumns.get();
    if (!later) return nullptr;
    return later + static_cast<std::size_t>(c) * static_cast<std::size_t>(2 * layout.halfHeight);
}

void releaseLaterImages(WorkAhead& ahead) { ahead.laterImages.reset(); }

void releaseLaterColumns(WorkAhead& ahead) { ahead.laterColumns.reset(); }

void workAhead(Animation& animation) {
    AnimationState& state = animationState(animation);
    const SaverSettings& settings = animation.settings;
    const PupilAberration aberration{state.n, state.m, state.numbers.aberrationCoefficient,
                                     settings.exactOptics != 0};
    workAheadStep(state.workAhead, state.lineEvaluator, animation.layout(), aberration,
                  state.numbers.defocusValue, state.phase);
}

}  // namespace ondelis
