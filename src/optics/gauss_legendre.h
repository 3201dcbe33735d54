#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace ondelis {

// How many Newton steps refine each root of P_N: exactly `most`, or, with
// untilSettled, up to `most` but no more once the step has twice failed to
// move x.
struct NewtonSteps {
    int most;
    bool untilSettled;
};

// Gauss-Legendre nodes t and weights w on [0, 1], count of each, t
// ascending and the weights summing to 1: Newton's method on P_N from the
// usual guesses cos(pi (i + 3/4) / (N + 1/2)), with the given cosine so
// that a caller can fix which operations every build takes.
template <class Cosine>
void gaussLegendreRule(std::int32_t count, Cosine cosine, NewtonSteps steps, double* t, double* w) {
    constexpr double piValue = 3.14159265358979323846;
    const double nd = static_cast<double>(count);
    for (std::int32_t i = 0; i < (count + 1) / 2; ++i) {
        double x = cosine(piValue * (static_cast<double>(i) + 0.75) / (nd + 0.5));
        double derivative = 1.0;
        for (int step = 0, settledSteps = 0; step < steps.most && settledSteps < 2; ++step) {
            double p0 = 1.0;
            double p1 = x;
            for (std::int32_t k = 2; k <= count; ++k) {
                const double kd = static_cast<double>(k);
                const double p2 = ((2.0 * kd - 1.0) * x * p1 - (kd - 1.0) * p0) / kd;
                p0 = p1;
                p1 = p2;
            }
            if (count == 1) p0 = 1.0;
            derivative = nd * (x * p1 - p0) / (x * x - 1.0);
            const double next = x - p1 / derivative;
            if (steps.untilSettled && std::fabs(next - x) <= 1e-16) ++settledSteps;
            x = next;
        }
        // x near 1 is the node nearest t = 1; the mirror -x the one nearest 0.
        const double weight = 1.0 / ((1.0 - x * x) * derivative * derivative);
        const auto hi = static_cast<std::size_t>(count - 1 - i);
        const auto lo = static_cast<std::size_t>(i);
        t[hi] = 0.5 + 0.5 * x;
        t[lo] = 0.5 - 0.5 * x;
        w[hi] = weight;
        w[lo] = weight;
    }
}

}  // namespace ondelis
