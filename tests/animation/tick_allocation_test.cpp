#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "animation/animation.h"
#include "animation/memory_raster.h"

// Every allocation of this test program is counted while `counting` is set,
// and so are the blocks of system pages taken meanwhile.
namespace {
bool counting = false;
long allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Kept out of line: the compiler would otherwise see the free of a block
// that its view of operator new did not malloc, and warn.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace ondelis {
namespace {

// Allocations made by ticks while `more` holds, the tick that ends it included.
template <typename More>
long allocationsWhile(Animation& animation, More more) {
    allocations = 0;
    const std::uint64_t pagesBefore = systemPagesTaken();
    counting = true;
    do {
        animationTick(animation);
    } while (more());
    counting = false;
    return allocations + static_cast<long>(systemPagesTaken() - pagesBefore);
}

// A running animation at 640 x 480 from term 11, on a plain memory raster:
// a surface that recorded its calls would count its own allocations.
class Ticks : public testing::Test {
protected:
    void SetUp() override { animationCreate(animation, raster, 640, 480, 11); }

    Animation animation;
    AnimationState& state = animationState(animation);
    MemoryRaster raster{640, 480};
};

// The line, its intensities and the evaluator's per-line scratch are kept
// from tick to tick, and the evaluator's tables grow in blocks of 64 KiB and
// more. So the map and the section, whose ticks build the tables ahead, make
// a few allocations per block and none per tick (besides some two dozen
// buffers made once a term, the later images' and columns' among them), and
// the focal images, which find every value built, make none at all,
// hand-overs included. The next term, with other orders, the same.
TEST_F(Ticks, TicksAllocateOnlyWhereTheTablesGrow) {
    const std::int64_t aheadTicks = 2 * 114 + 2 * 211;  // the map's and the section's at 640 x 480
    for (int term = 0; term < 2; ++term) {
        const long ahead = allocationsWhile(animation, [&] { return state.phase < phaseFocalFirst; });
        const auto blocks = static_cast<long>(lineEvaluatorBytes(state.lineEvaluator) >> 16);
        EXPECT_LE(ahead, blocks + 24) << "term " << term;
        EXPECT_LT(blocks + 24, aheadTicks / 4);
        EXPECT_EQ(allocationsWhile(animation, [&] { return state.newTermPending == 0; }), 0)
            << "term " << term;
    }
}

// The focal planes' sums, the evaluator's largest table, are let go with the
// last focal image, not held through the next term's map; their memory goes
// back to the system over that map's first ticks, as the pages held show.
TEST_F(Ticks, FocalSumsGoWhenATermsImagesAreDone) {
    while (!(state.phase == phaseFocalLast && state.phaseStart == 0)) animationTick(animation);
    const LineEvaluator& evaluator = state.lineEvaluator;
    const std::size_t during = lineEvaluatorBytes(evaluator);
    const std::size_t pagesDuring = systemPagesHeld();
    while (state.newTermPending == 0) animationTick(animation);
    EXPECT_EQ(evaluator.recurringPlaneCount(), 0u);
    EXPECT_EQ(evaluator.sumsBytes(), 0u);
    for (int tick = 0; tick < 10; ++tick) animationTick(animation);
    EXPECT_EQ(state.phase, phaseWavefrontMap);
    EXPECT_EQ(evaluator.retiredBytes(), 0u);
    EXPECT_LT(lineEvaluatorBytes(evaluator), during / 2);
    EXPECT_LT(systemPagesHeld(), pagesDuring / 4);
}

}  // namespace
}  // namespace ondelis
