#include "host/win32/profile_store.h"

#include "host/win32/host.h"
#include "resource_ids.h"

namespace ondelis {

char settingsSection[settingsSectionSize];
char settingsFile[settingsFileSize];

void loadSettingsNames() {
    LoadStringA(hostState.hostInstance, IDS_SETTINGS_SECTION, settingsSection, settingsSectionSize);
    LoadStringA(hostState.hostInstance, IDS_SETTINGS_FILE, settingsFile, settingsFileSize);
}

std::int32_t Win32ProfileStore::readInt(const char* section, const char* key, std::int32_t defaultValue) {
    return static_cast<std::int32_t>(GetPrivateProfileIntA(section, key, defaultValue, file_));
}

std::size_t Win32ProfileStore::readString(const char* section, const char* key, const char* defaultValue,
                                          char* buffer, std::size_t size) {
    if (size == 0) return 0;
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, static_cast<DWORD>(size), file_);
}

bool Win32ProfileStore::writeString(const char* section, const char* key, const char* value) {
    return WritePrivateProfileStringA(section, key, value, file_) != 0;
}

}  // namespace ondelis
