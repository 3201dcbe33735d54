#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/setting_table.h"

namespace ondelis {

// The defaults, as a record that nothing has been read into.
inline constexpr SaverSettings defaultSettings{};

// The ranges a typed value must lie in; one outside them takes its default.
// Values read from a settings file are kept as the file holds them.
inline constexpr const SettingRow& enlargeFactorRow = settingRow("Enlarge Factor");
inline constexpr const SettingRow& defocusRow = settingRow("Defocus");
inline constexpr const SettingRow& aberrationRow = settingRow("Aberration");
constexpr double defocusMaximum = defocusRow.maximum;
constexpr double aberrationMaximum = aberrationRow.maximum;
constexpr auto enlargeFactorMinimum = static_cast<std::int32_t>(enlargeFactorRow.minimum);
constexpr auto enlargeFactorMaximum = static_cast<std::int32_t>(enlargeFactorRow.maximum);

// What a user typed or chose in one of the hosts' forms.
struct TypedSettings {
    bool linear;
    double enlargeFactor;
    bool displayIllustration;
    const char* defocusText;
    const char* aberrationText;
};

// The stored settings for typed ones: each number inside its range as typed
// (the texts exactly as typed, cut to 127 bytes), else its default.
void applyTypedSettings(SaverSettings& settings, const TypedSettings& typed);
// The same rules one setting at a time, for hosts that take them so.
std::int32_t typedEnlargeFactor(double typed);
void setTypedDefocus(SaverSettings& settings, const char* typed);
void setTypedAberration(SaverSettings& settings, const char* typed);
bool defocusAccepted(const char* typed);
bool aberrationAccepted(const char* typed);
// One choice of scale sets both flags; only a form with two buttons sets
// them apart.
void setLinearScale(SaverSettings& settings, bool linear);

constexpr const char* defaultSettingsSection = "ScreenSaver.Ondelis";

// A private-profile file: a missing file, section or key gives the default.
// The Windows build puts the platform's own profile functions behind it.
class ProfileStore {
public:
    virtual ~ProfileStore() = default;
    // The integer after the key, parsed as the platform parses it, or the
    // default when the key is missing or its value empty.
    virtual std::int32_t readInt(const char* section, const char* key, std::int32_t defaultValue) = 0;
    // Copies the key's text (or the default) cut to size - 1 bytes and ended
    // by a zero byte; returns the number of bytes copied.
    virtual std::size_t readString(const char* section, const char* key, const char* defaultValue,
                                   char* buffer, std::size_t size) = 0;
    // Creates the file, section and key as needed; false when the write failed.
    virtual bool writeString(const char* section, const char* key, const char* value) = 0;
};

void applyDefaultSettings(SaverSettings& settings);
void loadSettings(SaverSettings& settings, ProfileStore& store, const char* section);
bool writeIntSetting(ProfileStore& store, const char* section, const char* key, std::int32_t value);
void saveSettings(const SaverSettings& settings, ProfileStore& store, const char* section);
// The coefficient and the defocus as atof reads their texts, and the gain,
// the enlarge factor in tenths.
SettingNumbers settingNumbers(const SaverSettings& settings);

}  // namespace ondelis
