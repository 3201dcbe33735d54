// The table of settings: the names by which the programs find a row, and the
// texts made from the rows.

#include "settings/setting_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings/setting_forms.h"

namespace ondelis {
namespace {

// A name that two rows share would let one setting's value be taken for
// another's.
TEST(SettingTable, EveryNameFindsItsOwnRow) {
    // One set serves both options and off words, because settingByOption looks up both and a clash
    // between the two kinds would be just as ambiguous.
    std::set<std::string> keys, options, addresses;
    for (const SettingRow& row : settingRows) {
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        // Addresses are compared, so the lookup must return the table's own row and not a copy;
        // the loop takes rows by reference for the same reason.
        EXPECT_EQ(settingByKey(row.key), &row);
        // Exactly one of the two is set: a row is backed either by a number or by a text.
        EXPECT_NE(row.number == nullptr, row.text == nullptr) << row.key;
        if (row.option) {
            EXPECT_TRUE(options.insert(row.option).second) << row.option;
            EXPECT_EQ(settingByOption(row.option), &row);
        }
        // Only a flag's off word is an option in its own right, so other kinds are not looked up
        // by theirs.
        if (row.option && row.kind == SettingKind::flag) {
            EXPECT_TRUE(options.insert(row.offWord).second) << row.offWord;
            EXPECT_EQ(settingByOption(row.offWord), &row);
        }
        if (row.address) {
            EXPECT_TRUE(addresses.insert(row.address).second) << row.address;
            EXPECT_EQ(settingByAddress(row.address), &row);
        }
    }
    // Lookups respect case: the key is Linear, and no option is spelled with the capital.
    EXPECT_EQ(settingByKey("linear"), nullptr);
    EXPECT_EQ(settingByOption("Linear"), nullptr);
}

TEST(SettingTable, ManPageTakesEveryOptionAtItsMarkers) {
    // The two markers are roff comment lines. Each must give way to the generated text, while the
    // handwritten lines around it stay.
    const std::string page = manPageWithSettings(
        ".SH SYNOPSIS\n[\\-root]\n.\\\" settings-synopsis\n[\\-\\-term]\n.SH OPTIONS\n.\\\" "
        "settings-options\n"
        ".TP\n.B \\-\\-term\n");
    EXPECT_EQ(page.find("settings-"), std::string::npos) << page;
    // The page is cut at the heading so that an option present in one section cannot hide its
    // absence from the other.
    const std::string synopsis = page.substr(0, page.find(".SH OPTIONS"));
    const std::string options = page.substr(page.find(".SH OPTIONS"));
    for (const SettingRow& row : settingRows) {
        if (!row.option) continue;
        const std::string option = std::string("\\-\\-") + row.option;
        // The blank after the name keeps a longer option with the same beginning from matching.
        EXPECT_NE(synopsis.find("[" + option + " "), std::string::npos) << row.option;
        // Options that take a free value, whole or text, are set with .BI and the others with .B.
        EXPECT_NE(
            options.find(
                ".TP\n.B" +
                std::string(row.kind == SettingKind::whole || row.kind == SettingKind::text ? "I " : " ") +
                option),
            std::string::npos)
            << row.option;
    }
    // These two checks fix the place of the insertion: straight after the line before the synopsis
    // marker, and straight before the entry that follows the options marker.
    EXPECT_NE(page.find("[\\-root]\n[\\-\\-scale"), std::string::npos);
    EXPECT_NE(page.find("the file holds them.\n.TP\n.B \\-\\-term\n"), std::string::npos) << page;
}

// The form a page hands its values over in: each by its row's rule, and an
// opposite row that no form sets follows its choice.
TEST(SettingTable, TypedValuesTakeTheirRowsRules) {
    struct {
        const char* key;
        const char* typed;
        // What setTypedValue returns. When it is false, stored is the default that stayed in
        // place.
        bool kept;
        const char* stored;
    } cases[] = {
        {"Linear", "1", true, "1"},           {"Linear", "yes", true, "0"},
        {"Enlarge Factor", "25", true, "25"}, {"Enlarge Factor", "4294967297", false, "10"},
        {"Enlarge Factor", "", false, "10"},  {"Defocus", "19.5 mm", true, "19.5 mm"},
        {"Defocus", "0", false, "5.0"},       {"Logarithm", "1", false, "1"},
    };
    for (const auto& c : cases) {
        // Fresh settings for each case, so a refused value shows the default and not the previous
        // case's value.
        SaverSettings settings;
        EXPECT_EQ(setTypedValue(settings, *settingByKey(c.key), c.typed), c.kept) << c.key << " " << c.typed;
        char stored[settingsTextSize];
        storedValueText(settings, *settingByKey(c.key), stored, sizeof stored);
        EXPECT_STREQ(stored, c.stored) << c.key << " " << c.typed;
    }
    SaverSettings settings;
    setTypedValue(settings, *settingByKey("Linear"), "1");
    // Typing a value for Logarithm itself is refused above, so this row changes only through
    // Linear.
    EXPECT_EQ(settings.logarithm, 0);
}

// What the page reads at run time, row by row: only the rows it offers.
TEST(SettingTable, PageTakesTheAddressedRows) {
    // Compared as one string, so the order of rows and fields counts as well. Text defaults are
    // quoted and keep their spelling, such as 5.0, while numbers stand bare. Logarithm has no
    // entry of its own and appears only as the off label of Linear.
    EXPECT_EQ(
        pageSettingsJson(),
        "[{\"key\":\"Linear\",\"address\":\"scale\",\"kind\":\"choice\",\"label\":\"Linear\",\"default\":0,"
        "\"on\":\"linear\",\"off\":\"log\",\"offLabel\":\"Logarithm\"},"
        "{\"key\":\"Enlarge Factor\",\"address\":\"enlarge\",\"kind\":\"whole\",\"label\":\"Enlarge\","
        "\"default\":10,\"minimum\":1,\"maximum\":2147483647},"
        "{\"key\":\"Display Illustration\",\"address\":\"captions\",\"kind\":\"flag\","
        "\"label\":\"Illustrations\",\"default\":1},"
        "{\"key\":\"Defocus\",\"address\":\"defocus\",\"kind\":\"text\",\"label\":\"Defocus\","
        "\"default\":\"5.0\",\"maximum\":20},"
        "{\"key\":\"Aberration\",\"address\":\"aberration\",\"kind\":\"text\",\"label\":\"Aberration\","
        "\"default\":\"2.0\",\"maximum\":2},"
        "{\"key\":\"Exact Optics\",\"address\":\"optics\",\"kind\":\"choice\",\"label\":\"Exact optics\","
        "\"default\":0,\"on\":\"exact\",\"off\":\"defined\",\"help\":\"the exact diffraction integral, or the "
              "saver's defined approximation (a series in the coefficient cut after its fourth power and a "
              "100-step radial sum)\"}]");
}

}  // namespace
}  // namespace ondelis
