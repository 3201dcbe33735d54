#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "animation_rig.h"
#include "optics/elementary.h"
#include "optics/intensity.h"

namespace ondelis {
namespace {

using test::Rig;

constexpr int tilt = 1;  // m = 1: the two half-planes differ
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(BrightnessByte, TruncatesThenWrapsModulo256) {
    struct Case {
        double intensity;
        int linear;
        double gain;
        int expected;
    };
    const Case cases[] = {
        {0.9801, 1, 1.0, 205},  // x 2509.056
        {0.9801, 0, 1.0, 254},  // x -2.235 truncates to -2
        {0.5, 0, 1.0, 179},     // x -77.06
        {0.01, 1, 1.0, 25},     // x 25.6
        {0.1175, 1, 1.0, 44},   // x 300.8 wraps
        {0.9801, 0, 0.1, 0},    // x -0.22 truncates to 0, not -1
        {0.9801, 1, 0.1, 250},
        {0.0003, 1, 1.0, 0},           // x 0.768
        {-1.0 / 2560.0, 1, 1.0, 255},  // x -1 exactly
        {0.0, 1, 1.0, 0},
        {0.0, 0, 1.0, 0},  // log10(0) is -inf
        {0.5, 1, 0.0, 0},
        {0.5, 0, 0.0, 0},
        {0.0, 0, 0.0, 0},      // -inf times 0 is NaN
        {0.5, 0, -1.0, 77},    // a negative gain is applied as it is
        {0.01, 1, -1.0, 231},  // -25.6 to -25
        {nan, 1, 1.0, 0},
        {nan, 0, 1.0, 0},
        {inf, 1, 1.0, 0},
        {3.61e15, 1, 1.0, 0},   // x beyond 2^63
        {-3.61e15, 1, 1.0, 0},  // x below -2^63
        {3.6e15, 1, 1.0, 0},    // x 9.216e18 is still a 64-bit integer
    };
    for (const Case& c : cases) {
        EXPECT_EQ(brightnessByte(c.intensity, c.linear, c.gain), c.expected)
            << c.intensity << " linear " << c.linear << " gain " << c.gain;
    }
}

// The logarithmic byte as defined: the whole part of log10(I) (gain 256),
// wrapped, and 0 where that is no 64-bit integer.
int definedLogByte(double intensity, double gain) {
    const double x = roundedLog10(intensity) * (gain * 256.0);
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return 0;
    return static_cast<int>(static_cast<std::uint64_t>(static_cast<std::int64_t>(x)) & 0xFFu);
}

// Every intensity, including those whose x lies within an ulp or two of a
// whole number (where only the rounded logarithm can decide), subnormal ones
// and huge gains, gives the byte of the definition.
TEST(BrightnessByte, LogarithmicByteIsTheDefinedOneEvenAtBandEdges) {
    const double gains[] = {1.0, 0.1, 0.37, 2.0, -1.0, 1e-9, 12345.678, 3.3e9, 2e15, 1e300};
    std::uint64_t state = 7;
    const auto uniform = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) * 0x1p-53;
    };
    for (double gain : gains) {
        const double k = gain * 256.0;
        std::vector<double> intensities = {0x1p-1074, 0x1p-1060, 0x1p-1022, 1.0, 10.0, 100.0, 0.001};
        for (int i = 0; i < 20000; ++i) intensities.push_back(std::pow(10.0, -320.0 * uniform() + 3.0));
        // I near 10^(n / k), x near the whole number n, with its neighbours.
        for (int i = 0; i < 2000; ++i) {
            const double n = std::floor(uniform() * 300.0 * std::min(std::fabs(k), 1e6)) * (k < 0 ? 1 : -1);
            double at = std::pow(10.0, n / k);
            if (!(at > 0.0 && std::isfinite(at))) continue;
            for (int step = 0; step < 3; ++step) at = std::nextafter(at, 0.0);
            for (int step = 0; step < 7; ++step, at = std::nextafter(at, HUGE_VAL)) intensities.push_back(at);
        }
        int wrong = 0;
        for (double intensity : intensities) {
            if (brightnessByte(intensity, 0, gain) != definedLogByte(intensity, gain) && ++wrong <= 5) {
                ADD_FAILURE() << std::hexfloat << "I " << intensity << " gain " << gain << ": "
                              << int{brightnessByte(intensity, 0, gain)} << ", want "
                              << definedLogByte(intensity, gain);
            }
        }
        EXPECT_EQ(wrong, 0) << "gain " << gain;
    }
}

Color sectionColor(double intensity, Rig& rig) {
    return 0x00FF0000u + brightnessByte(intensity, rig.settings.linear, rig.state.numbers.gain) * 0x000101u;
}

TEST(ThroughFocus, ColumnsOf152x112MapToUVPhi) {
    Rig rig(152, 112);
    rig.settings.displayIllustration = 0;  // the guides would cover some points
    rig.create();
    rig.enterPhase(phaseThroughFocus, tilt);
    int calls = 0;
    while (rig.state.phase == phaseThroughFocus && calls < 1000) {
        throughFocusStep(rig.animation);
        ++calls;
    }
    EXPECT_EQ(calls, 98);
    EXPECT_EQ(rig.state.phase, phaseFocalFirst);
    EXPECT_EQ(rig.state.phaseStart, 1);

    const PupilAberration aberration{1, 1, 2.0};
    const double lastU = (20.0 / 49) * 48;
    struct Point {
        int x;
        int y;
        double u;
        double v;
        double phi;
    };
    const Point points[] = {
        {51, 43, -20.0, 0.0, 0.0},               // first column, centre row
        {51, 42, -20.0, 10.0 / 22, pi},          // the row above: the upper half-plane
        {51, 21, -20.0, 10.0, pi},               // top row
        {51, 64, -20.0, (10.0 / 22) * 21, 0.0},  // bottom row
        {148, 50, lastU, (10.0 / 22) * 7, 0.0},  // last column
        {103, 30, (20.0 / 49) * 3, (10.0 / 22) * 13, pi},
    };
    for (const Point& p : points) {
        EXPECT_EQ(rig.pixel(p.x, p.y), sectionColor(diffractionIntensity(p.u, p.v, p.phi, aberration), rig))
            << p.x << "," << p.y;
    }
    // Nothing outside columns 51 .. 148 and rows 21 .. 64.
    for (int y = 0; y < 112; ++y) {
        EXPECT_EQ(rig.pixel(50, y), colorBlack) << y;
        EXPECT_EQ(rig.pixel(149, y), colorBlack) << y;
    }
    for (int x = 0; x < 152; ++x) {
        EXPECT_EQ(rig.pixel(x, 20), colorBlack) << x;
        EXPECT_EQ(rig.pixel(x, 65), colorBlack) << x;
    }
}

// Draws only the last column of the section of 1024x768, with its guides.
void drawLastColumn(Rig& rig) {
    rig.create();
    rig.enterPhase(phaseThroughFocus, tilt);
    rig.state.phaseStart = 0;
    rig.state.sectionColumn = rig.layout.sectionHalfWidth - 1;
    throughFocusStep(rig.animation);
}

std::set<int> whiteColumnsOfRow(const Rig& rig, int y) {
    std::set<int> columns;
    for (int x = 0; x < 1018; ++x)
        if (rig.pixel(x, y) == colorWhite) columns.insert(x);
    return columns;
}

std::set<int> whiteRowsOfColumn(const Rig& rig, int x) {
    std::set<int> rows;
    for (int y = 0; y < 768; ++y)
        if (rig.pixel(x, y) == colorWhite) rows.insert(y);
    return rows;
}

TEST(ThroughFocus, GuidesOf1024x768) {
    Rig rig(1024, 768);
    drawLastColumn(rig);
    EXPECT_EQ(rig.state.phase, phaseFocalFirst);

    // Ticks at u = 0, +-1 .. +-19 along the top and bottom rows.
    const int w[] = {0,   16,  33,  50,  67,  84,  101, 118, 135, 152,
                     169, 186, 203, 220, 237, 254, 271, 288, 305, 322};
    std::set<int> tickColumns;
    for (int offset : w) {
        tickColumns.insert(680 - offset);
        tickColumns.insert(680 + offset);
    }
    for (int y : {21, 25, 388, 392}) EXPECT_EQ(whiteColumnsOfRow(rig, y), tickColumns) << y;
    EXPECT_TRUE(whiteColumnsOfRow(rig, 26).empty());
    EXPECT_TRUE(whiteColumnsOfRow(rig, 387).empty());

    // Ticks at v = 0 .. 9 in both halves, along the left and right edges.
    const int h[] = {0, 18, 37, 55, 74, 93, 111, 130, 148, 167};
    std::set<int> tickRows;
    for (int offset : h) {
        tickRows.insert(207 - offset);
        tickRows.insert(207 + offset);
    }
    // Left ticks from the first column on, right ticks one short of the last.
    for (int x : {341, 345, 1013, 1017}) EXPECT_EQ(whiteRowsOfColumn(rig, x), tickRows) << x;
    EXPECT_TRUE(whiteRowsOfColumn(rig, 346).empty());
    EXPECT_TRUE(whiteRowsOfColumn(rig, 1012).empty());

    // The diagonals: cyan in every row between the tick rows, within the
    // columns cx - R .. cx + R - 1, one falling and one rising.
    for (int y = 26; y <= 387; ++y) {
        int cyan = 0;
        for (int x = 0; x < 1024; ++x) {
            if (rig.pixel(x, y) != colorCyan) continue;
            ++cyan;
            EXPECT_GE(x, 511);
            EXPECT_LE(x, 847);
        }
        EXPECT_GE(cyan, 1) << y;
    }
    EXPECT_EQ(rig.pixel(512, 22), colorCyan);
    EXPECT_EQ(rig.pixel(512, 391), colorCyan);
    EXPECT_EQ(rig.pixel(848, 392), colorBlack);
    EXPECT_EQ(rig.pixel(848, 21), colorBlack);

    // The white pen stays selected.
    rig.surface.moveTo(0, 700);
    rig.surface.lineTo(3, 700);
    EXPECT_EQ(rig.pixel(0, 700), colorWhite);
}

}  // namespace
}  // namespace ondelis
