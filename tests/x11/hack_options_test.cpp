// The hack's command line: the settings' options follow the table of
// settings, and nothing that is not an option is taken for one.

#include "host/x11/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ondelis {
namespace {

// Builds an argv as main would get it, with a program name in front, and hands it to
// parseHackOptions. The strings belong to this call and are gone when it returns, so the tests can
// read text settings afterwards only if the options hold their own copy.
bool parse(std::vector<std::string> arguments, HackOptions& options, std::string& error) {
    arguments.insert(arguments.begin(), "ondelis");
    std::vector<char*> argv;
    // The pointers are taken after the insert, which may move the strings, and through a
    // reference, since a loop copy would leave them dangling.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    return parseHackOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(HackOptions, SettingsTakeTheirValues) {
    // The row without arguments pins the defaults. One option drives two fields: "--scale linear"
    // gives linear 1 and logarithm 0. Where an option is repeated or negated, the last one wins,
    // and one dash works like two.
    struct {
        std::vector<std::string> arguments;
        std::int32_t linear, logarithm, enlarge, captions, exact;
        const char* defocus;
    } cases[] = {
        {{}, 0, 1, 10, 1, 0, "5.0"},
        {{"--scale", "linear"}, 1, 0, 10, 1, 0, "5.0"},
        {{"-scale", "linear", "--scale", "log"}, 0, 1, 10, 1, 0, "5.0"},
        {{"--no-captions"}, 0, 1, 10, 0, 0, "5.0"},
        {{"-no-captions", "--captions"}, 0, 1, 10, 1, 0, "5.0"},
        {{"--optics", "exact", "--enlarge", "25"}, 0, 1, 25, 1, 1, "5.0"},
        {{"--defocus", "19.5 mm"}, 0, 1, 10, 1, 0, "19.5 mm"},
    };
    for (const auto& c : cases) {
        HackOptions options;
        std::string error;
        ASSERT_TRUE(parse(c.arguments, options, error)) << error;
        const SaverSettings& s = options.settings;
        EXPECT_EQ(s.linear, c.linear);
        EXPECT_EQ(s.logarithm, c.logarithm);
        EXPECT_EQ(s.enlargeFactor, c.enlarge);
        EXPECT_EQ(s.displayIllustration, c.captions);
        EXPECT_EQ(s.exactOptics, c.exact);
        // Compares characters, not pointers; the text is kept as typed, unit included, as "19.5
        // mm" shows.
        EXPECT_STREQ(s.defocusText, c.defocus);
        EXPECT_TRUE(options.warnings.empty());
    }
}

TEST(HackOptions, OutOfRangeValuesTakeTheDefaultWithAWarning) {
    HackOptions options;
    std::string error;
    // A well-formed number outside its range does not fail the parse: 0 becomes 10 and 2.5 becomes
    // "2.0". Each leaves one warning, expected in the order of the arguments.
    ASSERT_TRUE(parse({"--enlarge", "0", "--aberration", "2.5"}, options, error)) << error;
    EXPECT_EQ(options.settings.enlargeFactor, 10);
    EXPECT_STREQ(options.settings.aberrationText, "2.0");
    EXPECT_EQ(options.warnings, (std::vector<std::string>{
                                    "--enlarge '0' is not from 1 to 2147483647; using 10",
                                    "--aberration '2.5' is not above 0 and at most 2; using 2.0",
                                }));
}

// Names near the options' own, and options given what they do not take.
TEST(HackOptions, AnythingElseIsRefused) {
    // Option names and values are case-sensitive, and the "no-" form does not extend to options
    // that take a value. Since --captions takes none, the "0" after it is reported as a stray
    // argument. Unlike an out-of-range number, "1.5" for --enlarge is an error, not a warning.
    struct {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{"--captionsx"}, "unknown option '--captionsx' (see --help)"},
        {{"--no-scale"}, "unknown option '--no-scale' (see --help)"},
        {{"--no-optics"}, "unknown option '--no-optics' (see --help)"},
        {{"--Linear"}, "unknown option '--Linear' (see --help)"},
        {{"--span-monitors"}, "unknown option '--span-monitors' (see --help)"},
        {{"---root"}, "unknown option '---root' (see --help)"},
        {{"--captions", "0"}, "unexpected argument '0' (see --help)"},
        {{"--scale"}, "option --scale needs a value (see --help)"},
        {{"--optics", "Exact"}, "--optics needs exact or defined, not 'Exact'"},
        {{"--enlarge", "1.5"}, "--enlarge needs a whole number, not '1.5'"},
        {{"--term", "Z99"},
         "--term needs a row index from 0 to 21 or a Z number of the table such as Z4, not 'Z99'"},
    };
    for (const auto& c : cases) {
        HackOptions options;
        std::string error;
        EXPECT_FALSE(parse(c.arguments, options, error)) << c.arguments[0];
        EXPECT_EQ(error, c.error);
    }
}

TEST(HackOptions, AWindowIdWinsWhereverItStands) {
    // The id comes before -root in one list and between -root and -window in the other, so neither
    // first nor last place decides. Hexadecimal 0x40 and decimal 64 are the same id.
    for (const auto& arguments : {std::vector<std::string>{"-window-id", "0x40", "-root"},
                                  std::vector<std::string>{"-root", "--window-id", "64", "-window"}}) {
        HackOptions options;
        std::string error;
        ASSERT_TRUE(parse(arguments, options, error)) << error;
        EXPECT_EQ(options.target, HackTarget::windowId);
        EXPECT_EQ(options.windowId, 0x40u);
    }
}

// Every setting with an option is listed, each help line fits a terminal.
TEST(HackOptions, HelpListsEverySettingInEightyColumns) {
    const std::string help = hackUsageText();
    // The spellings must match the help text exactly, placeholders such as N and TEXT included.
    for (const char* option :
         {"--scale linear|log", "--captions, --no-captions", "--enlarge N", "--defocus TEXT",
          "--aberration TEXT", "--optics exact|defined", "-window-id ID", "--term K"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    EXPECT_NE(help.find("from 1 to 2147483647"), std::string::npos);
    std::size_t start = 0;
    // The search moves start just past the newline found, so end - start is the line's length
    // without its newline: for "ab\ncd\n" it is 2 - 0, then 5 - 3. The longest line allowed has 79
    // characters.
    for (std::size_t end = help.find('\n'); end != std::string::npos; end = help.find('\n', start = end + 1))
        EXPECT_LT(end - start, 80u) << help.substr(start, end - start);
}

}  // namespace
}  // namespace ondelis
