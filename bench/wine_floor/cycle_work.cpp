// The saver's own work under Wine, without its window: every term's whole
// cycle run on a memory raster by the 32-bit build's own code, timed, and put
// against the cycle's time on screen at the saver's timer. The rest of
// the running saver's share is Wine's (see floor_window.cpp).
//
//     wine cycle_work.exe [WIDTHxHEIGHT]      (default 1024x768)
//
// Each term runs twice and counts with its shorter time.

#include <cstdint>
#include <cstdio>

#include "animation/animation.h"
#include "animation/memory_raster.h"
#include "optics/terms.h"
#include "seconds_now.h"

namespace {

double cycleSeconds(std::int32_t width, std::int32_t height, std::int32_t term, std::int64_t& ticks) {
    using namespace ondelis;
    Animation animation;
    const ScreenLayout& layout = animation.layout();
    MemoryRaster raster(width, height);
    animationCreate(animation, raster, width, height, term);
    ticks = ticksPerTerm(layout);
    const double start = secondsNow();
    for (std::int64_t t = 0; t < ticks; ++t) animationTick(animation);
    const double spent = secondsNow() - start;
    animationDestroy(animation);
    return spent;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 1024;
    int height = 768;
    if (argc > 1 && (std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 ||
                     width > 16384 || height > 16384)) {
        std::fprintf(stderr, "cycle_work: the size is WIDTHxHEIGHT, each 1 to 16384\n");
        return 2;
    }
    double work = 0.0;
    double screen = 0.0;
    for (std::int32_t term = 0; term < ondelis::aberrationTermCount; ++term) {
        std::int64_t ticks = 0;
        double best = cycleSeconds(width, height, term, ticks);
        const double again = cycleSeconds(width, height, term, ticks);
        if (again < best) best = again;
        const double onScreen = static_cast<double>(ticks) * (ondelis::timerPeriodMs / 1000.0);
        std::printf("term %2d: %7.1f ms of work in %5.1f s on screen, %.2f %% of a core\n",
                    static_cast<int>(term), best * 1e3, onScreen, 100.0 * best / onScreen);
        work += best;
        screen += onScreen;
    }
    std::printf("all terms at %dx%d: %.1f ms of work in %.1f s on screen, %.2f %% of a core\n", width, height,
                work * 1e3, screen, 100.0 * work / screen);
    return 0;
}
