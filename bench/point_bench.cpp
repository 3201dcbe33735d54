// The point tool's exact values against the pictures' exactIntensity, a
// point at a time: the price of the point tool's own rule and check.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "optics/exact_intensity.h"
#include "optics/exact_point.h"
#include "optics/terms.h"

namespace ondelis {
namespace {

struct Point {
    double u, v, phi;
};

// 256 points over |u| <= uMax, v <= vMax, the same every run.
std::vector<Point> points(double uMax, double vMax) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> us(-uMax, uMax);
    std::uniform_real_distribution<double> vs(0.0, vMax);
    std::uniform_real_distribution<double> phis(-3.14, 3.14);
    std::vector<Point> out(256);
    for (Point& p : out) p = {us(random), vs(random), phis(random)};
    return out;
}

PupilAberration termAt(std::int64_t term) {
    return {aberrationTerms[term].n, aberrationTerms[term].m, 2.0, true};
}

// Times exactPointIntensity over the points, one a round.
void timeExactPoints(benchmark::State& state, const std::vector<Point>& list,
                     const PupilAberration& aberration) {
    std::size_t i = 0;
    for (auto _ : state) {
        const Point& p = list[i++ & 255];
        double value = 0.0;
        benchmark::DoNotOptimize(exactPointIntensity(p.u, p.v, p.phi, aberration, value));
        benchmark::DoNotOptimize(value);
    }
}

void BM_Point_Exact(benchmark::State& state) {
    timeExactPoints(state, points(20.0, 16.0), termAt(state.range(0)));
}
BENCHMARK(BM_Point_Exact)->Arg(1)->Arg(4)->Arg(15)->Arg(21);

void BM_Point_Picture(benchmark::State& state) {
    const std::vector<Point> list = points(20.0, 16.0);
    const PupilAberration aberration = termAt(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        const Point& p = list[i++ & 255];
        benchmark::DoNotOptimize(exactIntensity(p.u, p.v, p.phi, aberration));
    }
}
BENCHMARK(BM_Point_Picture)->Arg(1)->Arg(4)->Arg(15)->Arg(21);

// The whole domain: |u| to 1e4 and v to 5000, after a round that makes the
// rules (up to some 35000 nodes, kept from then on).
void BM_Point_ExactFar(benchmark::State& state) {
    const std::vector<Point> list = points(exactPointULimit, exactPointVLimit);
    const PupilAberration aberration = termAt(state.range(0));
    for (const Point& p : list) {
        double value = 0.0;
        exactPointIntensity(p.u, p.v, p.phi, aberration, value);
    }
    timeExactPoints(state, list, aberration);
}
BENCHMARK(BM_Point_ExactFar)->Arg(4)->Arg(21)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace ondelis
