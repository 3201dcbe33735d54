#pragma once

#include <cstddef>
#include <cstdint>

namespace ondelis {

constexpr std::size_t settingsTextSize = 128;  // 127 bytes of text and a zero

// The stored settings, one field a key of the settings file. A new record
// holds the defaults, which the table of settings gives (setting_table.h,
// which defines the constructor).
struct SaverSettings {
    constexpr SaverSettings();

    std::int32_t linear = 0;
    std::int32_t logarithm = 0;  // the opposite of linear, kept for the files; nothing draws by it
    std::int32_t enlargeFactor = 0;
    std::int32_t displayIllustration = 0;
    char defocusText[settingsTextSize] = "";
    char aberrationText[settingsTextSize] = "";
    std::int32_t exactOptics = 0;  // on: the exact optics model instead of the defined one
    std::int32_t spanMonitors = 0;
};

// The numbers the pictures take from the stored texts and factor.
struct SettingNumbers {
    double aberrationCoefficient = 0.0;
    double defocusValue = 0.0;
    double gain = 0.0;
};

}  // namespace ondelis
