#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "animation_rig.h"
#include "optics/intensity.h"

namespace ondelis {
namespace {

using test::Rig;

TEST(AnimationCreate, PensLayoutNumbersAndFirstTerm) {
    Rig rig(1024, 768);
    rig.settings.enlargeFactor = 25;
    std::strcpy(rig.settings.aberrationText, "1.5 rad");
    std::strcpy(rig.settings.defocusText, "abc");
    rig.create(7);
    const std::vector<std::string> pens = {"createPen 00FFFF", "createPen FF00FF", "createPen FFFF00"};
    EXPECT_EQ(rig.surface.log, pens);
    EXPECT_EQ(rig.raster().livePens(), 3);
    EXPECT_EQ(rig.state.surface, &rig.surface);
    EXPECT_EQ(rig.layout.halfHeight, 186);
    EXPECT_EQ(rig.state.numbers.gain, 2.5);
    EXPECT_EQ(rig.state.numbers.aberrationCoefficient, 1.5);
    EXPECT_EQ(rig.state.numbers.defocusValue, 0.0);
    EXPECT_EQ(rig.state.termIndex, 7);
    EXPECT_EQ(rig.state.newTermPending, 1);
}

TEST(AnimationCreate, FirstTermOutsideTheTableIsTakenModuloItsRows) {
    // The remainder must come out non-negative, unlike that of C++'s % operator. With 22 rows, 45
    // leaves 1, -1 becomes 21, and INT32_MIN, for which % gives -2, becomes 20.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {21, 21}, {22, 0}, {45, 1}, {-1, 21}, {INT32_MIN, 20}};
    for (const auto& [firstTerm, termIndex] : cases) {
        Rig rig(152, 112);
        rig.create(firstTerm);
        EXPECT_EQ(rig.state.termIndex, termIndex) << firstTerm;
    }
}

TEST(AnimationCreate, RandomTermIsARowOfTheTable) {
    // The largest value would be -1 as a signed 32-bit number, and reducing it as one would give a
    // negative index.
    const std::int32_t term = pickRandomTerm(0xFFFFFFFFu);
    EXPECT_GE(term, 0);
    EXPECT_LT(term, aberrationTermCount);
}

TEST(AnimationTick, FirstTickWritesCaptionsThenDrawsRowMinusH) {
    Rig rig(152, 112);
    rig.create(0);
    rig.surface.log.clear();
    animationTick(rig.animation);

    const std::vector<std::string> calls = {"selectCaptionFont", "setBackgroundColor 000000", "drawText",
                                            "drawText", "drawText"};
    EXPECT_EQ(rig.surface.log, calls);
    ASSERT_EQ(rig.surface.texts.size(), 3u);
    EXPECT_EQ(rig.surface.texts[0].text, "Z1  Bias");
    EXPECT_EQ(rig.surface.texts[1].text, "n = 0   m = 0");
    EXPECT_EQ(rig.surface.texts[2].text, "\u03A8=2.0*\u03BB/2\u03C0*1");
    for (const auto& text : rig.surface.texts) EXPECT_EQ(text.backgroundColor, colorBlack);

    // Row -22 of the picture, above the disc of radius 18, in the same tick;
    // the legend under the disc comes with the phase's first call.
    EXPECT_EQ(rig.state.phase, phaseWavefrontMap);
    EXPECT_EQ(rig.state.mapRow, -21);
    EXPECT_EQ(rig.pixel(25, 21), colorBlack);
    EXPECT_EQ(rig.pixel(25, 43 + 19), wavefrontColor(0));

    animationTick(rig.animation);
    EXPECT_EQ(rig.surface.texts.size(), 3u);
}

// A host that shows a new term while its timer stands still begins it at
// once: the captions and nothing else, and its ticks then draw exactly what
// they draw without it, also when the term begun is the next one of a cycle.
TEST(AnimationBeginTerm, DrawsTheCaptionsNowAndLeavesTheTicksPixelsAsTheyAre) {
    Rig early(152, 112);
    Rig usual(152, 112);
    early.create(3);
    usual.create(3);
    animationBeginTerm(early.animation);
    EXPECT_EQ(early.surface.texts.size(), 3u);
    EXPECT_EQ(early.state.newTermPending, 0);
    // Only the band has ink; the pictures' rows below it are still black.
    for (int y = early.layout.captionBand; y < 112; ++y) {
        for (int x = 0; x < 152; ++x) ASSERT_EQ(early.pixel(x, y), colorBlack) << x << "," << y;
    }
    animationBeginTerm(early.animation);
    EXPECT_EQ(early.surface.texts.size(), 3u) << "a term that has begun is not begun again";
    const int cycle = usual.runCycle();
    for (int i = 0; i < cycle + 40; ++i) {
        if (i == cycle) animationBeginTerm(early.animation);
        animationTick(early.animation);
        if (i >= cycle) animationTick(usual.animation);
    }
    EXPECT_EQ(early.raster().pixels(), usual.raster().pixels());
    EXPECT_EQ(early.surface.texts.size(), usual.surface.texts.size());
}

// 40x44: R 5, H 5, W 11, 62 ticks per term.
TEST(AnimationTick, CycleTakesTicksPerTermAndWrapsAfterTheLastTerm) {
    Rig rig(40, 44);
    rig.create(21);
    // 2H = 10 map rows, 2W = 22 section columns and 3 x 10 focal rows make 62.
    EXPECT_EQ(rig.runCycle(), 62);
    EXPECT_EQ(rig.state.termIndex, 0);
    EXPECT_EQ(rig.state.newTermPending, 1);
    animationTick(rig.animation);
    EXPECT_EQ(rig.state.n, 0);
    EXPECT_EQ(rig.state.m, 0);
    EXPECT_EQ(rig.surface.texts.back().text, "\u03A8=2.0*\u03BB/2\u03C0*1");
    // One less than before, because the single tick above already spent the first of the new
    // term's 62.
    EXPECT_EQ(rig.runCycle(), 61);
    EXPECT_EQ(rig.state.termIndex, 1);
}

TEST(AnimationTick, PhasesTakeTheirShareOfTicksOn152x112) {
    Rig rig(152, 112);
    rig.settings.displayIllustration = 0;
    rig.create(4);
    int ticksInPhase[6] = {};
    int ticks = 0;
    // Creation leaves newTermPending set, so the condition can be tested only after a first tick.
    // The limit of 1000 ends a cycle that would not finish.
    do {
        // Sampled before the tick runs. A pending term counts as phase 0, whose first row that
        // tick draws, whatever the phase field still holds.
        ++ticksInPhase[rig.state.newTermPending ? 0 : rig.state.phase];
        animationTick(rig.animation);
        ++ticks;
    } while (!rig.state.newTermPending && ticks < 1000);
    EXPECT_EQ(ticks, ticksPerTerm(rig.layout));
    EXPECT_EQ(ticksInPhase[0], 44);
    EXPECT_EQ(ticksInPhase[1], 98);
    EXPECT_EQ(ticksInPhase[2], 44);
    EXPECT_EQ(ticksInPhase[3], 44);
    EXPECT_EQ(ticksInPhase[4], 44);
    // Phase 5 is passed within the tick that draws the last focal row, so no tick starts in it.
    EXPECT_EQ(ticksInPhase[5], 0);
    EXPECT_EQ(rig.state.termIndex, 5);
}

constexpr Color paper = 0x00123456;

TEST(PickDistinctTerms, NoTwoAlikeWhileTheTableLasts) {
    // The same random value for every pick still gives distinct terms.
    for (std::uint32_t value : {0u, 7u, 21u, 0xFFFFFFFFu}) {
        std::uint32_t values[30];
        std::fill(std::begin(values), std::end(values), value);
        std::int32_t terms[30];
        // Thirty picks exceed the 22 rows, so just the first 22 must differ; the other eight need
        // only lie inside the table.
        pickDistinctTerms(values, 30, terms);
        std::set<std::int32_t> seen(terms, terms + aberrationTermCount);
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(aberrationTermCount)) << value;
        for (std::int32_t term : terms) {
            EXPECT_GE(term, 0);
            EXPECT_LT(term, aberrationTermCount);
        }
    }
    // Each ordered pair of distinct terms comes from exactly one pair of
    // values below the remaining counts: every pair is equally likely.
    std::set<std::pair<std::int32_t, std::int32_t>> pairs;
    for (std::uint32_t first = 0; first < 22; ++first) {
        for (std::uint32_t second = 0; second < 21; ++second) {
            const std::uint32_t values[2] = {first, second};
            std::int32_t terms[2];
            pickDistinctTerms(values, 2, terms);
            pairs.insert({terms[0], terms[1]});
        }
    }
    // The loops feed in 462 value pairs, so a term pair produced twice would leave the set smaller
    // than that.
    EXPECT_EQ(pairs.size(), 22u * 21u);
}

TEST(AnimationTick, EndOfCycleBlanksRows0To18AndNothingElse) {
    Rig rig(40, 44, paper);
    rig.create(5);
    // Up to the tick that draws the last row of phase 4.
    while (!(rig.state.phase == 4 && rig.state.focusRow == rig.layout.halfHeight - 1))
        animationTick(rig.animation);
    const std::vector<Color> before = rig.raster().pixels();
    // Blanking can be seen only if the band was not black beforehand, so this confirms that
    // neither captions nor images have touched it.
    for (int y = 0; y <= 20; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(rig.pixel(x, y), paper);  // the raster has no font
    rig.surface.log.clear();
    animationTick(rig.animation);
    const std::vector<std::string> blanking = {"selectBlackBrush", "selectBlackPen", "rectangle 0,0,40,19"};
    EXPECT_EQ(rig.surface.log, blanking);
    EXPECT_EQ(rig.state.newTermPending, 1);

    // fx 30, fy 38: the image's last row is y 42, the cross x 25 .. 34, y 33 .. 42.
    for (int y = 0; y < 44; ++y) {
        for (int x = 0; x < 40; ++x) {
            const Color pixel = rig.pixel(x, y);
            // The image's row 42 and the cross are drawn by the same tick as the blanking, so
            // those pixels are left out of the comparison with the earlier copy.
            if (y <= 18) {
                ASSERT_EQ(pixel, colorBlack) << x << "," << y;
            } else if (!(y == 42 && x >= 25 && x <= 34) && !(x == 30 && y >= 33) &&
                       !(y == 38 && x >= 25 && x <= 34)) {
                ASSERT_EQ(pixel, before[static_cast<std::size_t>(y) * 40 + x]) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(rig.pixel(30, 38), colorWhite);
}

TEST(AnimationTick, TinyAndNegativeClientSizesNeverFault) {
    const std::pair<int, int> sizes[] = {{1, 1},   {0, 0},   {-10, -10}, {6, 24},  {11, 27},
                                         {12, 28}, {60, 21}, {152, 10},  {7, 500}, {-300, 200}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        Rig rig(width, height);
        // Starting at term 20 takes short cycles past the last term, so the wrap to 0 is covered
        // too.
        rig.create(20);
        for (int i = 0; i < 300; ++i) {
            animationTick(rig.animation);
            ASSERT_GE(rig.state.phase, 0);
            ASSERT_LE(rig.state.phase, phaseCycleDone);
            ASSERT_GE(rig.state.termIndex, 0);
            ASSERT_LT(rig.state.termIndex, aberrationTermCount);
        }
        animationDestroy(rig.animation);
        EXPECT_EQ(rig.raster().livePens(), 0);
    }
}

TEST(AnimationTick, SmallestLayoutWithRowsCycles) {
    // 12x28: R 1, H 1, W 3: 8 + 6 ticks per term.
    Rig rig(12, 28);
    rig.create(0);
    EXPECT_EQ(rig.runCycle(), 14);
    EXPECT_EQ(rig.runCycle(), 14);
    EXPECT_EQ(rig.state.termIndex, 2);
}

TEST(AnimationTick, LayoutsWithoutImageRowsStillCycleThroughTheTerms) {
    // No image rows: phase 0 ends on its first call, the section takes its
    // 2W columns and each focal phase a single tick.
    struct Case {
        int width;
        int height;
        int ticks;
    };
    const Case cases[] = {
        {42, 20, 1 + 26 + 3}, {100, 24, 1 + 62 + 3}, {100, 27, 1 + 62 + 3}, {152, 10, 1 + 98 + 3}};
    for (const Case& size : cases) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        Rig rig(size.width, size.height);
        rig.create(21);
        // A tick count that stays the same over three terms shows that it depends on the layout,
        // not on the term or on the wrap from 21 to 0.
        for (int term = 0; term < 3; ++term) EXPECT_EQ(rig.runCycle(1000), size.ticks);
        EXPECT_EQ(rig.state.termIndex, 2);
    }
}

// The ticks build the section's and the focal images' tables ahead of the
// lines; every pixel of a whole cycle still shows its defined intensity,
// the section's u = 0 column too, whose u is the middle image's.
TEST(AnimationTick, WorkAheadKeepsEveryPixelOfTheCycle) {
    Rig rig(160, 112);
    rig.settings.displayIllustration = 0;
    rig.create(11);
    ASSERT_GT(rig.runCycle(), 0);
    const ScreenLayout& L = rig.layout;
    const SaverSettings& S = rig.settings;
    const SettingNumbers& numbers = rig.state.numbers;
    const PupilAberration aberration{aberrationTerms[11].n, aberrationTerms[11].m,
                                     numbers.aberrationCoefficient};
    const std::int32_t W = L.sectionHalfWidth, H = L.halfHeight, R = L.halfWidth;
    int wrong = 0;
    for (std::int32_t c = -W; c < W; ++c) {
        for (std::int32_t r = -H; r < H; ++r) {
            const double I =
                diffractionIntensity((20.0 / W) * c, std::fabs((10.0 / H) * r), r < 0 ? pi : 0.0, aberration);
            const Color want = 0x00FF0000u + brightnessByte(I, S.linear, numbers.gain) * 0x000101u;
            wrong += rig.pixel(L.sectionCenterX + c, L.sectionCenterY + r) != want;
        }
    }
    for (std::int32_t image = 0; image < 3; ++image) {
        const double u = focalPlaneDefocus(image, numbers.defocusValue);
        for (std::int32_t r = -H; r < H; ++r) {
            for (std::int32_t c = -R; c < R; ++c) {
                const double a = (10.0 / R) * c, b = (10.0 / R) * r;
                const double I =
                    diffractionIntensity(u, std::sqrt(a * a + b * b), pixelAzimuth(a, b), aberration);
                const Color want = 0x000000FFu + brightnessByte(I, S.linear, numbers.gain) * 0x010100u;
                wrong += rig.pixel(L.focusCenterX[image] + c, L.focusCenterY + r) != want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(AnimationDestroy, DeletesEveryPenMidCycle) {
    Rig rig(152, 112);
    rig.create(3);
    for (int i = 0; i < 50; ++i) animationTick(rig.animation);
    // The map takes 44 ticks on this layout, so 50 ticks end six columns into the section.
    ASSERT_EQ(rig.state.phase, phaseThroughFocus);
    rig.surface.log.clear();
    animationDestroy(rig.animation);
    const std::vector<std::string> deletions = {"deletePen FF00FF", "deletePen 00FFFF", "deletePen FFFF00"};
    EXPECT_EQ(rig.surface.log, deletions);
    EXPECT_EQ(rig.raster().livePens(), 0);
}

}  // namespace
}  // namespace ondelis
