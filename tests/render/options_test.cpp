/*
 * Checks parseRenderArguments directly, without starting a program. One table holds argument lists
 * that must parse, with the resulting values; the other holds lists that must be refused, with the
 * full error text. Every case starts from fresh options and an empty error, so nothing carries
 * over between cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/render/options.h"

namespace ondelis {
namespace {

struct Accepted {
    std::vector<std::string> arguments;
    // A case that leaves an option out expects its default here: 1024 by 768, term 0, 96 dpi and 0
    // ticks.
    std::int32_t width, height, term, dpi;
    std::int64_t ticks;
    std::string out;
};

// Both ways of writing a value, and both letters between a size's sides.
TEST(RenderOptions, TakesEachValueAfterABlankOrAnEqualsSign) {
    // Only the first equals sign splits an argument, so --out=x=y.png names the file x=y.png.
    const Accepted cases[] = {
        {{"--size", "640x480", "--out", "a.png"}, 640, 480, 0, 96, 0, "a.png"},
        {{"--size=640x480", "--out=a.png"}, 640, 480, 0, 96, 0, "a.png"},
        {{"--size", "800X600", "--out", "a.png"}, 800, 600, 0, 96, 0, "a.png"},
        {{"--size=1X16384", "--term=21", "--dpi=192", "--ticks=0", "--out", "b.png"},
         1,
         16384,
         21,
         192,
         0,
         "b.png"},
        {{"--ticks", "7", "--term", "3", "--out=x=y.png"}, 1024, 768, 3, 96, 7, "x=y.png"},
        // A value that looks like an option is still the value.
        {{"--out", "--size"}, 1024, 768, 0, 96, 0, "--size"},
    };
    for (const Accepted& expected : cases) {
        SCOPED_TRACE(testing::PrintToString(expected.arguments));
        RenderOptions options;
        std::string error;
        // Fatal, because the values below mean nothing after a failed parse.
        ASSERT_TRUE(parseRenderArguments(expected.arguments, options, error)) << error;
        EXPECT_EQ(options.width, expected.width);
        EXPECT_EQ(options.height, expected.height);
        EXPECT_EQ(options.term, expected.term);
        EXPECT_EQ(options.dpi, expected.dpi);
        EXPECT_EQ(options.ticks, expected.ticks);
        EXPECT_EQ(options.outPath, expected.out);
    }

    // The settings path and the optics choice have no column in the table, so they are checked
    // here; exact is stored as 1.
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(
        parseRenderArguments({"--settings=s.ini", "--optics=exact", "--out", "a.png"}, options, error));
    EXPECT_EQ(options.settingsPath, "s.ini");
    EXPECT_EQ(options.optics, 1);
}

TEST(RenderOptions, RefusesRepeatsAndMisplacedValuesWithTheReason) {
    // A repeat counts across both spellings, even with equal values. A missing value and an empty
    // one differ: --size at the end needs a value, while --size= is judged as the size ''. Unknown
    // options are quoted whole, with whatever follows the equals sign.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--out", "a.png", "--out", "b.png"}, "option --out is given twice (see --help)"},
        {{"--size=2x2", "--size", "3x3", "--out", "a.png"}, "option --size is given twice (see --help)"},
        {{"--term", "1", "--out", "a.png", "--term=1"}, "option --term is given twice (see --help)"},
        {{"--help=yes"}, "option --help takes no value (see --help)"},
        {{"--version="}, "option --version takes no value (see --help)"},
        {{"--out="}, "--out needs a file name"},
        {{"--size=", "--out", "a.png"}, "--size needs WxH, two whole numbers from 1 to 16384, not ''"},
        {{"--size", "5xX5", "--out", "a.png"},
         "--size needs WxH, two whole numbers from 1 to 16384, not '5xX5'"},
        {{"--size=640", "--out", "a.png"}, "--size needs WxH, two whole numbers from 1 to 16384, not '640'"},
        {{"--sizes=640x480", "--out", "a.png"}, "unknown option '--sizes=640x480' (see --help)"},
        {{"--=a", "--out", "a.png"}, "unknown option '--=a' (see --help)"},
        {{"-size=640x480", "--out", "a.png"}, "unknown option '-size=640x480' (see --help)"},
        {{"size=640x480", "--out", "a.png"}, "unexpected argument 'size=640x480' (see --help)"},
        {{"--size"}, "option --size needs a value (see --help)"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        RenderOptions options;
        std::string error;
        EXPECT_FALSE(parseRenderArguments(arguments, options, error));
        // The whole text is compared, so any change of wording in the parser must be made here
        // too.
        EXPECT_EQ(error, message);
    }
}

}  // namespace
}  // namespace ondelis
