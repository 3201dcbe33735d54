/*
 * Checks how the saver's settings are loaded, saved, defaulted, validated and turned into numbers.
 * The tests named SettingsTest that need a store pass a recording one, which keeps no values, so
 * they compare the exact sequence of keys, defaults and buffer sizes. The SettingsFileTest cases
 * run the same load and save calls through an IniProfile on a file in a temporary directory and
 * compare the bytes or the values that come back. Most cases start from a deliberately odd record,
 * so that a field that was never written shows up as a leftover.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "settings/ini_profile.h"
#include "temp_dir.h"

namespace ondelis {
namespace {

using testing::TempDirTest;

// Records every call and answers reads with the defaults, writes with
// writeResult.
class RecordingStore final : public ProfileStore {
public:
    // The log line carries the default as well as the key, so a test on the calls also pins the
    // default that the loader asks for: "int Sec/Enlarge Factor 10".
    std::int32_t readInt(const char* section, const char* key, std::int32_t defaultValue) override {
        calls.push_back(std::string("int ") + section + "/" + key + " " + std::to_string(defaultValue));
        return defaultValue;
    }
    // Cuts the default to the buffer as a real store would and returns the length without the
    // terminator. size must be at least 1, because size - 1 is unsigned.
    std::size_t readString(const char* section, const char* key, const char* defaultValue, char* buffer,
                           std::size_t size) override {
        calls.push_back(std::string("string ") + section + "/" + key + " " + defaultValue + " " +
                        std::to_string(size));
        // strncpy() leaves no terminator when the text fills the count, so the next line sets one.
        std::strncpy(buffer, defaultValue, size - 1);
        buffer[size - 1] = '\0';
        return std::strlen(buffer);
    }
    // Nothing is kept for later reads: a key written here still reads back as its default.
    bool writeString(const char* section, const char* key, const char* value) override {
        calls.push_back(std::string("write ") + section + "/" + key + "=" + value);
        return writeResult;
    }

    // Reads and writes share one list, so their order relative to each other can be checked too.
    std::vector<std::string> calls;
    // Set to false to play a store that refuses each write.
    bool writeResult = true;
};

// The texts are compared as strings, so "5" in place of "5.0" would fail although the number is
// the same.
void expectDefaults(const SaverSettings& settings) {
    EXPECT_EQ(settings.linear, 0);
    EXPECT_EQ(settings.logarithm, 1);
    EXPECT_EQ(settings.enlargeFactor, 10);
    EXPECT_EQ(settings.displayIllustration, 1);
    EXPECT_STREQ(settings.defocusText, "5.0");
    EXPECT_STREQ(settings.aberrationText, "2.0");
    EXPECT_EQ(settings.exactOptics, 0);
}

// A record that no typed input produces: linear and logarithm are both 1, the factor is negative
// and the two flags lie above 1. Load and save have to carry such values unchanged. Only logarithm
// equals its default, and spanMonitors keeps its initial value.
SaverSettings oddSettings() {
    SaverSettings settings;
    settings.linear = 1;
    settings.logarithm = 1;
    settings.enlargeFactor = -5;
    settings.displayIllustration = 7;
    std::strcpy(settings.defocusText, "7 mm");
    settings.exactOptics = 3;
    std::strcpy(settings.aberrationText, "0.25");
    return settings;
}

// The file tests expect this to be written as [ScreenSaver.Ondelis].
const char* const section = defaultSettingsSection;
// The shared settings file's name, as the Windows saver names it.
const char* const settingsFileName = "control.ini";

// Starting from the odd record proves that the load overwrites the fields: the store answers with
// the defaults, so whatever stays odd was not read. The 128 is the size of each text buffer,
// terminator included.
TEST(SettingsTest, LoadReadsTheKeysInOrderWithTheirDefaults) {
    RecordingStore store;
    SaverSettings settings = oddSettings();
    loadSettings(settings, store, "Sec");
    EXPECT_EQ(store.calls, (std::vector<std::string>{
                               "int Sec/Linear 0",
                               "int Sec/Logarithm 1",
                               "int Sec/Enlarge Factor 10",
                               "int Sec/Display Illustration 1",
                               "string Sec/Defocus 5.0 128",
                               "string Sec/Aberration 2.0 128",
                               "int Sec/Exact Optics 0",
                               "int Sec/Span Monitors 0",
                           }));
    expectDefaults(settings);
}

// The factor -5 is written in its unsigned form, 4294967296 - 5 = 4294967291. Exact Optics is 3
// here, so it is written without a look at the store. Span Monitors is off, so the save first
// reads it with an empty default (hence the two spaces) into 2 bytes; the empty answer means it is
// not stored, and no write follows.
TEST(SettingsTest, SaveWritesTheKeysInOrder) {
    RecordingStore store;
    saveSettings(oddSettings(), store, "Sec");
    EXPECT_EQ(store.calls, (std::vector<std::string>{
                               "write Sec/Linear=1",
                               "write Sec/Logarithm=1",
                               "write Sec/Enlarge Factor=4294967291",
                               "write Sec/Display Illustration=7",
                               "write Sec/Defocus=7 mm",
                               "write Sec/Aberration=0.25",
                               "write Sec/Exact Optics=3",
                               "string Sec/Span Monitors  2",
                           }));
}

// Covers the value being on; a key that is already stored is covered by
// ExactOpticsTurnedOffOverwritesTheStoredKey.
TEST(SettingsTest, SaveWritesExactOpticsWhenOnOrAlreadyStored) {
    SaverSettings settings;
    settings.exactOptics = 1;
    RecordingStore store;
    saveSettings(settings, store, "Sec");
    EXPECT_NE(std::find(store.calls.begin(), store.calls.end(), "write Sec/Exact Optics=1"), store.calls.end());
}

TEST(SettingsTest, SaveWritesSpanMonitorsWhenOn) {
    SaverSettings settings;
    settings.spanMonitors = 1;
    RecordingStore store;
    saveSettings(settings, store, "Sec");
    // Span Monitors comes last in the save order, so its write has to be the final call.
    EXPECT_EQ(store.calls.back(), "write Sec/Span Monitors=1");
}

// Negative values appear as value + 2^32, so -1 becomes 4294967295 and INT32_MIN becomes
// 2147483648; values from 0 up are written as they are.
TEST(SettingsTest, WriteIntSettingWritesTheUnsignedForm) {
    struct {
        std::int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {10, "10"},
        {-1, "4294967295"},
        {INT32_MAX, "2147483647"},
        {INT32_MIN, "2147483648"},
    };
    for (const auto& c : cases) {
        RecordingStore store;
        EXPECT_TRUE(writeIntSetting(store, "S", "K", c.value));
        EXPECT_EQ(store.calls, std::vector<std::string>{std::string("write S/K=") + c.text});
    }
    // The store's refusal has to come back as the function's own result.
    RecordingStore failing;
    failing.writeResult = false;
    EXPECT_FALSE(writeIntSetting(failing, "S", "K", 1));
}

// A newly made record and an odd one that is reset must agree, so the initial values and
// applyDefaultSettings() have to be changed together.
TEST(SettingsTest, DefaultsApplyToEveryStoredField) {
    SaverSettings fresh;
    expectDefaults(fresh);

    SaverSettings settings = oddSettings();
    applyDefaultSettings(settings);
    expectDefaults(settings);
}

// Typed values inside 0 < defocus <= 20, 0 < aberration <= 2 and
// 1 <= enlarge <= 2147483647 are kept as typed; anything else is the default.
TEST(SettingsTest, TypedValuesOutsideTheirRangesTakeTheirDefaults) {
    // These are longer than the 127 characters that a text field holds. The 200 sevens and tooHigh
    // are far out of range, while longDefocus is about 0.178 and longAberration about 1.778: both
    // are accepted, and then stored cut to 127 characters.
    const std::string longText(200, '7');
    const std::string tooHigh = "1" + longText;
    const std::string longDefocus = "0.1" + longText;
    const std::string longAberration = "1." + longText;
    // The inputs come first, then what must be stored. The limits are tried on both sides: 20 is
    // kept and 20.5 is not, 2 is kept and 2.01 is not, 2147483647 is kept and 2147483648 gives 10.
    // A text counts by its leading number, so "1.5 rad" passes as 1.5 and is stored with its unit.
    struct {
        bool linear;
        double enlarge;
        const char* defocus;
        const char* aberration;
        std::int32_t storedEnlarge;
        std::string storedDefocus;
        std::string storedAberration;
    } cases[] = {
        {true, 1, "20", "2", 1, "20", "2"},
        {false, 2147483647, "0.05", "1.5 rad", 2147483647, "0.05", "1.5 rad"},
        {false, 25.0, "7 mm", " .5e0", 25, "7 mm", " .5e0"},
        {true, 0, "0", "0", 10, "5.0", "2.0"},
        {false, -3, "-1", "-0.5", 10, "5.0", "2.0"},
        {false, 2147483648.0, "20.5", "2.01", 10, "5.0", "2.0"},
        {false, 1e300, "25", "2.5", 10, "5.0", "2.0"},
        {false, std::nan(""), "abc", "abc", 10, "5.0", "2.0"},
        {false, 10, "", "", 10, "5.0", "2.0"},
        {false, 10, longText.c_str(), "1", 10, "5.0", "1"},  // 7777... is far above 20
        {false, 10, tooHigh.c_str(), "1", 10, "5.0", "1"},
        {false, 10, longDefocus.c_str(), longAberration.c_str(), 10, longDefocus.substr(0, 127),
         longAberration.substr(0, 127)},
    };
    for (const auto& c : cases) {
        // The old factor is -5, so a refused entry has to become 10 and cannot pass by leaving the
        // field alone.
        SaverSettings settings = oddSettings();
        applyTypedSettings(settings, {c.linear, c.enlarge, false, c.defocus, c.aberration});
        EXPECT_EQ(settings.linear, c.linear ? 1 : 0);
        EXPECT_EQ(settings.logarithm, c.linear ? 0 : 1);
        // The false in the typed values has to replace the 7 of the odd record.
        EXPECT_EQ(settings.displayIllustration, 0);
        EXPECT_EQ(settings.enlargeFactor, c.storedEnlarge) << c.enlarge;
        EXPECT_EQ(settings.defocusText, c.storedDefocus) << c.defocus;
        EXPECT_EQ(settings.aberrationText, c.storedAberration) << c.aberration;
        // No case types "5.0" or "2.0" itself, so finding the default in the stored column means
        // the text was refused. A new case that types a default would break this shortcut.
        EXPECT_EQ(defocusAccepted(c.defocus), c.storedDefocus != "5.0") << c.defocus;
        EXPECT_EQ(aberrationAccepted(c.aberration), c.storedAberration != "2.0") << c.aberration;
    }
    // A text checked where it stands is left alone or replaced whole.
    SaverSettings settings;
    // Source and destination are the same buffer here, so the setter must not clear or overwrite
    // the field before it has judged the text.
    std::strcpy(settings.defocusText, "12.5 um");
    setTypedDefocus(settings, settings.defocusText);
    EXPECT_STREQ(settings.defocusText, "12.5 um");
    std::strcpy(settings.aberrationText, "3");
    setTypedAberration(settings, settings.aberrationText);
    EXPECT_STREQ(settings.aberrationText, "2.0");
}

// The gain is a tenth of the factor: 25 gives 2.5 and INT32_MIN gives -214748364.8. A text yields
// its leading number after optional blanks, so "  7 and more" is 7 and ".5e1" is 5; with no number
// in front, as in "x1" or an empty text, it is 0. No range is applied, so "-0.1" stays -0.1. The
// doubles are compared exactly.
TEST(SettingsTest, DerivedNumbersFollowTheTexts) {
    struct {
        std::int32_t enlargeFactor;
        const char* defocusText;
        const char* aberrationText;
        double gain;
        double defocusValue;
        double aberrationCoefficient;
    } cases[] = {
        {10, "5.0", "2.0", 1.0, 5.0, 2.0},          {25, "abc", "1.5 mm", 2.5, 0.0, 1.5},
        {0, "  7 and more", ".5e1", 0.0, 7.0, 5.0}, {-5, "", "-0.1", -0.5, 0.0, -0.1},
        {1, "0.05", "2", 0.1, 0.05, 2.0},           {INT32_MIN, "20", "x1", -214748364.8, 20.0, 0.0},
    };
    for (const auto& c : cases) {
        SaverSettings settings;
        settings.enlargeFactor = c.enlargeFactor;
        std::strcpy(settings.defocusText, c.defocusText);
        std::strcpy(settings.aberrationText, c.aberrationText);
        const SettingNumbers numbers = settingNumbers(settings);
        EXPECT_EQ(numbers.gain, c.gain) << c.enlargeFactor;
        EXPECT_EQ(numbers.defocusValue, c.defocusValue) << c.defocusText;
        EXPECT_EQ(numbers.aberrationCoefficient, c.aberrationCoefficient) << c.aberrationText;
    }
}

class SettingsFileTest : public TempDirTest {};

TEST_F(SettingsFileTest, MissingFileLoadsTheDefaults) {
    IniProfile profile(pathOf(settingsFileName));
    SaverSettings settings = oddSettings();
    loadSettings(settings, profile, section);
    expectDefaults(settings);
    const SettingNumbers numbers = settingNumbers(settings);
    EXPECT_EQ(numbers.aberrationCoefficient, 2.0);
    EXPECT_EQ(numbers.defocusValue, 5.0);
    EXPECT_EQ(numbers.gain, 1.0);
    // Loading must not create the file.
    EXPECT_EQ(entryCount(), 0u);
}

TEST_F(SettingsFileTest, FirstSaveWritesTheStoredForm) {
    IniProfile profile(pathOf(settingsFileName));
    SaverSettings settings;
    saveSettings(settings, profile, section);
    // Exact Optics and Span Monitors are missing because they are off and not yet stored.
    EXPECT_EQ(readFile(profile.path()),
              "[ScreenSaver.Ondelis]\r\n"
              "Linear=0\r\n"
              "Logarithm=1\r\n"
              "Enlarge Factor=10\r\n"
              "Display Illustration=1\r\n"
              "Defocus=5.0\r\n"
              "Aberration=2.0\r\n");
}

// The section is found despite its different case. Stored keys change in place and keep their
// spacing, as "Enlarge Factor = " does; new keys follow the section's last entry in save order,
// ahead of the blank line. The comment, the unknown key and the other sections stay as they were.
TEST_F(SettingsFileTest, SaveKeepsTheRestOfControlIni) {
    std::string path = writeFile(settingsFileName,
                                 "[Screen Saver.Marquee]\r\n"
                                 "Text=Hello\r\n"
                                 "\r\n"
                                 "[screensaver.ondelis]\r\n"
                                 "; tuned by hand\r\n"
                                 "Enlarge Factor = 25\r\n"
                                 "Other=kept\r\n"
                                 "Aberration=1.0\r\n"
                                 "\r\n"
                                 "[Patterns]\r\n"
                                 "(None)=(None)\r\n");
    IniProfile profile(path);
    saveSettings(oddSettings(), profile, section);
    EXPECT_EQ(readFile(path),
              "[Screen Saver.Marquee]\r\n"
              "Text=Hello\r\n"
              "\r\n"
              "[screensaver.ondelis]\r\n"
              "; tuned by hand\r\n"
              "Enlarge Factor = 4294967291\r\n"
              "Other=kept\r\n"
              "Aberration=0.25\r\n"
              "Linear=1\r\n"
              "Logarithm=1\r\n"
              "Display Illustration=7\r\n"
              "Defocus=7 mm\r\n"
              "Exact Optics=3\r\n"
              "\r\n"
              "[Patterns]\r\n"
              "(None)=(None)\r\n");
}

TEST_F(SettingsFileTest, ExactOpticsTurnedOffOverwritesTheStoredKey) {
    std::string path = writeFile(settingsFileName, "[ScreenSaver.Ondelis]\r\nExact Optics=1\r\n");
    IniProfile profile(path);
    SaverSettings settings;
    loadSettings(settings, profile, section);
    EXPECT_EQ(settings.exactOptics, 1);
    settings.exactOptics = 0;
    // The 0 has to be written because the key is stored. If it were left out, as it is for a fresh
    // file, the old 1 would be loaded again.
    saveSettings(settings, profile, section);
    loadSettings(settings, profile, section);
    EXPECT_EQ(settings.exactOptics, 0);
    EXPECT_NE(readFile(path).find("Exact Optics=0\r\n"), std::string::npos);
}

TEST_F(SettingsFileTest, SavedSettingsLoadBack) {
    IniProfile profile(pathOf(settingsFileName));
    SaverSettings saved = oddSettings();
    // Fills the field to its limit, 127 characters and the terminator, to show that a full text
    // survives the round trip.
    std::memset(saved.defocusText, 'd', 127);
    saved.defocusText[127] = '\0';
    saveSettings(saved, profile, section);

    SaverSettings loaded;
    loadSettings(loaded, profile, section);
    EXPECT_EQ(loaded.linear, 1);
    EXPECT_EQ(loaded.logarithm, 1);
    // The file holds 4294967291, which has to wrap back to -5.
    EXPECT_EQ(loaded.enlargeFactor, -5);
    EXPECT_EQ(loaded.displayIllustration, 7);
    EXPECT_STREQ(loaded.defocusText, saved.defocusText);
    EXPECT_STREQ(loaded.aberrationText, "0.25");
    const SettingNumbers loadedNumbers = settingNumbers(loaded);
    EXPECT_EQ(loadedNumbers.gain, -0.5);
    EXPECT_EQ(loadedNumbers.aberrationCoefficient, 0.25);
}

// The ranges for typed values do not apply to a load: a factor of 0 and the text "abc" are taken
// as stored, and both lead to the number 0. Only the length is limited, so 300 nines become 127.
TEST_F(SettingsFileTest, StoredValuesLoadUnchecked) {
    std::string longText(300, '9');
    std::string path = writeFile(settingsFileName,
                                 "[ScreenSaver.Ondelis]\r\n"
                                 "Linear=1\r\n"
                                 "Logarithm=1\r\n"
                                 "Enlarge Factor=0\r\n"
                                 "Display Illustration=0\r\n"
                                 "Defocus=abc\r\n"
                                 "Aberration=" +
                                     longText + "\r\n");
    IniProfile profile(path);
    SaverSettings settings;
    loadSettings(settings, profile, section);
    EXPECT_EQ(settings.linear, 1);
    EXPECT_EQ(settings.logarithm, 1);
    EXPECT_EQ(settings.enlargeFactor, 0);
    EXPECT_EQ(settings.displayIllustration, 0);
    EXPECT_STREQ(settings.defocusText, "abc");
    EXPECT_EQ(std::string(settings.aberrationText), std::string(127, '9'));
    const SettingNumbers numbers = settingNumbers(settings);
    EXPECT_EQ(numbers.gain, 0.0);
    EXPECT_EQ(numbers.defocusValue, 0.0);
}

TEST_F(SettingsFileTest, UnwritableFileKeepsTheRecord) {
    // The folder "missing" does not exist, so the file cannot be created.
    IniProfile profile(pathOf("missing/control.ini"));
    SaverSettings settings = oddSettings();
    saveSettings(settings, profile, section);
    EXPECT_EQ(settings.enlargeFactor, -5);
    EXPECT_STREQ(settings.defocusText, "7 mm");
    // The failed save must not have made the folder either.
    EXPECT_EQ(entryCount(), 0u);
}

}  // namespace
}  // namespace ondelis
