/*
 * Checks IniProfile's reading and writing of INI files on real files in a test directory. Reads
 * are compared with tables measured with Wine 8, whose rows become the keys K0, K1, ... of one
 * section and are read back by index. Writes are compared byte for byte with the whole file
 * expected afterwards, since text around the changed key must survive. Further tests watch the
 * file system: failed writes, file types, links, owner, mode and size limits. Many end by counting
 * the directory's entries, which shows up temporary files left behind, so a test that makes
 * another file must adjust its count.
 */
#include "settings/ini_profile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temp_dir.h"

namespace ondelis {
namespace {

using namespace std::string_view_literals;
using testing::TempDirTest;

// Values of "K=..." lines and what Wine 8's GetPrivateProfileIntA returned
// for them with a default of 77.
struct IntCase {
    // Follows "K<i>=" in the file without any escaping, so it must not hold a line break.
    const char* stored;
    std::int32_t expected;
};

// The lower-case prefixes 0x, 0o and 0b choose the base, and a sign may come first: -0x10 is -16.
// A plain leading zero stays decimal (017 is 17), and an upper-case prefix ends the number after
// its 0. Results wrap to signed 32 bits, so -2147483649 becomes 2147483647. Reading stops after 29
// characters, an opening quote included: 28 zeros and a 7 give 7, one more zero gives 0, and 28 or
// 29 digits in quotes give the same result.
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
    // Column s belongs to a buffer of measuredSizes[s] bytes.
    const char* expected[6];
};

// Sizes count the terminator: 5 bytes hold at most 4 of text.
const std::size_t measuredSizes[6] = {128, 5, 4, 3, 2, 1};

// One matching pair of quotes is removed, and blanks inside it stay; a lone or mismatched quote is
// text. When the size is the unquoted length plus one, the quoted value loses an extra byte: "ab"
// in 3 bytes gives a, and "a" in 2 bytes gives nothing. The cut counts bytes, not characters, so
// the two-byte \xc3\xa9 is split by a buffer of 2.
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

// Adds the two helpers that the tests share. The tests rely on a directory that starts empty,
// because they compare entryCount() with exact numbers.
class IniProfileTest : public TempDirTest {
protected:
    // "[S]" with one key K0, K1, ... per value.
    std::string writeKeys(const std::vector<const char*>& values) {
        std::string text = "[S]\r\n";
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The index in the key is the row in the caller's table, so the order of values must
            // be kept.
            text += "K" + std::to_string(i) + "=" + values[i] + "\r\n";
        }
        return writeFile("keys.ini", text);
    }

    // The string read, checked for its terminator, its length as returned
    // and for not touching the buffer past size.
    static std::string readWith(IniProfile& profile, const char* section, const char* key,
                                const char* defaultValue, std::size_t size) {
        // The size passed in must be from 1 to 255: buffer[size] has to exist, and a size of 0
        // would leave no terminator for strlen to find.
        char buffer[256];
        // The filler makes a stray write visible, and a missing terminator too, as strlen would
        // then run on over the '#' bytes.
        std::memset(buffer, '#', sizeof buffer);
        std::size_t copied = profile.readString(section, key, defaultValue, buffer, size);
        EXPECT_EQ(buffer[size], '#') << "wrote past the buffer";
        EXPECT_EQ(copied, std::strlen(buffer));
        // Built from the returned count rather than up to the terminator, so a wrong count also
        // spoils the caller's comparison.
        return std::string(buffer, copied);
    }
};

// 77 is expected just for empty or blank values, so it also tells a lost key from one parsed as 0.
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

// Each value is read at all six sizes from the same profile, so a read into a small buffer must
// not affect the next one. No row expects "dflt", as every key is present.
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

// Defaults follow rules of their own: "x  " loses its blanks at the end, but "  x" and "x\t" stay
// whole, whereas a stored value loses blanks at both ends. Quotes are removed, and a null default
// reads as an empty string.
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
    // The two reads must not have created the file.
    EXPECT_EQ(entryCount(), 0u);
}

// With a size of 0 not even a terminator may be written, so readString is called directly and the
// first byte is checked by hand. A null buffer also gives 0, whatever the size.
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
    // 128 bytes hold 127 of the 200 letters and the terminator.
    EXPECT_EQ(readWith(profile, "S", "L", "d", 128), std::string(127, 'a'));
}

// File layouts, the section and key asked for, and what Wine 8 read ("<d>"
// being the default).
TEST_F(IniProfileTest, FindsSectionsAndKeysAsWineDoes) {
    // Names match without regard to case or to blanks around them, but blanks inside count:
    // "Enlarge  Factor" is another key. An unclosed "[B" starts no section, so the keys after it
    // still belong to [A]. A second [A] is not searched, even for a key that the first one lacks.
    // ';' and '#' are ordinary parts of a key's name. Lines may end in \r\n, \n or \r, and a byte
    // order mark before the first header is skipped.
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
        // Each layout gets its own file name, so no case depends on what another left on disk.
        IniProfile profile(writeFile("f" + std::to_string(index++) + ".ini", c.content));
        EXPECT_EQ(readWith(profile, c.section, c.key, "<d>", 128), c.expected)
            << "file \"" << c.content << "\", section \"" << c.section << "\", key \"" << c.key << "\"";
    }
}

// A missing file (nullopt), the write, and the bytes of the file afterwards.
// Apart from the key written, the file keeps its bytes; Wine instead writes
// the whole file anew, without blank lines and with blanks around '=' gone.
TEST_F(IniProfileTest, WriteChangesOnlyTheKey) {
    struct {
        // nullopt means that there is no file, while an empty view is a file of 0 bytes; both end
        // up with the section and the key.
        std::optional<std::string_view> content;
        const char* section;
        const char* key;
        const char* value;
        // The whole file. An existing key keeps its spelling and the text before its value, so "
        // k = 1  " becomes "  k = 2". A new key goes after the section's last line that is not
        // blank, and a new section at the end. New lines take the ending used just before them:
        // after "x=1\r\n" that is \r\n, even if the header ended in \n. Blanks and control bytes
        // at the start of a value are dropped, those at its end are written. With the section "",
        // the key goes before the first header but after a byte order mark.
        std::string_view expected;
    } cases[] = {
        {std::nullopt, "ScreenSaver.Ondelis", "Linear", "0", "[ScreenSaver.Ondelis]\r\nLinear=0\r\n"sv},
        {""sv, "A", "k", "v", "[A]\r\nk=v\r\n"sv},
        {"[A]\r\nk=1\r\n"sv, "A", "k", "2", "[A]\r\nk=2\r\n"sv},
        {"[A]\r\nk=1\r\n"sv, "A", "k", "1", "[A]\r\nk=1\r\n"sv},
        {"[A]\r\n  k = 1  \r\n"sv, "A", "k", "2", "[A]\r\n  k = 2\r\n"sv},
        {"[A]\r\nk=\r\n"sv, "A", "k", "2", "[A]\r\nk=2\r\n"sv},
        {"[A]\r\nk=1\r\n"sv, "A", "K", "2", "[A]\r\nk=2\r\n"sv},
        {"[a]\r\nk=1\r\n"sv, "A", "n", "2", "[a]\r\nk=1\r\nn=2\r\n"sv},
        {"[A]\r\nk=1\r\nk=2\r\n"sv, "A", "k", "3", "[A]\r\nk=3\r\nk=2\r\n"sv},
        {"[A]\r\nk\r\nk=5\r\n"sv, "A", "k", "3", "[A]\r\nk=3\r\nk=5\r\n"sv},
        {"[A]\r\n  k  \r\n"sv, "A", "k", "3", "[A]\r\n  k=3\r\n"sv},
        {"[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"sv, "A", "k", "v", "[A]\r\nx=1\r\nk=v\r\n\r\n[B]\r\ny=2\r\n"sv},
        {"[A]\r\nx=1\r\n;c\r\n\r\n[B]\r\ny=2\r\n"sv, "A", "k", "v",
         "[A]\r\nx=1\r\n;c\r\nk=v\r\n\r\n[B]\r\ny=2\r\n"sv},
        {"[A]\r\nx=1\r\n[B]\r\ny=2\r\n"sv, "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\ny=2\r\nk=v\r\n"sv},
        {"[A]\r\nx=1"sv, "A", "k", "v", "[A]\r\nx=1\r\nk=v\r\n"sv},
        {"[A]\r\nx=1"sv, "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"sv},
        {"[A]\r\nx=1\r\n\r\n"sv, "B", "k", "v", "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"sv},
        {"[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=9\r\n"sv, "A", "k", "3", "[A]\r\nk=3\r\n[B]\r\n[a]\r\nk=9\r\n"sv},
        {"[A]\r\nk=1\r\n[B]\r\n[a]\r\nm=9\r\n"sv, "A", "m", "3",
         "[A]\r\nk=1\r\nm=3\r\n[B]\r\n[a]\r\nm=9\r\n"sv},
        {"[A]\nx=1\n"sv, "A", "x", "2", "[A]\nx=2\n"sv},
        {"[A]\nx=1\n"sv, "A", "k", "v", "[A]\nx=1\nk=v\n"sv},
        {"[A]\nx=1\n"sv, "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"sv},
        {"[A]\nx=1"sv, "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"sv},
        {"[A]\nx=1\r\n"sv, "B", "k", "v", "[A]\nx=1\r\n[B]\r\nk=v\r\n"sv},
        {"[A]\r\n"sv, "A", "k", "  7", "[A]\r\nk=7\r\n"sv},
        {"[A]\r\n"sv, "A", "k", "\t7", "[A]\r\nk=7\r\n"sv},
        {"[A]\r\n"sv, "A", "k",
         "\x0b\x0c\x1a"
         "7",
         "[A]\r\nk=7\r\n"sv},
        {"[A]\r\n"sv, "A", "k", " 7 ", "[A]\r\nk=7 \r\n"sv},
        {"[A]\r\n"sv, "A", "k", "", "[A]\r\nk=\r\n"sv},
        {"[A]\r\n"sv, "A", "k", "\"q\"", "[A]\r\nk=\"q\"\r\n"sv},
        {"[A]\r\n"sv, " B ", " k\t", "3", "[A]\r\n[B ]\r\nk\t=3\r\n"sv},
        {"[A]\r\n"sv, "", "k", "3", "k=3\r\n[A]\r\n"sv},
        {"k=1\r\n[A]\r\n"sv, "", "k", "3", "k=3\r\n[A]\r\n"sv},
        {"\xEF\xBB\xBF[A]\r\nk=5\r\n"sv, "A", "k", "3", "\xEF\xBB\xBF[A]\r\nk=3\r\n"sv},
        {"\xEF\xBB\xBF[A]\r\n"sv, "", "k", "3", "\xEF\xBB\xBFk=3\r\n[A]\r\n"sv},
        {"; top\r\n\r\n[A]\r\n  x = 1 ; c\r\njunk line\r\n\r\n[B]\r\ny=2\r\n"sv, "B", "y", "3",
         "; top\r\n\r\n[A]\r\n  x = 1 ; c\r\njunk line\r\n\r\n[B]\r\ny=3\r\n"sv},
    };
    int index = 0;
    for (const auto& c : cases) {
        std::string name = "w" + std::to_string(index++) + ".ini";
        // Without content just the path is made, so that the write itself has to create the file.
        std::string path = c.content ? writeFile(name, *c.content) : pathOf(name);
        IniProfile profile(path);
        // Writing the value that is already there counts as success too.
        EXPECT_TRUE(profile.writeString(c.section, c.key, c.value));
        EXPECT_EQ(readFile(path), c.expected) << "file \"" << c.content.value_or("(none)") << "\", section \""
                                              << c.section << "\", key \"" << c.key << "\"";
    }
    // index now equals the number of cases, and each case accounts for one file, whether it
    // existed before or was created by the write.
    EXPECT_EQ(entryCount(), static_cast<std::size_t>(index)) << "a temporary file was left behind";
}

TEST_F(IniProfileTest, WrittenValueReadsBack) {
    struct {
        const char* written;
        const char* read;
    } cases[] = {
        {"0", "0"}, {"1.5 mm", "1.5 mm"}, {"  7", "7"}, {"7  ", "7"}, {"a=b", "a=b"},
        {"", ""},   {"x\ty", "x\ty"},
    };
    // One profile serves all the writes and reads, so each read must see the write just before it.
    IniProfile profile(pathOf("round.ini"));
    for (const auto& c : cases) {
        ASSERT_TRUE(profile.writeString("Sec", "Key Name", c.written));
        // Read under names in other case than they were written. The value "7  " keeps its blanks
        // in the file and loses them here, on reading.
        EXPECT_EQ(readWith(profile, "sec", "key name", "<d>", 128), c.read)
            << "written \"" << c.written << "\"";
    }
    ASSERT_TRUE(profile.writeString("Sec", "Number", "4294967295"));
    // 4294967295 is 2^32 - 1, which wraps to -1.
    EXPECT_EQ(profile.readInt("Sec", "Number", 0), -1);
    // Each write replaced the value before it, so a single "Key Name" line is left, holding the
    // last value of the table.
    EXPECT_EQ(readFile(profile.path()), "[Sec]\r\nKey Name=x\ty\r\nNumber=4294967295\r\n");
}

TEST_F(IniProfileTest, FailedWriteLeavesTheFileAsItWas) {
    // Three paths that cannot be written: a directory that does not exist and must not be created,
    // a path that is itself a directory, and one that leads through a regular file.
    EXPECT_FALSE(IniProfile(pathOf("missing/x.ini")).writeString("A", "k", "v"));
    EXPECT_FALSE(IniProfile(dir_.string()).writeString("A", "k", "v"));
    std::string plain = writeFile("plain", "text");
    EXPECT_FALSE(IniProfile(plain + "/x.ini").writeString("A", "k", "v"));
    EXPECT_EQ(readFile(plain), "text");
    // Just "plain" is there: no directory "missing" and no half-made file.
    EXPECT_EQ(entryCount(), 1u);
}

// Read-only files, FIFOs and devices: false at once, and nothing changes.
// (A FIFO without a writer would block a reader.)
TEST_F(IniProfileTest, FilesThatAreNotWritableRegularFilesAreRefused) {
    const std::string original = "[A]\r\nk=1\r\n";
    std::string readOnly = writeFile("ro.ini", original);
    // Root can normally open a file of mode 0444 for writing, so in a run as root the refusal
    // cannot come from a failed open; the mode itself has to be heeded.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    EXPECT_FALSE(IniProfile(readOnly).writeString("A", "k", "2"));
    EXPECT_EQ(readFile(readOnly), original);

    std::string fifo = pathOf("fifo.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    EXPECT_FALSE(IniProfile(fifo).writeString("A", "k", "2"));

    std::string device = pathOf("null.ini");
    // Making a device node needs root, so other users skip this part, and the count at the end
    // allows for it.
    if (geteuid() == 0) {
        ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        EXPECT_FALSE(IniProfile(device).writeString("A", "k", "2"));
    }

    // Replacing the path by a new regular file would lose the FIFO, so its type is checked as well
    // as the return value.
    struct stat info;
    ASSERT_EQ(stat(readOnly.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    ASSERT_EQ(stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // The read-only file and the FIFO, and for root the device as well.
    EXPECT_EQ(entryCount(), geteuid() == 0 ? 3u : 2u);
}

// A write changes the value and nothing else about the file: the link that
// names it, its other names, its owner; and it works whatever the length of
// the file's name.
TEST_F(IniProfileTest, WriteKeepsLinksOwnerAndLongNames) {
    std::string real = writeFile("real.ini", "[A]\r\nk=1\r\n");
    std::string linkPath = pathOf("link.ini");
    // The target is relative to the link's directory, not to the directory the test runs in, and
    // has to be resolved that way.
    ASSERT_EQ(symlink("real.ini", linkPath.c_str()), 0);
    ASSERT_TRUE(IniProfile(linkPath).writeString("A", "k", "2"));
    EXPECT_EQ(readFile(real), "[A]\r\nk=2\r\n");
    struct stat info;
    // lstat looks at the link itself; stat would follow it and report a regular file even if the
    // link were intact.
    ASSERT_EQ(lstat(linkPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    // A link to a file not there yet creates that file.
    std::string dangling = pathOf("dangling.ini");
    ASSERT_EQ(symlink("created.ini", dangling.c_str()), 0);
    ASSERT_TRUE(IniProfile(dangling).writeString("A", "k", "3"));
    EXPECT_EQ(readFile(pathOf("created.ini")), "[A]\r\nk=3\r\n");
    ASSERT_EQ(lstat(dangling.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    std::string other = pathOf("other.ini");
    // A second hard link to the same file. Renaming a new file over other.ini would part the two
    // names and leave real.ini with the old value 2, so this write has to go into the existing
    // file.
    ASSERT_EQ(link(real.c_str(), other.c_str()), 0);
    ASSERT_TRUE(IniProfile(other).writeString("A", "k", "4"));
    EXPECT_EQ(readFile(real), "[A]\r\nk=4\r\n");
    struct stat first, second;
    ASSERT_EQ(stat(real.c_str(), &first), 0);
    ASSERT_EQ(stat(other.c_str(), &second), 0);
    // Equal inode numbers in one directory show that both names still lead to one file.
    EXPECT_EQ(first.st_ino, second.st_ino);

    // Giving a file away needs root. The ids are plain numbers and need no account; a file newly
    // made by root would normally belong to root, so the write has to carry the owner over.
    if (geteuid() == 0) {
        std::string owned = writeFile("owned.ini", "[A]\r\nk=1\r\n");
        ASSERT_EQ(chown(owned.c_str(), 4321, 4322), 0);
        ASSERT_TRUE(IniProfile(owned).writeString("A", "k", "5"));
        ASSERT_EQ(stat(owned.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 4321u);
        EXPECT_EQ(info.st_gid, 4322u);
        EXPECT_EQ(readFile(owned), "[A]\r\nk=5\r\n");
    }

    // No room for a suffix after a name of 254 bytes: the new file gets a
    // shorter one.
    std::string longName = writeFile(std::string(254, 'n'), "[A]\r\nk=1\r\n");
    ASSERT_TRUE(IniProfile(longName).writeString("A", "k", "6"));
    EXPECT_EQ(readFile(longName), "[A]\r\nk=6\r\n");
    // real, link, dangling, created, other and the long name make 6; owned.ini is the seventh for
    // root.
    EXPECT_EQ(entryCount(), geteuid() == 0 ? 7u : 6u) << "a temporary file was left behind";
}

// A file rewritten in place (it has another name) that would outgrow the
// file-size limit is refused before a byte of it changes.
TEST_F(IniProfileTest, RewriteInPlacePastTheFileSizeLimitLeavesTheFile) {
    // 112 bytes: 10 for the two lines, 100 semicolons and a line end. The second name made below
    // forces the rewrite in place.
    const std::string original = "[A]\r\nk=1\r\n" + std::string(100, ';') + "\r\n";
    const std::string path = writeFile("linked.ini", original);
    ASSERT_EQ(link(path.c_str(), pathOf("other.ini").c_str()), 0);
    // The limit is set in a child process, because a lowered hard limit cannot be raised again
    // without privilege and would hinder the tests that follow.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The limit is 122 bytes, while the new content needs 112 - 1 + 50 = 161. The old content
        // still fits, so a write that simply started would change the file before it failed.
        const rlim_t limit = original.size() + 10;
        const struct rlimit size = {limit, limit};
        // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with
        // an error that writeString can report.
        std::signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(2);
        // The exit status carries the result, since a failed expectation in the child would not
        // reach the parent: 0 for a refused write, 1 for one that went through, 2 if the limit
        // could not be set. _exit skips the exit handlers and buffered output copied from the
        // parent.
        _exit(IniProfile(path).writeString("A", "k", std::string(50, 'v').c_str()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False if a signal ended the child, in which case there is no exit status to look at.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
    EXPECT_EQ(readFile(path), original);
}

// A new file is often made with mode 0644, so 0640 shows that the old mode was kept. The mask
// 07777 removes the file type from st_mode.
TEST_F(IniProfileTest, WriteKeepsTheFileMode) {
    std::string path = writeFile("mode.ini", "[A]\r\nk=1\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(IniProfile(path).writeString("A", "k", "2"));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// In the Windows functions a null name or value has a meaning of its own, such as deleting a key.
// Here a null section or key reads as missing, and a null in any of the three places makes
// writeString return false and leave the file alone.
TEST_F(IniProfileTest, NullNamesReadAsMissingAndAreNotWritten) {
    IniProfile profile(writeFile("a.ini", "[A]\r\nk=1\r\n"));
    EXPECT_EQ(profile.readInt(nullptr, "k", 9), 9);
    EXPECT_EQ(readWith(profile, "A", nullptr, "d", 128), "d");
    EXPECT_FALSE(profile.writeString("A", nullptr, "v"));
    EXPECT_FALSE(profile.writeString(nullptr, "k", "v"));
    EXPECT_FALSE(profile.writeString("A", "k", nullptr));
    EXPECT_EQ(readFile(profile.path()), "[A]\r\nk=1\r\n");
}

}  // namespace
}  // namespace ondelis
