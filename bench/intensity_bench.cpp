#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "animation/layout.h"
#include "animation/memory_raster.h"
#include "animation/pixel_line.h"
#include "animation/work_ahead.h"
#include "optics/intensity.h"
#include "optics/line_intensity.h"
#include "optics/terms.h"

namespace ondelis {
namespace {

// Secondary trefoil (n = 5, m = 3): an average term, orders 0 to 12.
const PupilAberration trefoil{5, 3, 2.0};
constexpr double defocus = 5.0;

// The coordinates the phases draw.
PixelLine sectionColumn(const ScreenLayout& layout, std::int32_t c) {
    PixelLine line;
    setSectionColumn(line, layout, c);
    return line;
}

PixelLine focalRow(const ScreenLayout& layout, std::int32_t image, std::int32_t r) {
    PixelLine line;
    setFocalRow(line, layout, focalPlaneDefocus(image, defocus), r);
    return line;
}

void direct(PixelLine& line, const PupilAberration& aberration) {
    for (std::size_t k = 0; k < line.v.size(); ++k) {
        line.intensity[k] = diffractionIntensity(line.u, line.v[k], line.phi[k], aberration);
    }
}

ScreenLayout layoutOf(const benchmark::State& state) {
    return computeLayout(static_cast<std::int32_t>(state.range(0)),
                         static_cast<std::int32_t>(state.range(1)));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1024, 768})->Args({3840, 2160})->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond);
}

// ---- one line ------------------------------------------------------------

void BM_SectionColumn_Direct(benchmark::State& state) {
    PixelLine line = sectionColumn(layoutOf(state), 17);
    for (auto _ : state) {
        direct(line, trefoil);
        benchmark::DoNotOptimize(line.intensity.data());
    }
}
BENCHMARK(BM_SectionColumn_Direct)->Apply(sizes);

// A column in the middle of the phase: the Bessel rows of its v values were
// built by the first column.
void BM_SectionColumn_Evaluator(benchmark::State& state) {
    const ScreenLayout layout = layoutOf(state);
    LineEvaluator evaluator;
    PixelLine first = sectionColumn(layout, -layout.sectionHalfWidth);
    evaluatePixelLine(evaluator, trefoil, first);
    PixelLine line = sectionColumn(layout, 17);
    for (auto _ : state) {
        evaluatePixelLine(evaluator, trefoil, line);
        benchmark::DoNotOptimize(line.intensity.data());
    }
}
BENCHMARK(BM_SectionColumn_Evaluator)->Apply(sizes);

// The phase's first column, which builds those rows.
void BM_SectionFirstColumn_Evaluator(benchmark::State& state) {
    const ScreenLayout layout = layoutOf(state);
    PixelLine line = sectionColumn(layout, -layout.sectionHalfWidth);
    for (auto _ : state) {
        LineEvaluator evaluator;
        evaluatePixelLine(evaluator, trefoil, line);
        benchmark::DoNotOptimize(line.intensity.data());
    }
}
BENCHMARK(BM_SectionFirstColumn_Evaluator)->Apply(sizes);

void BM_FocalRow_Direct(benchmark::State& state) {
    const ScreenLayout layout = layoutOf(state);
    PixelLine line = focalRow(layout, 0, -layout.halfHeight / 3);
    for (auto _ : state) {
        direct(line, trefoil);
        benchmark::DoNotOptimize(line.intensity.data());
    }
}
BENCHMARK(BM_FocalRow_Direct)->Apply(sizes);

// The first image's top row, every v new: the index, the Bessel rows and the
// sums of all three planes for each.
void BM_FocalFirstRow_Evaluator(benchmark::State& state) {
    const ScreenLayout layout = layoutOf(state);
    PixelLine line = focalRow(layout, 0, -layout.halfHeight);
    for (auto _ : state) {
        LineEvaluator evaluator;
        keepFocalPlanes(evaluator, layout, defocus);
        evaluatePixelLine(evaluator, trefoil, line);
        benchmark::DoNotOptimize(line.intensity.data());
    }
}
BENCHMARK(BM_FocalFirstRow_Evaluator)->Apply(sizes);

// A row whose sums are all kept already (the lower half of an image, and the
// second and third images): only the angular part per pixel.
void BM_FocalKeptRow_Evaluator(benchmark::State& state) {
    const ScreenLayout layout = layoutOf(state);
    LineEvaluator evaluator;
    keepFocalPlanes(evaluator, layout, defocus);
    PixelLine upper = focalRow(layout, 0, -layout.halfHeight / 3);
    evaluatePixelLine(evaluator, trefoil, upper);
    PixelLine line = focalRow(layout, 2, layout.halfHeight / 3);
    for (auto _ : state) {
        evaluatePixelLine(evaluator, trefoil, line);
        benchmark::DoNotOptimize(line.intensity.data());
    }
}
BENCHMARK(BM_FocalKeptRow_Evaluator)->Apply(sizes);

// ---- a whole cycle of intensities ---------------------------------------

// Every line of one term's cycle in the order the evaluator meets them: the
// section's columns up to the centre, each left of it followed by its mirror
// image at -u, as it makes that column's too; then each focal row at the
// three planes, as the first image's rows make the other two's. With a
// stride only every stride-th column and row, the time then scaled up to the
// whole cycle.
std::vector<PixelLine> cycleLines(const ScreenLayout& layout, std::int32_t stride) {
    const std::int32_t W = layout.sectionHalfWidth;
    const std::int32_t H = layout.halfHeight;
    std::vector<PixelLine> lines;
    for (std::int32_t c = -W; c <= 0; c += stride) {
        lines.push_back(sectionColumn(layout, c));
        if (c < 0 && -c < W) lines.push_back(sectionColumn(layout, -c));
    }
    for (std::int32_t r = -H; r < H; r += stride) {
        for (std::int32_t image = 0; image < 3; ++image) lines.push_back(focalRow(layout, image, r));
    }
    return lines;
}

double directCycleSeconds(const ScreenLayout& layout, std::int32_t stride) {
    std::vector<PixelLine> lines = cycleLines(layout, stride);
    const auto start = std::chrono::steady_clock::now();
    for (PixelLine& line : lines) {
        direct(line, trefoil);
        benchmark::DoNotOptimize(line.intensity.data());
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count() * stride;
}

// The evaluator's whole part of a cycle, as the animation does it: the work
// ahead in the map's ticks, then every line, each tick's lines followed by its
// slice, the later images' ticks (which only draw), and at the end the focal
// sums let go.
double evaluatorCycleSeconds(const ScreenLayout& layout, const PupilAberration& aberration) {
    const std::int32_t H = layout.halfHeight;
    const std::int32_t W = layout.sectionHalfWidth;
    std::vector<PixelLine> lines = cycleLines(layout, 1);
    LineEvaluator evaluator;
    WorkAhead ahead;
    const auto start = std::chrono::steady_clock::now();
    for (std::int32_t t = 0; t < 2 * H; ++t) {
        workAheadStep(ahead, evaluator, layout, aberration, defocus,
                      t + 1 < 2 * H ? phaseWavefrontMap : phaseThroughFocus);
    }
    std::size_t next = 0;
    const auto evaluate = [&](std::size_t count) {
        for (std::size_t k = next; k < next + count; ++k) {
            evaluatePixelLine(evaluator, aberration, lines[k]);
            benchmark::DoNotOptimize(lines[k].intensity.data());
        }
        next += count;
    };
    for (std::int32_t c = -W; c < W; ++c) {
        if (c <= 0) evaluate(c < 0 && -c < W ? 2 : 1);
        workAheadStep(ahead, evaluator, layout, aberration, defocus,
                      c + 1 < W ? phaseThroughFocus : phaseFocalFirst);
    }
    keepFocalPlanes(evaluator, layout, defocus);
    for (std::int32_t r = -H; r < H; ++r) {
        evaluate(3);
        workAheadStep(ahead, evaluator, layout, aberration, defocus,
                      r + 1 < H ? phaseFocalFirst : phaseFocalFirst + 1);
    }
    for (std::int32_t t = 0; t < 4 * H; ++t) {
        workAheadStep(ahead, evaluator, layout, aberration, defocus,
                      t + 1 < 4 * H ? phaseFocalFirst + 1 + t / (2 * H) : phaseCycleDone);
    }
    releasePlanes(evaluator);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count();
}

void BM_Cycle_Direct(benchmark::State& state) {
    const ScreenLayout layout = computeLayout(1024, 768);
    const auto stride = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) state.SetIterationTime(directCycleSeconds(layout, stride));
}
// Every 16th line, scaled by 16; and the real whole cycle once (about 20 s).
BENCHMARK(BM_Cycle_Direct)
    ->Arg(16)
    ->Arg(1)
    ->Iterations(1)
    ->ArgName("stride")
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The trefoil, against the direct cycle; and every other term, for the total
// work of each, in the defined model (exact 0) and the exact one (exact 1)
// side by side.
void BM_Cycle_Evaluator(benchmark::State& state) {
    const ScreenLayout layout = computeLayout(1024, 768);
    const AberrationTerm& term = aberrationTerms[state.range(0)];
    const PupilAberration aberration{term.n, term.m, 2.0, state.range(1) != 0};
    for (auto _ : state) state.SetIterationTime(evaluatorCycleSeconds(layout, aberration));
}
BENCHMARK(BM_Cycle_Evaluator)
    ->ArgsProduct({benchmark::CreateDenseRange(0, aberrationTermCount - 1, 1), {0, 1}})
    ->ArgNames({"term", "exact"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- ticks of the running animation --------------------------------------

// Whole cycles of one term on a memory raster, from the window's creation,
// every tick timed. The cycle runs three times and each tick counts with its
// shortest time: the work is the same each time, so a tick that another
// process interrupted shows only in one run. The next term's map follows,
// counted as phase 5: its first ticks give the focal sums' memory back.
// Reported: the longest tick, its phase and its place in the phase, the
// longest tick of each phase, the mean over the cycle, and the evaluator's
// memory at its peak in the cycle and at its lowest in the next term's map.
void BM_AnimationTicks(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    const auto height = static_cast<std::int32_t>(state.range(1));
    const auto term = static_cast<std::int32_t>(state.range(2));
    const auto exact = static_cast<std::int32_t>(state.range(3));
    constexpr int runs = 3;
    std::vector<double> seconds;
    std::vector<std::int32_t> phaseOf;
    std::size_t peakBytes = 0;
    std::size_t bytesAfter = SIZE_MAX;
    std::size_t cycle = 0;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            Animation animation;
            animation.settings.exactOptics = exact;
            const ScreenLayout& layout = animation.layout();
            const AnimationState& animationState = ondelis::animationState(animation);
            MemoryRaster raster(width, height);
            animationCreate(animation, raster, width, height, term);
            cycle = static_cast<std::size_t>(ticksPerTerm(layout));
            const std::size_t ticks = cycle + static_cast<std::size_t>(2 * layout.halfHeight);
            seconds.resize(ticks, 1e9);
            phaseOf.resize(ticks);
            for (std::size_t t = 0; t < ticks; ++t) {
                phaseOf[t] = t >= cycle ? 5 : animationState.newTermPending != 0 ? 0 : animationState.phase;
                const auto start = std::chrono::steady_clock::now();
                animationTick(animation);
                const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
                seconds[t] = std::min(seconds[t], spent.count());
                const std::size_t bytes = lineEvaluatorBytes(animationState.lineEvaluator);
                if (t < cycle) peakBytes = std::max(peakBytes, bytes);
                if (t >= cycle) bytesAfter = std::min(bytesAfter, bytes);
            }
            animationDestroy(animation);
        }
        double total = 0.0;
        for (std::size_t t = 0; t < cycle; ++t) total += seconds[t];
        state.SetIterationTime(total);
    }
    double longest = 0.0;
    double total = 0.0;
    std::int32_t longestPhase = -1;
    std::int64_t longestInPhase = -1;
    double longestOfPhase[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double totalOfPhase[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    std::int64_t inPhase = 0;
    for (std::size_t t = 0; t < seconds.size(); ++t) {
        const std::int32_t phase = phaseOf[t];
        inPhase = t > 0 && phaseOf[t - 1] == phase ? inPhase + 1 : 0;
        if (seconds[t] > longest) {
            longest = seconds[t];
            longestPhase = phase;
            longestInPhase = inPhase;
        }
        if (phase >= 0 && phase < 6) longestOfPhase[phase] = std::max(longestOfPhase[phase], seconds[t]);
        if (phase >= 0 && phase < 6 && t < cycle) totalOfPhase[phase] += seconds[t];
        if (t < cycle) total += seconds[t];
    }
    state.counters["longestTickMs"] = longest * 1e3;
    state.counters["longestTickPhase"] = longestPhase;
    state.counters["longestTickInPhase"] = static_cast<double>(longestInPhase);
    for (int phase = 0; phase < 6; ++phase) {
        state.counters["longestOfPhase" + std::to_string(phase) + "Ms"] = longestOfPhase[phase] * 1e3;
        if (phase < 5) state.counters["totalOfPhase" + std::to_string(phase) + "S"] = totalOfPhase[phase];
    }
    state.counters["meanTickMs"] = total / static_cast<double>(cycle) * 1e3;
    state.counters["evaluatorPeakMiB"] = static_cast<double>(peakBytes) / (1 << 20);
    state.counters["evaluatorAfterMiB"] = static_cast<double>(bytesAfter) / (1 << 20);
}

void everyTerm(benchmark::internal::Benchmark* b, std::int64_t width, std::int64_t height,
               std::int64_t exact) {
    for (std::int64_t term = 0; term < aberrationTermCount; ++term) b->Args({width, height, term, exact});
}

// Every term at 3840 x 2160 in both models; at 7680 x 4320 the trefoil, the
// 5-point error (orders up to 20) and the 12th-degree term, and in the exact
// model the tilt (the largest tables), the trefoil and the 12th-degree term;
// every term at 1024 x 768 in both models.
BENCHMARK(BM_AnimationTicks)
    ->Apply([](benchmark::internal::Benchmark* b) {
        everyTerm(b, 3840, 2160, 0);
        everyTerm(b, 3840, 2160, 1);
    })
    ->Args({7680, 4320, 11, 0})
    ->Args({7680, 4320, 15, 0})
    ->Args({7680, 4320, 21, 0})
    ->Args({7680, 4320, 1, 1})
    ->Args({7680, 4320, 11, 1})
    ->Args({7680, 4320, 21, 1})
    ->Apply([](benchmark::internal::Benchmark* b) {
        everyTerm(b, 1024, 768, 0);
        everyTerm(b, 1024, 768, 1);
    })
    ->ArgNames({"w", "h", "term", "exact"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace ondelis
