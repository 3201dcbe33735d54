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

// The per-user settings file, settingsFile in an "Ondelis" folder of the
// user's application data; empty where the system names no such folder
// (Windows 95 and 98 without user profiles). Set by loadSettingsNames.
extern char userSettingsFile[MAX_PATH];

// Section 1007 and file 1001 from hostState.hostInstance, and the per-user
// file's path.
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

// The settings as every reader sees them, over two private-profile files: the
// shared one (control.ini in the Windows directory) and the per-user one.
// Each key is read from the per-user file when that file holds it, else from
// the shared one, else it takes its default.
//
// A write goes to the shared file when it can and then drops the key from the
// per-user file, where an earlier refusal may have left it to hide the new
// value. Where the shared file refuses (an ordinary user may not write the
// Windows directory), the write goes to the per-user file, creating its
// folder. Either way the next reader sees the value written.
class Win32SettingsStore final : public ProfileStore {
public:
    // userFile may be empty: then only the shared file is used.
    Win32SettingsStore(const char* sharedFile, const char* userFile)
        : sharedFile_(sharedFile), userFile_(userFile) {}

    std::int32_t readInt(const char* section, const char* key, std::int32_t defaultValue) override;
    std::size_t readString(const char* section, const char* key, const char* defaultValue, char* buffer,
                           std::size_t size) override;
    bool writeString(const char* section, const char* key, const char* value) override;

    // The first write that did not reach the next reader: which files
    // refused it, with GetLastError's code for each. On the per-user side
    // what refused may be a folder that could not be made: userPath names it.
    struct WriteFailure {
        bool failed = false;
        bool sharedRefused = false;
        DWORD sharedError = 0;
        bool userRefused = false;
        DWORD userError = 0;
        char userPath[MAX_PATH] = "";
    };
    const WriteFailure& writeFailure() const { return failure_; }

private:
    const char* fileFor(const char* section, const char* key) const;
    // userPath null: the per-user file itself.
    void recordFailure(bool sharedRefused, DWORD sharedError, bool userRefused, DWORD userError,
                       const char* userPath = nullptr);

    const char* sharedFile_;
    const char* userFile_;
    WriteFailure failure_;
};

// Whether the private-profile file holds the key in the section (with any
// value, an empty one too).
bool profileHoldsKey(const char* file, const char* section, const char* key);

}  // namespace ondelis
