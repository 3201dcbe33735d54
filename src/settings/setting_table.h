#pragma once

// The saver's settings as one table: each row is everything the programs know
// of one stored key. The settings files, the typed-value rules, the hack's
// options and help, the X screen saver's form, the man page and the page's
// address and controls are all made from these rows.

#include <cstddef>
#include <cstdint>

#include "settings/saver_settings.h"

namespace ondelis {

// How a setting is given on a command line or in an address, and which rule a
// typed value follows.
enum class SettingKind {
    // Off or on, by two words: "--scale linear|log"; the on word is first.
    choice,
    // On by one option, off by another: "--captions", "--no-captions".
    flag,
    // A whole number in [minimum, maximum]; one outside takes the default.
    whole,
    // A text taken by the number it begins with (as atof reads it), which must
    // lie in (0, maximum]; one outside takes the default. The text itself is
    // kept as typed, since the caption shows it so.
    text,
    // Not given by the user: the row's value is always the opposite of the
    // row before it, which sets it.
    opposite,
};

// When a file is given the key.
enum class SettingWritten {
    always,
    // When on, or when off over a key the file already has, so that a file
    // that never had it keeps the keys it had.
    onceOn,
};

struct SettingRow {
    const char* key;  // in the settings file
    // The stored field: an integer or a text, never both.
    std::int32_t SaverSettings::*number;
    char (SaverSettings::*text)[settingsTextSize];
    SettingKind kind;
    std::int32_t numberDefault;
    const char* textDefault;
    double minimum;  // for whole only; a text's range is above 0
    double maximum;  // for whole and text
    SettingWritten written;
    // The command lines' option, without dashes; none for a setting that only
    // the file holds.
    const char* option;
    // choice: the words for on and off. flag: the option that turns it off
    // (the on option is `option`). whole and text: the value's name in help.
    const char* onWord;
    const char* offWord;
    const char* address;    // the page's address parameter; none: not offered
    const char* formLabel;  // the X screen saver's settings form
    const char* pageLabel;  // the page's controls
    const char* help;       // what it does, for --help and the man page
};

// Integer settings store their value in decimal, as an unsigned 32-bit
// number; texts as they are.
// clang-format off
inline constexpr SettingRow settingRows[] = {
//   key                     number                                text                             kind                    default text      min max          written                  option         on         off             address        form label                      page label        help
    {"Linear",                &SaverSettings::linear,               nullptr,                         SettingKind::choice,    0,   nullptr,  0,  0,           SettingWritten::always,  "scale",       "linear",  "log",          "scale",       "Linear brightness",            "Linear",         "the brightness scale of the intensity pictures"},
    {"Logarithm",             &SaverSettings::logarithm,            nullptr,                         SettingKind::opposite,  1,   nullptr,  0,  0,           SettingWritten::always,  nullptr,       nullptr,   nullptr,        nullptr,       "Logarithmic brightness",       "Logarithm",      "kept beside Linear for the files of earlier versions; the pictures follow Linear"},
    {"Enlarge Factor",        &SaverSettings::enlargeFactor,        nullptr,                         SettingKind::whole,     10,  nullptr,  1,  2147483647,  SettingWritten::always,  "enlarge",     "N",       nullptr,        "enlarge",     "Enlarge factor (tenths)",      "Enlarge",        "the brightness gain in tenths"},
    {"Display Illustration",  &SaverSettings::displayIllustration,  nullptr,                         SettingKind::flag,      1,   nullptr,  0,  0,           SettingWritten::always,  "captions",    nullptr,   "no-captions",  "captions",    "Display illustrations",        "Illustrations",  "draw or leave out the captions, the colour legend, the section's guides and the marks of the focal planes"},
    {"Defocus",               nullptr,                              &SaverSettings::defocusText,     SettingKind::text,      0,   "5.0",    0,  20.0,        SettingWritten::always,  "defocus",     "TEXT",    nullptr,        "defocus",     "Defocus of the outer images",  "Defocus",        "the defocus of the outer focal-plane images"},
    {"Aberration",            nullptr,                              &SaverSettings::aberrationText,  SettingKind::text,      0,   "2.0",    0,  2.0,         SettingWritten::always,  "aberration",  "TEXT",    nullptr,        "aberration",  "Aberration coefficient",       "Aberration",     "the term's coefficient, which the caption shows as typed"},
    {"Exact Optics",          &SaverSettings::exactOptics,          nullptr,                         SettingKind::choice,    0,   nullptr,  0,  0,           SettingWritten::onceOn,  "optics",      "exact",   "defined",      "optics",      "Exact optics",                 "Exact optics",   "the exact diffraction integral, or the saver's defined approximation (a series in the coefficient cut after its fourth power and a 100-step radial sum)"},
    // 0: each monitor of a full-screen saver shows pictures of its own; 1: one
    // set of pictures spans them all. Only the file sets it.
    {"Span Monitors",         &SaverSettings::spanMonitors,         nullptr,                         SettingKind::flag,      0,   nullptr,  0,  0,           SettingWritten::onceOn,  nullptr,       nullptr,   nullptr,        nullptr,       nullptr,                        nullptr,          nullptr},
};
// clang-format on

inline constexpr std::size_t settingRowCount = sizeof settingRows / sizeof settingRows[0];

constexpr SaverSettings::SaverSettings() {
    for (const SettingRow& row : settingRows) {
        if (row.number) {
            this->*row.number = row.numberDefault;
        } else {
            char(&target)[settingsTextSize] = this->*row.text;
            std::size_t i = 0;
            for (; row.textDefault[i] != '\0'; ++i) target[i] = row.textDefault[i];
            target[i] = '\0';
        }
    }
}

constexpr bool sameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

// The row of a key that the table holds, for the code that names one setting
// itself; a name no row has does not compile where a constant is needed.
constexpr const SettingRow& settingRow(const char* key) {
    for (const SettingRow& row : settingRows) {
        if (sameText(row.key, key)) return row;
    }
    throw "no setting has this key";
}

// The row of a stored key, of a command-line option (either of a flag's two)
// or of an address parameter; none when no row has it.
const SettingRow* settingByKey(const char* key);
const SettingRow* settingByOption(const char* option);
const SettingRow* settingByAddress(const char* address);

// A row's rule for a typed value, applied to its field (and for a choice to
// the opposite row after it). whole: the number as typed when in range;
// text: the text when accepted, cut to 127 bytes; else the default. True
// when the typed value was kept.
bool setTypedWhole(SaverSettings& settings, const SettingRow& row, double typed);
bool setTypedText(SaverSettings& settings, const SettingRow& row, const char* typed);
void setTypedOn(SaverSettings& settings, const SettingRow& row, bool on);
bool textAccepted(const SettingRow& row, const char* typed);
// A value as a form hands it over, as text, by the row's rule: a choice or a
// flag is on for "1" and off for anything else, a whole number is the number
// the text begins with (as strtod reads it; none is 0), a text is itself.
// True when the typed value was kept.
bool setTypedValue(SaverSettings& settings, const SettingRow& row, const char* typed);
// The stored value in that form: an integer in decimal, a text as it is.
void storedValueText(const SaverSettings& settings, const SettingRow& row, char* text, std::size_t size);

// The range of a whole or text row as help and warnings write it: "from 1 to
// 2147483647", "above 0 and at most 20".
void describeRange(const SettingRow& row, char* text, std::size_t size);
// The default as a command line gives it: the choice's word, "on" or "off",
// the number or the text.
void describeDefault(const SettingRow& row, char* text, std::size_t size);

}  // namespace ondelis
