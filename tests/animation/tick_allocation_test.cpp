#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "animation/animation.h"
#include "animation/memory_raster.h"

// Every allocation of this test program is counted while `counting` is set.
namespace {
bool counting = false;
long allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace ondelis {
namespace {

// Allocations made by ticks while `more` holds, the tick that ends it included.
template <typename More>
long allocationsWhile(Animation& animation, More more) {
    allocations = 0;
    counting = true;
    do {
        animationTick(animation);
    } while (more());
    counting = false;
    return allocations;
}

// The line, its intensities and the evaluator's per-line scratch are kept
// from tick to tick: a tick that meets only values the evaluator already holds
// (the section's Bessel rows after its first column, the focal planes' sums
// after the first image) allocates nothing, hand-overs included. In later
// cycles the section's u = 0 column also keeps sums for the focal plane 0, so
// only the first cycle's section is checked.
TEST(Ticks, TicksOverKeptValuesAllocateNothing) {
    SaverSettings settings;
    ScreenLayout layout;
    AnimationState state;
    Animation animation{settings, layout, state};
    MemoryRaster raster(640, 480);
    animationCreate(animation, raster, 640, 480, 11);
    const auto focalImagesLeft = [&] {
        while (state.phase != phaseFocalFirst + 1) animationTick(animation);
        return allocationsWhile(animation, [&] { return state.newTermPending == 0; });
    };

    while (!(state.phase == phaseThroughFocus && state.phaseStart == 0)) animationTick(animation);
    EXPECT_EQ(allocationsWhile(animation, [&] { return state.phase == phaseThroughFocus; }), 0);
    EXPECT_EQ(focalImagesLeft(), 0);
    // The next term, with other orders.
    EXPECT_EQ(focalImagesLeft(), 0);
}

}  // namespace
}  // namespace ondelis
