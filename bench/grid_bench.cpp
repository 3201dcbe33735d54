// Whole pictures on grids against the point tool: the time per pixel of a
// 512 x 512 focal image (and section), beside the time per line of what
// ondelis-optics computes for each "term alpha u v phi" (both models, a
// fresh point each time). fft_accuracy.py times the FFT method for the same
// image at 1e-5.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "optics/exact_point.h"
#include "optics/grid_pictures.h"
#include "optics/intensity.h"
#include "optics/terms.h"

namespace ondelis {
namespace {

constexpr std::int32_t side = 512;
constexpr double extent = 10.0;
constexpr double defocus = 5.0;
constexpr double alpha = 2.0;

// Term 11, secondary trefoil (n = 5, m = 3), is an average term; term 21
// (n = 12) the costliest.
void terms(benchmark::internal::Benchmark* b) {
    b->Arg(11)->Arg(21)->ArgName("term")->Unit(benchmark::kMillisecond);
}

FocalImageRequest imageRequest(const benchmark::State& state, bool exact) {
    FocalImageRequest request;
    request.term = static_cast<std::int32_t>(state.range(0));
    request.alpha = alpha;
    request.u = defocus;
    request.pixels = side;
    request.extent = extent;
    request.exact = exact;
    return request;
}

void image(benchmark::State& state, bool exact) {
    const FocalImageRequest request = imageRequest(state, exact);
    std::vector<double> out(static_cast<std::size_t>(side) * side);
    for (auto _ : state) {
        focalImage(request, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_FocalImage512_Exact(benchmark::State& state) { image(state, true); }
BENCHMARK(BM_FocalImage512_Exact)->Apply(terms);

void BM_FocalImage512_Defined(benchmark::State& state) { image(state, false); }
BENCHMARK(BM_FocalImage512_Defined)->Apply(terms);

void BM_Section512_Exact(benchmark::State& state) {
    SectionRequest request;
    request.term = static_cast<std::int32_t>(state.range(0));
    request.alpha = alpha;
    request.width = side;
    request.height = side;
    request.uExtent = 20.0;
    request.vExtent = extent;
    std::vector<double> out(static_cast<std::size_t>(side) * side);
    for (auto _ : state) {
        throughFocusSection(request, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_Section512_Exact)->Apply(terms);

// The point tool's work for one line at each pixel of the same image, in
// turn: both models, each from nothing, as the tool answers a line.
struct Pixels {
    std::vector<double> v;
    std::vector<double> phi;
};

Pixels imagePixels() {
    Pixels pixels;
    for (std::int32_t i = 0; i < side; ++i) {
        for (std::int32_t j = 0; j < side; ++j) {
            const double x = gridCoordinate(extent, j, side);
            const double y = gridCoordinate(extent, i, side);
            pixels.v.push_back(std::hypot(x, y));
            pixels.phi.push_back(std::atan2(x, y));
        }
    }
    return pixels;
}

void point(benchmark::State& state, bool both) {
    const Pixels pixels = imagePixels();
    const AberrationTerm& term = aberrationTerms[state.range(0)];
    PupilAberration defined{term.n, term.m, alpha, false};
    PupilAberration exact{term.n, term.m, alpha, true};
    std::size_t k = 0;
    double value = 0.0;
    for (auto _ : state) {
        // A prime stride visits the whole image, not a neighbourhood.
        k = (k + 7919) % pixels.v.size();
        if (both)
            benchmark::DoNotOptimize(diffractionIntensity(defocus, pixels.v[k], pixels.phi[k], defined));
        benchmark::DoNotOptimize(exactPointIntensity(defocus, pixels.v[k], pixels.phi[k], exact, value));
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}

void pointTerms(benchmark::internal::Benchmark* b) {
    b->Arg(11)->Arg(21)->ArgName("term")->Unit(benchmark::kMicrosecond);
}

void BM_PointToolLine(benchmark::State& state) { point(state, true); }
BENCHMARK(BM_PointToolLine)->Apply(pointTerms);

void BM_PointExactOnly(benchmark::State& state) { point(state, false); }
BENCHMARK(BM_PointExactOnly)->Apply(pointTerms);

}  // namespace
}  // namespace ondelis
