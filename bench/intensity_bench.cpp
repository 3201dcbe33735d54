#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "animation/layout.h"
#include "animation/memory_raster.h"
#include "animation/pixel_line.h"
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

// Every line of one term's cycle in drawing order; with a stride only every
// stride-th line, the time then scaled up to the whole cycle.
double cycleSeconds(const ScreenLayout& layout, std::int32_t stride, bool useEvaluator,
                    LineEvaluator& evaluator) {
    const std::int32_t W = layout.sectionHalfWidth;
    const std::int32_t H = layout.halfHeight;
    std::vector<PixelLine> lines;
    for (std::int32_t c = -W; c < W; c += stride) lines.push_back(sectionColumn(layout, c));
    const std::size_t sectionLines = lines.size();
    for (std::int32_t image = 0; image < 3; ++image) {
        for (std::int32_t r = -H; r < H; r += stride) lines.push_back(focalRow(layout, image, r));
    }
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (!useEvaluator) {
            direct(lines[k], trefoil);
        } else {
            if (k == sectionLines) keepFocalPlanes(evaluator, layout, defocus);
            evaluatePixelLine(evaluator, trefoil, lines[k]);
        }
        benchmark::DoNotOptimize(lines[k].intensity.data());
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count() * stride;
}

void BM_Cycle_Direct(benchmark::State& state) {
    const ScreenLayout layout = computeLayout(1024, 768);
    const auto stride = static_cast<std::int32_t>(state.range(0));
    LineEvaluator unused;
    for (auto _ : state) state.SetIterationTime(cycleSeconds(layout, stride, false, unused));
}
// Every 16th line, scaled by 16; and the real whole cycle once (about 20 s).
BENCHMARK(BM_Cycle_Direct)
    ->Arg(16)
    ->Arg(1)
    ->Iterations(1)
    ->ArgName("stride")
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_Cycle_Evaluator(benchmark::State& state) {
    const ScreenLayout layout = computeLayout(1024, 768);
    for (auto _ : state) {
        LineEvaluator evaluator;  // a new term: nothing kept yet
        state.SetIterationTime(cycleSeconds(layout, 1, true, evaluator));
    }
}
BENCHMARK(BM_Cycle_Evaluator)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- ticks of the running animation --------------------------------------

// Whole cycles of the animation on a memory raster, every tick timed: the
// longest tick, the longest first tick of a phase and the mean.
void BM_AnimationTicks(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    const auto height = static_cast<std::int32_t>(state.range(1));
    const auto term = static_cast<std::int32_t>(state.range(2));
    double longest = 0.0;
    double longestFirst = 0.0;
    double total = 0.0;
    std::int64_t ticks = 0;
    std::int32_t longestPhase = -1;
    double firstOfPhase[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    std::size_t peakBytes = 0;
    for (auto _ : state) {
        SaverSettings settings;
        ScreenLayout layout;
        AnimationState animationState;
        Animation animation{settings, layout, animationState};
        MemoryRaster raster(width, height);
        animationCreate(animation, raster, width, height, term);
        const std::int64_t cycle = ticksPerTerm(layout);
        for (std::int64_t t = 0; t < cycle; ++t) {
            const bool first = animationState.phaseStart != 0 || animationState.newTermPending != 0;
            const std::int32_t phase = animationState.newTermPending != 0 ? 0 : animationState.phase;
            const auto start = std::chrono::steady_clock::now();
            animationTick(animation);
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
            if (spent.count() > longest) {
                longest = spent.count();
                longestPhase = phase;
            }
            peakBytes = std::max(peakBytes, lineEvaluatorBytes(animationState.lineEvaluator));
            if (first) {
                longestFirst = std::max(longestFirst, spent.count());
                if (phase >= 0 && phase < 5)
                    firstOfPhase[phase] = std::max(firstOfPhase[phase], spent.count());
            }
            total += spent.count();
            ++ticks;
        }
        animationDestroy(animation);
        state.SetIterationTime(total);
    }
    state.counters["longestTickMs"] = longest * 1e3;
    state.counters["longestFirstTickMs"] = longestFirst * 1e3;
    state.counters["longestTickPhase"] = longestPhase;
    for (int phase = 0; phase < 5; ++phase) {
        state.counters["firstTickOfPhase" + std::to_string(phase) + "Ms"] = firstOfPhase[phase] * 1e3;
    }
    state.counters["evaluatorPeakMiB"] = static_cast<double>(peakBytes) / (1 << 20);
    state.counters["meanTickMs"] = total / static_cast<double>(ticks) * 1e3;
}
// Trefoil, the 5-point error (orders up to 20) and the 12th-degree term.
BENCHMARK(BM_AnimationTicks)
    ->Args({3840, 2160, 11})
    ->Args({3840, 2160, 15})
    ->Args({3840, 2160, 21})
    ->Args({1024, 768, 11})
    ->ArgNames({"w", "h", "term"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace ondelis
