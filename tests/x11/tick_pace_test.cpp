#include "host/x11/tick_pace.h"

#include <gtest/gtest.h>

namespace ondelis {
namespace {

constexpr std::int64_t ms = 1000000;

// 300 ticks at 100 a second, then the picture held for 7 s: the pace is
// that of the ticks, not of the whole run.
TEST(TickPace, CountsOnlyTheTimeTheTicksRan) {
    TickPace pace;
    pace.start(0);
    for (int i = 1; i <= 300; ++i) pace.tick();
    pace.stop(3000 * ms);
    EXPECT_EQ(pace.ticks(), 300);
    EXPECT_DOUBLE_EQ(pace.seconds(10000 * ms), 3.0);
    EXPECT_DOUBLE_EQ(pace.perSecond(10000 * ms), 100.0);
    // A new start (a resized window draws its ticks again) adds its time.
    pace.start(12000 * ms);
    for (int i = 0; i < 50; ++i) pace.tick();
    EXPECT_DOUBLE_EQ(pace.seconds(13000 * ms), 4.0);
    pace.start(13000 * ms);  // already running: nothing changes
    pace.stop(13000 * ms);
    pace.stop(20000 * ms);
    EXPECT_DOUBLE_EQ(pace.perSecond(20000 * ms), 87.5);
}

TEST(TickPace, ShowsThePaceOfEachSecondThenTheWholeRuns) {
    TickPace pace;
    double rate = -1.0;
    EXPECT_FALSE(pace.lastShown(rate));
    pace.start(0);
    for (int i = 0; i < 90; ++i) pace.tick();
    EXPECT_FALSE(pace.takeShown(999 * ms, rate));
    EXPECT_TRUE(pace.takeShown(1000 * ms, rate));
    EXPECT_DOUBLE_EQ(rate, 90.0);
    EXPECT_FALSE(pace.takeShown(1010 * ms, rate));
    for (int i = 0; i < 100; ++i) pace.tick();
    EXPECT_TRUE(pace.takeShown(2000 * ms, rate));
    EXPECT_DOUBLE_EQ(rate, 100.0);
    for (int i = 0; i < 10; ++i) pace.tick();
    pace.stop(2100 * ms);
    EXPECT_TRUE(pace.takeShown(5000 * ms, rate));
    EXPECT_NEAR(rate, 200 / 2.1, 1e-9);
    EXPECT_FALSE(pace.takeShown(9000 * ms, rate));
    EXPECT_TRUE(pace.lastShown(rate));
    EXPECT_NEAR(rate, 200 / 2.1, 1e-9);
}

}  // namespace
}  // namespace ondelis
