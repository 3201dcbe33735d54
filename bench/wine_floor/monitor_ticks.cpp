// The longest tick of a full-screen saver on several monitors of one size,
// measured in the 32-bit build's own code: one animation per monitor on a
// memory raster, each timer tick one line of every one of them, for a whole
// cycle of every monitor's first term.
//
//     wine monitor_ticks.exe WIDTHxHEIGHT MONITORS [ROUNDS]
//
// Round k starts the monitors at terms k, k + 1, ...; each round runs until
// the slowest monitor's first cycle ends, twice, and every tick counts with
// its shorter time, which leaves out what other programs took of the core.
// Prints each round's longest and mean tick, and the longest of all.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "animation/animation.h"
#include "animation/memory_raster.h"
#include "optics/terms.h"
#include "seconds_now.h"

namespace {

struct Monitor {
    explicit Monitor(int width, int height) : raster(width, height) {}
    ondelis::MemoryRaster raster;
    ondelis::Animation animation;
};

}  // namespace

int main(int argc, char** argv) {
    int width = 0;
    int height = 0;
    const int monitors = argc > 2 ? std::atoi(argv[2]) : 0;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : ondelis::aberrationTermCount;
    if (argc < 3 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 ||
        width > 16384 || height > 16384 || monitors < 1 || monitors > 16 || rounds < 1) {
        std::fprintf(stderr, "monitor_ticks: WIDTHxHEIGHT MONITORS [ROUNDS], sides 1 to 16384, 1 to 16 monitors\n");
        return 2;
    }
    double longestOfAll = 0.0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> best;
        for (int run = 0; run < 2; ++run) {
            std::vector<std::unique_ptr<Monitor>> screens;
            std::int64_t ticks = 0;
            for (int i = 0; i < monitors; ++i) {
                screens.push_back(std::make_unique<Monitor>(width, height));
                Monitor& m = *screens.back();
                ondelis::animationCreate(m.animation, m.raster, width, height,
                                         (round + i) % ondelis::aberrationTermCount);
                ticks = ondelis::ticksPerTerm(m.animation.layout());
            }
            if (best.empty()) best.assign(static_cast<std::size_t>(ticks), 1e9);
            for (std::int64_t t = 0; t < ticks; ++t) {
                const double start = secondsNow();
                for (auto& m : screens) ondelis::animationTick(m->animation);
                const double spent = secondsNow() - start;
                if (spent < best[static_cast<std::size_t>(t)]) best[static_cast<std::size_t>(t)] = spent;
            }
            for (auto& m : screens) ondelis::animationDestroy(m->animation);
        }
        double longest = 0.0;
        double total = 0.0;
        for (double spent : best) {
            total += spent;
            if (spent > longest) longest = spent;
        }
        std::printf("terms %2d..: longest tick %.2f ms, mean %.3f ms over %zu ticks\n", round, longest * 1e3,
                    total * 1e3 / static_cast<double>(best.size()), best.size());
        std::fflush(stdout);
        if (longest > longestOfAll) longestOfAll = longest;
    }
    std::printf("%d monitors of %dx%d: longest tick %.2f ms\n", monitors, width, height, longestOfAll * 1e3);
    return 0;
}
