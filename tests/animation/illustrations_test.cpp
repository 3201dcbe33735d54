#include <gtest/gtest.h>

#include <cstdint>

#include "animation_rig.h"

namespace ondelis {
namespace {

using test::Rig;

constexpr Color paper = 0x00123456;

// Without illustrations every phase draws its picture's pixels and nothing
// else: no legend, guides, markers, cross, captions or blanking band, and no
// text or rectangle call at all; the phases still take their calls.
TEST(Illustrations, NoneWhenTurnedOff) {
    struct Case {
        const char* what;
        int width;
        int height;
        Color background;
        std::int32_t firstTerm;
        // From creation through the phases looked at; the calls or ticks
        // they took.
        int (*run)(Rig&);
        int calls;
        bool (*picture)(int x, int y);  // the pixels the pictures may take
        bool (*pictureColor)(Color);    // what each of them must be; none: anything
        int drawn;                      // pixels unlike the background; -1: any number
    };
    const Case cases[] = {
        // Row -H of the map lies above the disc: nothing at all.
        {"map 1024x768", 1024, 768, colorBlack, 0,
         [](Rig& rig) {
             rig.enterPhase(phaseWavefrontMap, 0);  // bias
             wavefrontMapStep(rig.animation);
             EXPECT_EQ(rig.state.mapRow, -rig.layout.halfHeight + 1);
             return 1;
         },
         1, [](int, int) { return false; }, nullptr, 0},
        {"map 1920x1080", 1920, 1080, colorBlack, 0,
         [](Rig& rig) {
             rig.enterPhase(phaseWavefrontMap, 0);
             wavefrontMapStep(rig.animation);
             EXPECT_EQ(rig.state.mapRow, -rig.layout.halfHeight + 1);
             return 1;
         },
         1, [](int, int) { return false; }, nullptr, 0},
        // The section's last column, x 1018, rows 21 .. 392, and no guides.
        {"section 1024x768", 1024, 768, colorBlack, 0,
         [](Rig& rig) {
             rig.enterPhase(phaseThroughFocus, 1);  // tilt
             rig.state.phaseStart = 0;
             rig.state.sectionColumn = rig.layout.sectionHalfWidth - 1;
             throughFocusStep(rig.animation);
             EXPECT_EQ(rig.state.phase, phaseFocalFirst);
             EXPECT_EQ(rig.state.phaseStart, 1);
             return 1;
         },
         1, [](int x, int) { return x == 1018; }, nullptr, 372},
        // The three images, without markers or crosses; image pixels carry
        // full red and equal green and blue.
        {"focal images 152x112", 152, 112, colorBlack, 0,
         [](Rig& rig) {
             rig.enterPhase(phaseFocalFirst, 4);  // coma
             int calls = 0;
             while (rig.state.phase != phaseCycleDone && calls < 1000) {
                 focalImageStep(rig.animation);
                 ++calls;
             }
             EXPECT_EQ(rig.state.phaseStart, 1);
             return calls;
         },
         3 * 44,
         [](int x, int y) {
             return y >= 67 && y <= 110 && x >= 1 && x <= 148 && x != 49 && x != 50 && x != 99 && x != 100;
         },
         [](Color pixel) { return (pixel & 0xFFu) == 0xFFu && ((pixel >> 8) & 0xFFu) == pixel >> 16; }, -1},
        // A whole cycle and the next term's first tick: no captions, and the
        // band is not blanked at the end of the cycle.
        {"cycle 40x44", 40, 44, paper, 5,
         [](Rig& rig) {
             const int ticks = rig.runCycle();
             animationTick(rig.animation);
             return ticks;
         },
         62, [](int, int y) { return y > 20; }, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.width, c.height, c.background);
        rig.settings.displayIllustration = 0;
        rig.create(c.firstTerm);
        rig.surface.log.clear();
        EXPECT_EQ(c.run(rig), c.calls);
        EXPECT_TRUE(rig.surface.log.empty());
        EXPECT_TRUE(rig.surface.texts.empty());
        int drawn = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const Color pixel = rig.pixel(x, y);
                if (!c.picture(x, y)) {
                    ASSERT_EQ(pixel, c.background) << x << "," << y;
                    continue;
                }
                if (c.pictureColor) {
                    ASSERT_TRUE(c.pictureColor(pixel)) << x << "," << y << ": " << pixel;
                }
                if (pixel != c.background) ++drawn;
            }
        }
        if (c.drawn >= 0) {
            EXPECT_EQ(drawn, c.drawn);
        }
    }
}

}  // namespace
}  // namespace ondelis
