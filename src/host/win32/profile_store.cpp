#include "host/win32/profile_store.h"

#include <shlobj.h>

#include <cstring>

#include "host/win32/host.h"
#include "resource_ids.h"

namespace ondelis {

char settingsSection[settingsSectionSize];
char settingsFile[settingsFileSize];
char userSettingsFile[MAX_PATH];

namespace {

constexpr char userSettingsFolder[] = "Ondelis";

using SHGetFolderPathAFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);

// The last backslash of a path, or null. Stepping with CharNextA keeps a
// double-byte character whole, whose second byte may be that of '\\'.
char* lastSeparator(char* path) {
    char* last = nullptr;
    for (char* at = path; *at; at = CharNextA(at))
        if (*at == '\\') last = at;
    return last;
}

// The user's application-data folder. SHGetFolderPathA is looked up at run
// time, so that the saver imports nothing beyond what every Windows has:
// Windows 95 and 98 have it only in shfolder.dll, where an update brought
// it. The environment's APPDATA stands in where neither answers.
bool findApplicationData(char (&folder)[MAX_PATH]) {
    for (const char* library : {"shell32.dll", "shfolder.dll"}) {
        // A library that is not there is no reason for a message box.
        const UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        HMODULE module = LoadLibraryA(library);
        SetErrorMode(errorMode);
        if (!module) continue;
        bool found = false;
        if (auto get = procAddress<SHGetFolderPathAFn>(module, "SHGetFolderPathA"))
            found = get(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK && folder[0];
        FreeLibrary(module);
        if (found) return true;
    }
    const DWORD length = GetEnvironmentVariableA("APPDATA", folder, MAX_PATH);
    return length > 0 && length < MAX_PATH;
}

void findUserSettingsFile() {
    userSettingsFile[0] = '\0';
    char folder[MAX_PATH] = "";
    if (!findApplicationData(folder)) return;
    char* separator = lastSeparator(folder);
    if (separator && separator[1] == '\0') *separator = '\0';
    const std::size_t length = std::strlen(folder);
    // Too long a path is no path: a cut one would name another file.
    if (length + 1 + sizeof userSettingsFolder + std::strlen(settingsFile) >= MAX_PATH) return;
    wsprintfA(userSettingsFile, "%s\\%s\\%s", folder, userSettingsFolder, settingsFile);
}

// Makes one folder unless it is there already: 0, or the system's reason why
// it cannot be made.
DWORD makeFolder(const char* folder) {
    if (CreateDirectoryA(folder, nullptr)) return 0;
    const DWORD error = GetLastError();
    // A folder that exists may still be refused, not only reported as there,
    // where its parent is closed to the user.
    const DWORD attributes = GetFileAttributesA(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
    return error;
}

// The folders above the per-user file, so that its first write can create
// it; each may exist already. 0 when both are there; otherwise the reason
// the first missing one could not be made, with that folder's path in
// refused.
DWORD createUserSettingsFolder(const char* file, char (&refused)[MAX_PATH]) {
    char folder[MAX_PATH];
    lstrcpynA(folder, file, MAX_PATH);
    char* last = lastSeparator(folder);
    if (!last) return 0;
    *last = '\0';
    char* parent = lastSeparator(folder);
    if (parent && parent > folder + 2) {  // not the root of "C:\"
        *parent = '\0';
        const DWORD error = makeFolder(folder);
        if (error) {
            lstrcpynA(refused, folder, MAX_PATH);
            return error;
        }
        *parent = '\\';
    }
    const DWORD error = makeFolder(folder);
    if (error) lstrcpynA(refused, folder, MAX_PATH);
    return error;
}

}  // namespace

void loadSettingsNames() {
    LoadStringA(hostState.hostInstance, IDS_SETTINGS_SECTION, settingsSection, settingsSectionSize);
    LoadStringA(hostState.hostInstance, IDS_SETTINGS_FILE, settingsFile, settingsFileSize);
    findUserSettingsFile();
}

bool profileHoldsKey(const char* file, const char* section, const char* key) {
    // A present key gives its own value whatever the default; only a missing
    // one gives back both of two different defaults.
    char first[2] = "";
    char second[2] = "";
    GetPrivateProfileStringA(section, key, "\x01", first, sizeof first, file);
    GetPrivateProfileStringA(section, key, "\x02", second, sizeof second, file);
    return !(first[0] == '\x01' && second[0] == '\x02');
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

const char* Win32SettingsStore::fileFor(const char* section, const char* key) const {
    return userFile_[0] && profileHoldsKey(userFile_, section, key) ? userFile_ : sharedFile_;
}

std::int32_t Win32SettingsStore::readInt(const char* section, const char* key, std::int32_t defaultValue) {
    return Win32ProfileStore(fileFor(section, key)).readInt(section, key, defaultValue);
}

std::size_t Win32SettingsStore::readString(const char* section, const char* key, const char* defaultValue,
                                           char* buffer, std::size_t size) {
    return Win32ProfileStore(fileFor(section, key)).readString(section, key, defaultValue, buffer, size);
}

bool Win32SettingsStore::writeString(const char* section, const char* key, const char* value) {
    if (WritePrivateProfileStringA(section, key, value, sharedFile_)) {
        if (!userFile_[0] || !profileHoldsKey(userFile_, section, key)) return true;
        if (WritePrivateProfileStringA(section, key, nullptr, userFile_)) return true;
        recordFailure(false, 0, true, GetLastError());
        return false;
    }
    const DWORD sharedError = GetLastError();
    if (!userFile_[0]) {
        recordFailure(true, sharedError, false, 0);
        return false;
    }
    // A folder that cannot be made is the reason, not the file that then
    // cannot be found in it.
    char refused[MAX_PATH] = "";
    if (const DWORD folderError = createUserSettingsFolder(userFile_, refused)) {
        recordFailure(true, sharedError, true, folderError, refused);
        return false;
    }
    if (WritePrivateProfileStringA(section, key, value, userFile_)) return true;
    recordFailure(true, sharedError, true, GetLastError());
    return false;
}

void Win32SettingsStore::recordFailure(bool sharedRefused, DWORD sharedError, bool userRefused,
                                       DWORD userError, const char* userPath) {
    if (failure_.failed) return;
    failure_ = {true, sharedRefused, sharedError, userRefused, userError, {}};
    lstrcpynA(failure_.userPath, userPath ? userPath : userFile_, MAX_PATH);
}

}  // namespace ondelis
