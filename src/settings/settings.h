#pragma once

#include <cstddef>
#include <cstdint>

namespace ondelis {

constexpr std::size_t settingsTextSize = 128;  // 127 bytes of text and a zero

// The stored settings (the six keys of every settings file, and two that a
// file holds only once they have been on) and the three numbers derived from
// them. The initial values are the defaults, for every host and every reader.
struct SaverSettings {
    std::int32_t linear = 0;
    std::int32_t logarithm = 1;
    std::int32_t enlargeFactor = 10;
    std::int32_t displayIllustration = 1;
    char defocusText[settingsTextSize] = "5.0";
    char aberrationText[settingsTextSize] = "2.0";
    std::int32_t exactOptics = 0;  // on: the exact optics model instead of the defined one
    // 0: each monitor of a full-screen saver shows pictures of its own;
    // 1: one set of pictures spans them all. Not shown in the dialog.
    std::int32_t spanMonitors = 0;

    double aberrationCoefficient = 0.0;
    double defocusValue = 0.0;
    double gain = 0.0;
};

// The defaults, as a record that nothing has been read into.
inline constexpr SaverSettings defaultSettings{};

// The ranges a typed value must lie in; one outside them takes its default.
// Values read from a settings file are kept as the file holds them.
//   0 < defocus <= defocusMaximum
//   0 < aberration coefficient <= aberrationMaximum
//   enlargeFactorMinimum <= enlarge factor <= enlargeFactorMaximum
constexpr double defocusMaximum = 20.0;
constexpr double aberrationMaximum = 2.0;
constexpr std::int32_t enlargeFactorMinimum = 1;
constexpr std::int32_t enlargeFactorMaximum = 2147483647;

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
