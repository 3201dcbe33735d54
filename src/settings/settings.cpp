#include "settings/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ondelis {

namespace {

constexpr const char* linearKey = "Linear";
constexpr const char* logarithmKey = "Logarithm";
constexpr const char* enlargeFactorKey = "Enlarge Factor";
constexpr const char* displayIllustrationKey = "Display Illustration";
constexpr const char* defocusKey = "Defocus";
constexpr const char* aberrationKey = "Aberration";

constexpr const char* defaultDefocusText = "5.0";
constexpr const char* defaultAberrationText = "2.0";

}  // namespace

void applyDefaultSettings(SaverSettings& settings) {
    settings.linear = 0;
    settings.logarithm = 1;
    settings.enlargeFactor = 10;
    settings.displayIllustration = 1;
    std::strcpy(settings.defocusText, defaultDefocusText);
    std::strcpy(settings.aberrationText, defaultAberrationText);
}

void loadSettings(SaverSettings& settings, ProfileStore& store, const char* section) {
    settings.linear = store.readInt(section, linearKey, 0);
    settings.logarithm = store.readInt(section, logarithmKey, 1);
    settings.enlargeFactor = store.readInt(section, enlargeFactorKey, 10);
    settings.displayIllustration = store.readInt(section, displayIllustrationKey, 1);
    store.readString(section, defocusKey, defaultDefocusText, settings.defocusText, settingsTextSize);
    store.readString(section, aberrationKey, defaultAberrationText, settings.aberrationText,
                     settingsTextSize);
}

bool writeIntSetting(ProfileStore& store, const char* section, const char* key, std::int32_t value) {
    // Unsigned on purpose: a negative factor is stored as 4294967295 and the
    // integer reader wraps it back.
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned int>(value));
    return store.writeString(section, key, text);
}

void saveSettings(const SaverSettings& settings, ProfileStore& store, const char* section) {
    writeIntSetting(store, section, linearKey, settings.linear);
    writeIntSetting(store, section, logarithmKey, settings.logarithm);
    writeIntSetting(store, section, enlargeFactorKey, settings.enlargeFactor);
    writeIntSetting(store, section, displayIllustrationKey, settings.displayIllustration);
    store.writeString(section, defocusKey, settings.defocusText);
    store.writeString(section, aberrationKey, settings.aberrationText);
}

void deriveSettingNumbers(SaverSettings& settings) {
    settings.aberrationCoefficient = std::atof(settings.aberrationText);
    settings.defocusValue = std::atof(settings.defocusText);
    settings.gain = static_cast<double>(settings.enlargeFactor) / 10.0;
}

}  // namespace ondelis
