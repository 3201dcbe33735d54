/*
 * Fills the settings record from the defaults, from a profile store or from what a user typed, and
 * writes its stored fields back to a store. Typed numbers pass a range check on the way in, while
 * loaded ones go into the record unchecked. Neither loading nor typing touches the three derived
 * numbers, so deriveSettingNumbers has to run after either before those are used.
 */
#include "settings/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ondelis {

namespace {

// Loading and saving share these names. Changing one orphans the value in existing files, which
// then reads as its default.
constexpr const char* linearKey = "Linear";
constexpr const char* logarithmKey = "Logarithm";
constexpr const char* enlargeFactorKey = "Enlarge Factor";
constexpr const char* displayIllustrationKey = "Display Illustration";
constexpr const char* defocusKey = "Defocus";
constexpr const char* aberrationKey = "Aberration";
constexpr const char* exactOpticsKey = "Exact Optics";
constexpr const char* spanMonitorsKey = "Span Monitors";

// A typed text is taken by the number it begins with, as atof reads it.
bool typedNumberAccepted(const char* typed, double maximum) {
    // Text without a leading number gives 0 and fails the lower bound; NaN fails both comparisons.
    // With a maximum of 20, "5.0 mm" passes as 5 and "25" does not.
    const double value = std::atof(typed);
    return value > 0.0 && value <= maximum;
}

void setTypedText(char (&target)[settingsTextSize], const char* typed, double maximum,
                  const char* defaultText) {
    const char* kept = typedNumberAccepted(typed, maximum) ? typed : defaultText;
    // A caller may pass the record's own text back; if accepted, it is already in place. The
    // memmove below also allows for a typed text that starts further inside target.
    if (kept == target) return;
    const std::size_t length = std::min(std::strlen(kept), settingsTextSize - 1);
    std::memmove(target, kept, length);
    target[length] = '\0';
}

}  // namespace

void applyDefaultSettings(SaverSettings& settings) {
    // The stored fields only: the derived numbers stay as they are.
    const double aberrationCoefficient = settings.aberrationCoefficient;
    const double defocusValue = settings.defocusValue;
    const double gain = settings.gain;
    // This also overwrites the derived numbers with the defaults' 0.0, so the copies taken above
    // must be put back afterwards.
    settings = defaultSettings;
    settings.aberrationCoefficient = aberrationCoefficient;
    settings.defocusValue = defocusValue;
    settings.gain = gain;
}

// The same test decides what setTypedDefocus keeps, so a form that asks here first agrees with
// what gets stored.
bool defocusAccepted(const char* typed) { return typedNumberAccepted(typed, defocusMaximum); }
bool aberrationAccepted(const char* typed) { return typedNumberAccepted(typed, aberrationMaximum); }

std::int32_t typedEnlargeFactor(double typed) {
    // Written so that NaN fails too.
    if (!(typed >= enlargeFactorMinimum && typed <= enlargeFactorMaximum))
        return defaultSettings.enlargeFactor;
    // The fraction is cut off, so 2.9 gives 2. The range check above keeps the conversion defined.
    return static_cast<std::int32_t>(typed);
}

void setTypedDefocus(SaverSettings& settings, const char* typed) {
    setTypedText(settings.defocusText, typed, defocusMaximum, defaultSettings.defocusText);
}

void setTypedAberration(SaverSettings& settings, const char* typed) {
    setTypedText(settings.aberrationText, typed, aberrationMaximum, defaultSettings.aberrationText);
}

void setLinearScale(SaverSettings& settings, bool linear) {
    settings.linear = linear ? 1 : 0;
    settings.logarithm = linear ? 0 : 1;
}

// exactOptics and spanMonitors have no typed counterpart and keep their values.
void applyTypedSettings(SaverSettings& settings, const TypedSettings& typed) {
    setLinearScale(settings, typed.linear);
    settings.enlargeFactor = typedEnlargeFactor(typed.enlargeFactor);
    settings.displayIllustration = typed.displayIllustration ? 1 : 0;
    setTypedDefocus(settings, typed.defocusText);
    setTypedAberration(settings, typed.aberrationText);
}

// A missing key takes the default, not what the record held before. An IniProfile reads its file
// again for each of these calls; an IniText avoids that.
void loadSettings(SaverSettings& settings, ProfileStore& store, const char* section) {
    const SaverSettings& defaults = defaultSettings;
    // The two scale flags are read independently, so a file can leave both on or both off.
    settings.linear = store.readInt(section, linearKey, defaults.linear);
    settings.logarithm = store.readInt(section, logarithmKey, defaults.logarithm);
    settings.enlargeFactor = store.readInt(section, enlargeFactorKey, defaults.enlargeFactor);
    settings.displayIllustration =
        store.readInt(section, displayIllustrationKey, defaults.displayIllustration);
    store.readString(section, defocusKey, defaults.defocusText, settings.defocusText, settingsTextSize);
    store.readString(section, aberrationKey, defaults.aberrationText, settings.aberrationText,
                     settingsTextSize);
    settings.exactOptics = store.readInt(section, exactOpticsKey, defaults.exactOptics);
    settings.spanMonitors = store.readInt(section, spanMonitorsKey, defaults.spanMonitors);
}

bool writeIntSetting(ProfileStore& store, const char* section, const char* key, std::int32_t value) {
    // Unsigned on purpose: a negative factor is stored as 4294967295 and the
    // integer reader wraps it back.
    char text[16];
    // -10 becomes 4294967286; ten digits are the longest case, so the buffer suffices.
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
    // Each written when on, and when off only over a key the file already
    // has, so that a file that never had them keeps its six keys as they were.
    char stored[2];
    // Only presence matters, so one byte of text and the zero are enough. A stored "1" is found
    // and overwritten with 0 when the option is off; a missing key yields the empty default,
    // counts 0 and is not created.
    if (settings.exactOptics != 0 || store.readString(section, exactOpticsKey, "", stored, sizeof stored) > 0)
        writeIntSetting(store, section, exactOpticsKey, settings.exactOptics);
    if (settings.spanMonitors != 0 || store.readString(section, spanMonitorsKey, "", stored, sizeof stored) > 0)
        writeIntSetting(store, section, spanMonitorsKey, settings.spanMonitors);
}

void deriveSettingNumbers(SaverSettings& settings) {
    settings.aberrationCoefficient = std::atof(settings.aberrationText);
    settings.defocusValue = std::atof(settings.defocusText);
    // The factor counts tenths: 10 gives a gain of 1.0 and 25 gives 2.5. Converting before
    // dividing keeps the fraction.
    settings.gain = static_cast<double>(settings.enlargeFactor) / 10.0;
}

}  // namespace ondelis
