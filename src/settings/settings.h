#pragma once

#include <cstddef>
#include <cstdint>

namespace ondelis {

constexpr std::size_t settingsTextSize = 128;  // 127 bytes of text and a zero

// The six stored settings and the three numbers derived from them.
struct SaverSettings {
    std::int32_t linear = 0;
    std::int32_t logarithm = 1;
    std::int32_t enlargeFactor = 10;
    std::int32_t displayIllustration = 1;
    char defocusText[settingsTextSize] = "5.0";
    char aberrationText[settingsTextSize] = "2.0";

    double aberrationCoefficient = 0.0;
    double defocusValue = 0.0;
    double gain = 0.0;
};

constexpr const char* defaultSettingsSection = "ScreenSaver.Ondelis";
constexpr const char* defaultSettingsFile = "control.ini";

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
// aberrationCoefficient, defocusValue and gain, in that order.
void deriveSettingNumbers(SaverSettings& settings);

}  // namespace ondelis
