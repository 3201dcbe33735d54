#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "animation/layout.h"
#include "animation/memory_raster.h"
#include "optics/intensity.h"
#include "optics/line_intensity.h"
#include "optics/terms.h"

namespace ondelis {
namespace {

// Secondary trefoil (n = 5, m = 3): an average term, orders 0 to 12.
const PupilAberration trefoil{5, 3, 2.0};
constexpr double defocus = 5.0;

struct Line {
    double u = 0.0;
    std::vector<double> v;
    std::vector<double> phi;
    std::vector<double> intensity;
};

// The coordinates as the phases compute them.
Line sectionColumn(const ScreenLayout& layout, std::int32_t c) {
    const std::int32_t W = layout.sectionHalfWidth;
    const std::int32_t H = layout.halfHeight;
    Line line;
    line.u = (20.0 / W) * c;
    for (std::int32_t r = -H; r < H; ++r) {
        line.v.push_back(std::fabs((10.0 / H) * r));
        line.phi.push_back(r < 0 ? pi : 0.0);
    }
    line.intensity.resize(line.v.size());
    return line;
}

Line focalRow(const ScreenLayout& layout, double u, std::int32_t r) {
    const std::int32_t R = layout.halfWidth;
    Line line;
    line.u = u;
    for (std::int32_t c = -R; c < R; ++c) {
        const double a = (10.0 / R) * c;
        const double b = (10.0 / R) * r;
        line.v.push_back(std::sqrt(a * a + b * b));
        line.phi.push_back(pixelAzimuth(a, b));
    }
    line.intensity.resize(line.v.size());
    return line;
}

void direct(Line& line, const PupilAberration& aberration) {
    for (std::size_t k = 0; k < line.v.size(); ++k) {
        line.intensity[k] = diffractionIntensity(line.u, line.v[k], line.phi[k], aberration);
    }
}

void evaluated(LineEvaluator& evaluator, Line& line, const PupilAberration& aberration) {
    evaluateLine(evaluator, aberration, line.u, static_cast<std::int32_t>(line.v.size()), line.v.data(),
                 line.phi.data(), line.intensity.data());
}

void keepFocalPlanes(LineEvaluator& evaluator, const ScreenLayout& layout) {
    const double planes[3] = {-1.0 * defocus, 0.0, defocus};
    keepPlanes(
        evaluator, planes, 3,
        static_cast<std::size_t>(layout.halfHeight + 1) * static_cast<std::size_t>(layout.halfWidth + 1));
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
    Line line = sectionColumn(layoutOf(state), 17);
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
    Line first = sectionColumn(layout, -layout.sectionHalfWidth);
    evaluated(evaluator, first, trefoil);
    Line line = sectionColumn(layout, 17);
    for (auto _ : state) {
        evaluated(evaluator, line, trefoil);
        benchmark::DoNotOptimize(line.intensity.data());
    }
}
BENCHMARK(BM_SectionColumn_Evaluator)->Apply(sizes);

// The phase's first column, which builds those rows.
void BM_SectionFirstColumn_Evaluator(benchmark::State& state) {
    const ScreenLayout layout = layoutOf(state);
    Line line = sectionColumn(layout, -layout.sectionHalfWidth);
    for (auto _ : state) {
        LineEvaluator evaluator;
        evaluated(evaluator, line, trefoil);
        benchmark::DoNotOptimize(line.intensity.data());
    }
}
BENCHMARK(BM_SectionFirstColumn_Evaluator)->Apply(sizes);

void BM_FocalRow_Direct(benchmark::State& state) {
    const ScreenLayout layout = layoutOf(state);
    Line line = focalRow(layout, -1.0 * defocus, -layout.halfHeight / 3);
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
    Line line = focalRow(layout, -1.0 * defocus, -layout.halfHeight);
    for (auto _ : state) {
        LineEvaluator evaluator;
        keepFocalPlanes(evaluator, layout);
        evaluated(evaluator, line, trefoil);
        benchmark::DoNotOptimize(line.intensity.data());
    }
}
BENCHMARK(BM_FocalFirstRow_Evaluator)->Apply(sizes);

// A row whose sums are all kept already (the lower half of an image, and the
// second and third images): only the angular part per pixel.
void BM_FocalKeptRow_Evaluator(benchmark::State& state) {
    const ScreenLayout layout = layoutOf(state);
    LineEvaluator evaluator;
    keepFocalPlanes(evaluator, layout);
    Line upper = focalRow(layout, -1.0 * defocus, -layout.halfHeight / 3);
    evaluated(evaluator, upper, trefoil);
    Line line = focalRow(layout, defocus, layout.halfHeight / 3);
    for (auto _ : state) {
        evaluated(evaluator, line, trefoil);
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
    std::vector<Line> lines;
    for (std::int32_t c = -W; c < W; c += stride) lines.push_back(sectionColumn(layout, c));
    const std::size_t sectionLines = lines.size();
    for (double u : {-1.0 * defocus, 0.0, defocus}) {
        for (std::int32_t r = -H; r < H; r += stride) lines.push_back(focalRow(layout, u, r));
    }
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (!useEvaluator) {
            direct(lines[k], trefoil);
        } else {
            if (k == sectionLines) keepFocalPlanes(evaluator, layout);
            evaluated(evaluator, lines[k], trefoil);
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
