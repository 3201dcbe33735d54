/*
 * Checks how IniProfile reads integers and strings from INI files, mostly against results measured
 * with Wine 8. The two tables are written as keys K0, K1, ... of one section [S], and each row is
 * read back by its index, so the row number ties together table, key and expected value. String
 * reads go through readWith, which also checks the terminator, the returned length and the byte
 * after the buffer. The other tests use small files of their own for defaults, an absent file,
 * buffer limits and the finding of sections and keys. The files are made by the fixture, and
 * nothing is written through IniProfile.
 */
#include "settings/ini_profile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ini_profile_rig.h"

namespace ondelis {
namespace {

using namespace std::string_view_literals;
using testing::IniProfileTest;

// Values of "K=..." lines and what Wine 8's GetPrivateProfileIntA returned
// for them with a default of 77.
struct IntCase {
    // Put into the file as it stands after "K<i>=", so quotes, blanks and control bytes reach the
    // parser unescaped.
    const char* stored;
    std::int32_t expected;
};

// Text without a leading number gives 0, while an empty or blank value or a bare pair of quotes
// gives the default 77. Digits count modulo 2^32 and are read as signed: 99999999999 - 23 *
// 4294967296 = 1215752191. The rows of 31 and 33 digits give the value of their first 29 digits.
// Control-byte literals are split because a hex escape swallows the hex digits after it: "\x012"
// would be one byte.
const IntCase measuredIntCases[] = {
    {"-15", -15},
    {"+3", 3},
    {"0x19", 25},
    {"0b101", 5},
    {"12abc", 12},
    {" -2x", -2},
    {"4294967295", -1},
    {"99999999999", 1215752191},
    {"", 77},
    {"0o17", 15},
    {"017", 17},
    {"0x", 0},
    {"0X1F", 0},
    {"0xg", 0},
    {"-", 0},
    {"+", 0},
    {"  ", 77},
    {"\"5\"", 5},
    {"'5'", 5},
    {"\"5", 0},
    {"5\"", 5},
    {"\"-3\"", -3},
    {"\"\"", 77},
    {"\"", 0},
    {"00012", 12},
    {"0x7FFFFFFF", 2147483647},
    {"0x80000000", INT32_MIN},
    {"0xFFFFFFFF", -1},
    {"0x100000000", 0},
    {"-2147483648", INT32_MIN},
    {"-2147483649", 2147483647},
    {"2147483648", INT32_MIN},
    {"123456789012345678901234567890123", 1849262357},
    {"000000000000000000000000000007", 0},
    {"00000000000000000000000000007", 7},
    {"1234567890123456789012345678901", 1849262357},
    {"1 2", 1},
    {"1\t2", 1},
    {"- 5", 0},
    {"+-5", 0},
    {"--5", 0},
    {"0b", 0},
    {"0b2", 0},
    {"0o8", 0},
    {"1e3", 1},
    {"3.9", 3},
    {"-0", 0},
    {"0x-5", 0},
    {"\t7", 7},
    {"abc", 0},
    {"0B11", 0},
    {"0O17", 0},
    {"-0x10", -16},
    {"+0b11", 3},
    {"12 ", 12},
    {"\"12\" ", 12},
    {"'7\"", 0},
    {"-4294967295", 1},
    {"18446744073709551617", 1},
    {"0x1ffffffff", -1},
    {"1\x01"
     "2",
     1},
    {"\x01"
     "5",
     5},
    {"\x7f"
     "5",
     0},
    {"   \"9\"   ", 9},
    {"\"0x10\"", 16},
    {"'  8'", 8},
    {"\"\"5\"\"", 0},
    {"0xFFFFFFFFFFFFFFFFFFFFFFFFFF", -1},
    {"-99999999999", -1215752191},
    {"\"12345678901234567890123456789\"", -1103563954},
    {"\"1234567890123456789012345678\"", -1103563954},
    {"\"123456789012345678901234567\"", 748637063},
};

// Values of "K=..." lines and what Wine 8's GetPrivateProfileStringA copied
// for them into buffers of 128, 5, 4, 3, 2 and 1 bytes.
struct StringCase {
    const char* stored;
    // One result per entry of measuredSizes, in the same order.
    const char* expected[6];
};

// The column order of StringCase::expected; a change here needs new columns in every row and a new
// bound in the loop over s. A size includes the terminator, so 1 leaves room for no text.
const std::size_t measuredSizes[6] = {128, 5, 4, 3, 2, 1};

// A quoted value loses one byte more than a bare one when the size is its unquoted length plus
// one: with 4 bytes, 5.0 is read whole but "5.0" gives 5. and so does a buffer of 3. A lone or
// mismatched quote is kept as text. Blanks at the ends go, except inside quotes, and the cut is
// made afterwards, so 1.5 mm in 5 bytes keeps its blank at the end.
const StringCase measuredStringCases[] = {
    {"5.0", {"5.0", "5.0", "5.0", "5.", "5", ""}},
    {"\"5.0\"", {"5.0", "5.0", "5.", "5.", "5", ""}},
    {"'a b'", {"a b", "a b", "a ", "a ", "a", ""}},
    {"\"x", {"\"x", "\"x", "\"x", "\"x", "\"", ""}},
    {"x\"", {"x\"", "x\"", "x\"", "x\"", "x", ""}},
    {"\"\"", {"", "", "", "", "", ""}},
    {"\"", {"\"", "\"", "\"", "\"", "\"", ""}},
    {"\"abc'", {"\"abc'", "\"abc", "\"ab", "\"a", "\"", ""}},
    {"abcdef", {"abcdef", "abcd", "abc", "ab", "a", ""}},
    {"\"abcdef\"", {"abcdef", "abcd", "abc", "ab", "a", ""}},
    {"\"abc\"", {"abc", "abc", "ab", "ab", "a", ""}},
    {"\"abcd\"", {"abcd", "abc", "abc", "ab", "a", ""}},
    {"\"ab\"", {"ab", "ab", "ab", "a", "a", ""}},
    {"\"a\"", {"a", "a", "a", "a", "", ""}},
    {"'abcd'", {"abcd", "abc", "abc", "ab", "a", ""}},
    {"1.5 mm", {"1.5 mm", "1.5 ", "1.5", "1.", "1", ""}},
    {"a\tb", {"a\tb", "a\tb", "a\tb", "a\t", "a", ""}},
    {"  lead", {"lead", "lead", "lea", "le", "l", ""}},
    {"trail  ", {"trail", "trai", "tra", "tr", "t", ""}},
    {"a = b", {"a = b", "a = ", "a =", "a ", "a", ""}},
    {"a=b=c", {"a=b=c", "a=b=", "a=b", "a=", "a", ""}},
    {"\" x \"", {" x ", " x ", " x", " x", " ", ""}},
    {"'\"'", {"\"", "\"", "\"", "\"", "", ""}},
    {"\"'\"", {"'", "'", "'", "'", "", ""}},
    {"''", {"", "", "", "", "", ""}},
    {"'", {"'", "'", "'", "'", "'", ""}},
    {"\"a\"b\"", {"a\"b", "a\"b", "a\"", "a\"", "a", ""}},
    {"\xc3\xa9", {"\xc3\xa9", "\xc3\xa9", "\xc3\xa9", "\xc3\xa9", "\xc3", ""}},
    {"\xff\xfe", {"\xff\xfe", "\xff\xfe", "\xff\xfe", "\xff\xfe", "\xff", ""}},
};

// The default 77 is expected just for the rows that count as empty, so a key that is not found
// shows up as a failure in the other rows.
TEST_F(IniProfileTest, ReadIntParsesAsWineDoes) {
    std::vector<const char*> values;
    for (const IntCase& c : measuredIntCases) values.push_back(c.stored);
    IniProfile profile(writeKeys(values));
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string key = "K" + std::to_string(i);
        EXPECT_EQ(profile.readInt("S", key.c_str(), 77), measuredIntCases[i].expected)
            << "stored \"" << values[i] << "\"";
    }
}

TEST_F(IniProfileTest, ReadStringCutsAndUnquotesAsWineDoes) {
    std::vector<const char*> values;
    for (const StringCase& c : measuredStringCases) values.push_back(c.stored);
    IniProfile profile(writeKeys(values));
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string key = "K" + std::to_string(i);
        for (std::size_t s = 0; s < 6; ++s) {
            EXPECT_EQ(readWith(profile, "S", key.c_str(), "dflt", measuredSizes[s]),
                      measuredStringCases[i].expected[s])
                << "stored \"" << values[i] << "\", buffer of " << measuredSizes[s];
        }
    }
}

// A default is treated differently from a stored value: blanks at its end are dropped, but those
// at its start and a tab at its end stay. A pair of quotes is removed, null reads as empty, and
// the buffer cuts it as usual (abcdef in 5 bytes gives abcd).
TEST_F(IniProfileTest, ReadStringOfMissingKeyGivesTheDefault) {
    struct {
        const char* defaultValue;
        std::size_t size;
        std::string expected;
    } cases[] = {
        {"5.0", 128, "5.0"}, {"x  ", 128, "x"},     {"  x", 128, "  x"},
        {"\"q\"", 128, "q"}, {"x\t", 128, "x\t"},   {"", 128, ""},
        {nullptr, 128, ""},  {"abcdef", 5, "abcd"}, {"abcdef", 128, "abcdef"},
    };
    IniProfile profile(writeFile("a.ini", "[S]\r\nK=1\r\n"));
    for (const auto& c : cases) {
        EXPECT_EQ(readWith(profile, "S", "Missing", c.defaultValue, c.size), c.expected)
            << "default \"" << (c.defaultValue ? c.defaultValue : "(null)") << "\"";
    }
}

TEST_F(IniProfileTest, MissingFileGivesDefaults) {
    IniProfile profile(pathOf("absent.ini"));
    EXPECT_EQ(profile.readInt("S", "K", -5), -5);
    EXPECT_EQ(readWith(profile, "S", "K", "5.0", 128), "5.0");
    // Reading must not create the file it failed to find.
    EXPECT_EQ(entryCount(), 0u);
}

// Calls readString directly, because readWith runs strlen on the buffer and a size of 0 leaves no
// terminator there. A null buffer must give 0 even when the size claims 10 bytes.
TEST_F(IniProfileTest, BufferOfNoBytesIsLeftAlone) {
    IniProfile profile(writeFile("a.ini", "[S]\r\nK=value\r\n"));
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(profile.readString("S", "K", "d", buffer, 0), 0u);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(profile.readString("S", "K", "d", nullptr, 10), 0u);
}

TEST_F(IniProfileTest, LongValueIsCutTo127Bytes) {
    std::string value(200, 'a');
    IniProfile profile(writeFile("a.ini", "[S]\r\nL=" + value + "\r\n"));
    EXPECT_EQ(readWith(profile, "S", "L", "d", 128), std::string(127, 'a'));
}

// File layouts, the section and key asked for, and what Wine 8 read ("<d>"
// being the default).
TEST_F(IniProfileTest, FindsSectionsAndKeysAsWineDoes) {
    // The default "<d>" keeps a missing key apart from an empty value: "k=" reads as "", but a
    // line "k" without '=' gives the default and even hides a later "k=5". The first section and
    // the first key of a name win. The section "" means the lines before the first header, not
    // "[]". The sv suffix keeps the length of contents with a NUL inside, which a plain literal
    // would cut short.
    struct {
        std::string_view content;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"[screensaver.ONDELIS]\r\nlinear=7\r\n"sv, "ScreenSaver.Ondelis", "Linear", "7"},
        {"[A]\r\n  Enlarge Factor   =   25  \r\n"sv, "A", "Enlarge Factor", "25"},
        {"[A]\r\nEnlarge Factor=25\r\n"sv, "A", " Enlarge Factor ", "25"},
        {"[A]\r\nEnlarge Factor=25\r\n"sv, " A ", "Enlarge Factor", "25"},
        {"[A]\r\nEnlarge  Factor=25\r\n"sv, "A", "Enlarge Factor", "<d>"},
        {"[ A ]\r\nk=1\r\n"sv, "A", "k", "1"},
        {"  [A]  \r\nk=1\r\n"sv, "A", "k", "1"},
        {"[A] junk\r\nk=1\r\n"sv, "A", "k", "1"},
        {"[A]junk]\r\nk=1\r\n"sv, "A", "k", "<d>"},
        {"[A\r\nk=1\r\n"sv, "A", "k", "<d>"},
        {"[A]\r\n[A\r\nk=1\r\n"sv, "A", "k", "1"},
        {"[A]\r\n[A\r\nk=1\r\n"sv, "A", "[A", "<d>"},
        {"[A]\r\n[B\r\nk=5\r\n"sv, "A", "k", "5"},
        {"[A]\r\nk=1\r\nk=2\r\n"sv, "A", "k", "1"},
        {"[A]\r\nx=1\r\n[B]\r\ny=2\r\n[A]\r\nz=3\r\n"sv, "A", "z", "<d>"},
        {"[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nx=3\r\n"sv, "A", "x", "1"},
        {"k=1\r\n[A]\r\n"sv, "", "k", "1"},
        {"[]\r\nk=5\r\n"sv, "", "k", "<d>"},
        {"[A]\r\nk=5\r\n[]\r\nm=1\r\n"sv, "", "m", "<d>"},
        {"[A]\r\n;k=5\r\n"sv, "A", ";k", "5"},
        {"[A]\r\n;k=5\r\n"sv, "A", "k", "<d>"},
        {"[A]\r\n#k=5\r\n"sv, "A", "#k", "5"},
        {"[A]\r\nk\r\n"sv, "A", "k", "<d>"},
        {"[A]\r\nk\r\nk=5\r\n"sv, "A", "k", "<d>"},
        {"[A]\r\n  k  \r\nk=5\r\n"sv, "A", "k", "<d>"},
        {"[A]\r\nk=\r\n"sv, "A", "k", ""},
        {"[A]\r\nk =\r\n"sv, "A", "k", ""},
        {"[A]\r\n=5\r\n"sv, "A", "", "5"},
        {"[A]\r\n = 5\r\n"sv, "A", "", "5"},
        {"[A]\r\nk==5\r\n"sv, "A", "k", "=5"},
        {"[A]\nk=5\n"sv, "A", "k", "5"},
        {"[A]\rk=5\r"sv, "A", "k", "5"},
        {"[A]\r\nk=5"sv, "A", "k", "5"},
        {"[A]\r\n\r\n\r\nk=5\r\n"sv, "A", "k", "5"},
        {"\xEF\xBB\xBF[A]\r\nk=5\r\n"sv, "A", "k", "5"},
        {""sv, "A", "k", "<d>"},
        {"[A]\r\n\tk\t=\t5\t\r\n"sv, "A", "k", "5"},
        {"[A]\r\n\x0bk=5\x0c\r\n"sv, "A", "k", "5"},
        {"[A]\r\nk=5\x1a\r\n"sv, "A", "k", "5"},
        {"[A]\r\nk=5\0\r\nm=6\r\n"sv, "A", "m", "6"},
        {"[A]\r\nk=5\r\n"sv, "A", "K", "5"},
        {"[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n"sv, "B", "k", "2"},
        {"[A]\r\n k=\"5\"\r\n"sv, "A", "k", "5"},
        {"[A]\r\nk=\"5\" \"6\"\r\n"sv, "A", "k", "5\" \"6"},
    };
    int index = 0;
    for (const auto& c : cases) {
        // A new file for each layout, so that no case can see the contents of an earlier one.
        IniProfile profile(writeFile("f" + std::to_string(index++) + ".ini", c.content));
        EXPECT_EQ(readWith(profile, c.section, c.key, "<d>", 128), c.expected)
            << "file \"" << c.content << "\", section \"" << c.section << "\", key \"" << c.key << "\"";
    }
}

}  // namespace
}  // namespace ondelis
