/*
 * Moves the saver's settings between typed input, the SaverSettings record and a profile store,
 * with the settings table deciding names, ranges and defaults. A row reaches its field through a
 * pointer to member, so the lookups, setters, loader and saver work on rows and seldom name a
 * field. Typed input runs through a check that either keeps the value or puts the row's default in
 * its place. The per-setting functions near the end are thin wrappers that bind one fixed row to
 * those general setters.
 */
#include "settings/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ondelis {

namespace {

// A typed text is taken by the number it begins with, as atof reads it.
bool typedNumberAccepted(const char* typed, double maximum) {
    // Text without a leading number reads as 0 and fails the lower bound, while "1.5 rad" counts
    // as 1.5. NaN fails both comparisons.
    const double value = std::atof(typed);
    return value > 0.0 && value <= maximum;
}

void copyText(char (&target)[settingsTextSize], const char* kept) {
    // The caller may pass the field's own text back in; it is then already in place.
    if (kept == target) return;
    const std::size_t length = std::min(std::strlen(kept), settingsTextSize - 1);
    // memmove, because the kept text may start further along in the same buffer. The cut counts
    // bytes and can split a multi-byte character.
    std::memmove(target, kept, length);
    target[length] = '\0';
}

// The first matching row in table order wins. A plain function pointer is enough because the
// lambdas passed in capture nothing.
const SettingRow* findRow(bool (*matches)(const SettingRow&, const char*), const char* name) {
    for (const SettingRow& row : settingRows) {
        if (matches(row, name)) return &row;
    }
    return nullptr;
}

// A row may lack this name, and strcmp must not be given its null pointer.
bool named(const char* rowName, const char* name) { return rowName && std::strcmp(rowName, name) == 0; }

// The row that a choice's value also sets, when the table has one.
const SettingRow* oppositeOf(const SettingRow& row) {
    // This steps to the neighbour in memory, so the row has to be the table's own element and not
    // a copy. The end of the table is tested before the neighbour's kind is read.
    const SettingRow* next = &row + 1;
    return next < settingRows + settingRowCount && next->kind == SettingKind::opposite ? next : nullptr;
}

}  // namespace

const SettingRow* settingByKey(const char* key) {
    return findRow([](const SettingRow& row, const char* name) { return named(row.key, name); }, key);
}

const SettingRow* settingByOption(const char* option) {
    return findRow(
        [](const SettingRow& row, const char* name) {
            // A flag answers to both of its words, so the caller must still check which one was
            // given. A choice's offWord is not matched.
            return named(row.option, name) || (row.kind == SettingKind::flag && named(row.offWord, name));
        },
        option);
}

const SettingRow* settingByAddress(const char* address) {
    return findRow([](const SettingRow& row, const char* name) { return named(row.address, name); }, address);
}

bool textAccepted(const SettingRow& row, const char* typed) {
    return typedNumberAccepted(typed, row.maximum);
}

bool setTypedWhole(SaverSettings& settings, const SettingRow& row, double typed) {
    // Written so that NaN fails too.
    const bool kept = typed >= row.minimum && typed <= row.maximum;
    // The range is tested before the cast, since converting a double that does not fit the integer
    // is undefined. The cast drops the fraction: 12.9 is stored as 12.
    settings.*row.number = kept ? static_cast<std::int32_t>(typed) : row.numberDefault;
    return kept;
}

bool setTypedText(SaverSettings& settings, const SettingRow& row, const char* typed) {
    const bool kept = textAccepted(row, typed);
    // An accepted text is stored with whatever follows its number. False tells the caller that the
    // default was stored instead.
    copyText(settings.*row.text, kept ? typed : row.textDefault);
    return kept;
}

void setTypedOn(SaverSettings& settings, const SettingRow& row, bool on) {
    settings.*row.number = on ? 1 : 0;
    // The paired row gets the inverse, so after this call the two flags differ.
    if (const SettingRow* opposite = oppositeOf(row)) settings.*opposite->number = on ? 0 : 1;
}

bool setTypedValue(SaverSettings& settings, const SettingRow& row, const char* typed) {
    switch (row.kind) {
        case SettingKind::choice:
        case SettingKind::flag:
            // Just the exact text "1" means on; "01" or "true" turns the setting off and still
            // reports success.
            setTypedOn(settings, row, std::strcmp(typed, "1") == 0);
            return true;
        case SettingKind::whole:
            return setTypedWhole(settings, row, std::strtod(typed, nullptr));
        case SettingKind::text:
            return setTypedText(settings, row, typed);
        default:
            // An opposite row is not set by itself, it follows its partner; the record stays
            // unchanged.
            return false;
    }
}

void storedValueText(const SaverSettings& settings, const SettingRow& row, char* text, std::size_t size) {
    // A null number pointer marks a row whose value is text, so such a row must have its text
    // member set.
    if (row.number)
        std::snprintf(text, size, "%ld", static_cast<long>(settings.*row.number));
    else
        std::snprintf(text, size, "%s", settings.*row.text);
}

void describeRange(const SettingRow& row, char* text, std::size_t size) {
    if (row.kind == SettingKind::whole)
        std::snprintf(text, size, "from %.0f to %.0f", row.minimum, row.maximum);
    else
        std::snprintf(text, size, "above 0 and at most %g", row.maximum);
}

void describeDefault(const SettingRow& row, char* text, std::size_t size) {
    switch (row.kind) {
        case SettingKind::choice:
            std::snprintf(text, size, "%s", row.numberDefault != 0 ? row.onWord : row.offWord);
            break;
        case SettingKind::flag:
            std::snprintf(text, size, "%s", row.numberDefault != 0 ? "on" : "off");
            break;
        case SettingKind::text:
            std::snprintf(text, size, "%s", row.textDefault);
            break;
        default:
            std::snprintf(text, size, "%ld", static_cast<long>(row.numberDefault));
    }
}

void applyDefaultSettings(SaverSettings& settings) { settings = defaultSettings; }

bool defocusAccepted(const char* typed) { return textAccepted(defocusRow, typed); }
bool aberrationAccepted(const char* typed) { return textAccepted(aberrationRow, typed); }

// Works on a scratch record to reuse the range rule without touching a caller's settings.
std::int32_t typedEnlargeFactor(double typed) {
    SaverSettings settings;
    setTypedWhole(settings, enlargeFactorRow, typed);
    return settings.enlargeFactor;
}

void setTypedDefocus(SaverSettings& settings, const char* typed) {
    setTypedText(settings, defocusRow, typed);
}

void setTypedAberration(SaverSettings& settings, const char* typed) {
    setTypedText(settings, aberrationRow, typed);
}

void setLinearScale(SaverSettings& settings, bool linear) {
    setTypedOn(settings, settingRow("Linear"), linear);
}

void applyTypedSettings(SaverSettings& settings, const TypedSettings& typed) {
    setLinearScale(settings, typed.linear);
    settings.enlargeFactor = typedEnlargeFactor(typed.enlargeFactor);
    setTypedOn(settings, settingRow("Display Illustration"), typed.displayIllustration);
    // Whether the text was accepted is not reported here; a host that wants to tell the user asks
    // defocusAccepted() or aberrationAccepted().
    setTypedDefocus(settings, typed.defocusText);
    setTypedAberration(settings, typed.aberrationText);
}

void loadSettings(SaverSettings& settings, ProfileStore& store, const char* section) {
    for (const SettingRow& row : settingRows) {
        // Opposite rows are read by their own keys, so a file can set both flags of a pair alike.
        if (row.number)
            settings.*row.number = store.readInt(section, row.key, row.numberDefault);
        else
            store.readString(section, row.key, row.textDefault, settings.*row.text, settingsTextSize);
    }
}

bool writeIntSetting(ProfileStore& store, const char* section, const char* key, std::int32_t value) {
    // Unsigned on purpose: a negative factor is stored as 4294967295 and the
    // integer reader wraps it back.
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned int>(value));
    return store.writeString(section, key, text);
}

void saveSettings(const SaverSettings& settings, ProfileStore& store, const char* section) {
    for (const SettingRow& row : settingRows) {
        if (row.written == SettingWritten::onceOn && settings.*row.number == 0) {
            // One byte and the terminator are enough, as only the presence of text matters. An off
            // value is thus written over an existing entry but does not create one.
            char stored[2];
            if (store.readString(section, row.key, "", stored, sizeof stored) == 0) continue;
        }
        if (row.number)
            writeIntSetting(store, section, row.key, settings.*row.number);
        else
            store.writeString(section, row.key, settings.*row.text);
    }
}

SettingNumbers settingNumbers(const SaverSettings& settings) {
    SettingNumbers numbers;
    numbers.aberrationCoefficient = std::atof(settings.aberrationText);
    numbers.defocusValue = std::atof(settings.defocusText);
    // Dividing by 10.0 keeps the fraction: a factor of 25 gives a gain of 2.5.
    numbers.gain = static_cast<double>(settings.enlargeFactor) / 10.0;
    return numbers;
}

}  // namespace ondelis
