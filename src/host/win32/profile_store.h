#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "settings/settings.h"

namespace ondelis {

constexpr std::size_t settingsSectionSize = 128;
constexpr std::size_t settingsFileSize = 13;

// Loaded from the string resources by loadSettingsNames; a file name without
// a directory puts the file in the Windows directory.
extern char settingsSection[settingsSectionSize];
extern char settingsFile[settingsFileSize];

// Section 1007 and file 1001 from hostState.hostInstance.
void loadSettingsNames();

// The platform's private-profile functions on one file.
class Win32ProfileStore final : public ProfileStore {
public:
    explicit Win32ProfileStore(const char* file) : file_(file) {}

    std::int32_t readInt(const char* section, const char* key, std::int32_t defaultValue) override;
    std::size_t readString(const char* section, const char* key, const char* defaultValue, char* buffer,
                           std::size_t size) override;
    bool writeString(const char* section, const char* key, const char* value) override;

private:
    const char* file_;
};

}  // namespace ondelis
