// Where the settings are read from and written to: the private profile, the
// shared and the per-user control.ini, and the names from the resources.

#include <windows.h>

#include <string>

#include "host/win32/host.h"
#include "host/win32/profile_store.h"
#include "host_check.h"
#include "resource_ids.h"

namespace ondelis {
namespace host_tests {

std::string temporaryFile(const char* name) {
    char directory[MAX_PATH];
    GetTempPathA(MAX_PATH, directory);
    std::string path = std::string(directory) + name;
    DeleteFileA(path.c_str());
    return path;
}

void profileStoreUsesThePrivateProfile() {
    const std::string path = temporaryFile("ondelis-store-test.ini");
    Win32ProfileStore store(path.c_str());
    EXPECT_EQ(store.readInt("S", "Missing", 10), 10);
    char text[16] = "untouched";
    EXPECT_EQ(store.readString("S", "Missing", "5.0", text, sizeof text), 3u);
    EXPECT_TEXT(text, "5.0");

    EXPECT_EQ(store.writeString("S", "Number", "-15"), true);
    EXPECT_EQ(store.writeString("S", "Text", "1.5 waves"), true);
    EXPECT_EQ(store.readInt("S", "Number", 0), -15);
    char cut[5];
    EXPECT_EQ(store.readString("S", "Text", "", cut, sizeof cut), 4u);
    EXPECT_TEXT(cut, "1.5 ");
    EXPECT_EQ(store.readString("S", "Text", "", cut, 0), 0u);
    DeleteFileA(path.c_str());
}

// The two settings files side by side in a fresh folder of the temporary
// directory.
struct SettingsFiles {
    std::string folder, shared, user;
    SettingsFiles() {
        folder = temporaryFile("ondelis-layers");
        RemoveDirectoryA((folder + "\\user\\Ondelis").c_str());
        RemoveDirectoryA((folder + "\\user").c_str());
        RemoveDirectoryA(folder.c_str());
        CreateDirectoryA(folder.c_str(), nullptr);
        shared = folder + "\\control.ini";
        user = folder + "\\user\\Ondelis\\control.ini";
    }
    ~SettingsFiles() {
        DeleteFileA(shared.c_str());
        DeleteFileA(user.c_str());
        RemoveDirectoryA((folder + "\\user\\Ondelis").c_str());
        RemoveDirectoryA((folder + "\\user").c_str());
        RemoveDirectoryA(folder.c_str());
    }
    static bool exists(const std::string& path) {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    static std::string read(const std::string& path, const char* key) {
        char value[64];
        GetPrivateProfileStringA("S", key, "<none>", value, sizeof value, path.c_str());
        return value;
    }
};

void settingsStoreReadsEachKeyFromTheUserFileFirst() {
    SettingsFiles files;
    Win32SettingsStore store(files.shared.c_str(), files.user.c_str());
    EXPECT_EQ(store.readInt("S", "Number", 10), 10);  // in neither file
    EXPECT_EQ(SettingsFiles::exists(files.user), false);

    // The user file is written by hand: the store would put these in the shared file.
    CreateDirectoryA((files.folder + "\\user").c_str(), nullptr);
    CreateDirectoryA((files.folder + "\\user\\Ondelis").c_str(), nullptr);
    WritePrivateProfileStringA("S", "Number", "7", files.shared.c_str());
    WritePrivateProfileStringA("S", "Text", "shared", files.shared.c_str());
    WritePrivateProfileStringA("S", "Empty", "3", files.shared.c_str());
    WritePrivateProfileStringA("S", "Text", "user", files.user.c_str());
    WritePrivateProfileStringA("S", "Empty", "", files.user.c_str());
    WritePrivateProfileStringA("Other", "Number", "99", files.user.c_str());
    EXPECT_EQ(store.readInt("S", "Number", 10), 7);
    char text[16];
    store.readString("S", "Text", "", text, sizeof text);
    EXPECT_TEXT(text, "user");
    // A key with an empty value is held all the same: it hides the shared one.
    EXPECT_EQ(store.readInt("S", "Empty", 10), 10);
    EXPECT_EQ(profileHoldsKey(files.user.c_str(), "S", "Empty"), true);
    EXPECT_EQ(profileHoldsKey(files.user.c_str(), "S", "Number"), false);
    EXPECT_EQ(profileHoldsKey(files.user.c_str(), "Other", "Text"), false);
    WritePrivateProfileStringA("S", "Odd", "\x01\x02", files.user.c_str());
    EXPECT_EQ(profileHoldsKey(files.user.c_str(), "S", "Odd"), true);

    // Without a per-user file the shared one is all there is.
    Win32SettingsStore sharedOnly(files.shared.c_str(), "");
    sharedOnly.readString("S", "Text", "", text, sizeof text);
    EXPECT_TEXT(text, "shared");
}

void settingsStoreWritesWhereTheNextReaderLooks() {
    {
        // The shared file takes the write and the user file's copy goes;
        // no user file is made where there was none.
        SettingsFiles files;
        Win32SettingsStore store(files.shared.c_str(), files.user.c_str());
        EXPECT_EQ(store.writeString("S", "Number", "1"), true);
        EXPECT_EQ(SettingsFiles::exists(files.user), false);
        CreateDirectoryA((files.folder + "\\user").c_str(), nullptr);
        CreateDirectoryA((files.folder + "\\user\\Ondelis").c_str(), nullptr);
        WritePrivateProfileStringA("S", "Number", "5", files.user.c_str());
        WritePrivateProfileStringA("S", "Kept", "yes", files.user.c_str());
        EXPECT_EQ(store.writeString("S", "Number", "2"), true);
        EXPECT_TEXT(SettingsFiles::read(files.shared, "Number"), "2");
        EXPECT_TEXT(SettingsFiles::read(files.user, "Number"), "<none>");
        EXPECT_TEXT(SettingsFiles::read(files.user, "Kept"), "yes");
        EXPECT_EQ(store.readInt("S", "Number", 10), 2);
        EXPECT_EQ(store.writeFailure().failed, false);
    }
    {
        // A shared file that cannot be written: the user file takes the
        // value, in folders that the write creates. Nothing creates the
        // folder "missing", so a file in it cannot be written.
        SettingsFiles files;
        const std::string refused = files.folder + "\\missing\\control.ini";
        Win32SettingsStore store(refused.c_str(), files.user.c_str());
        EXPECT_EQ(store.writeString("S", "Number", "3"), true);
        EXPECT_TEXT(SettingsFiles::read(files.user, "Number"), "3");
        EXPECT_EQ(store.readInt("S", "Number", 10), 3);
        EXPECT_EQ(store.writeFailure().failed, false);
    }
    {
        // Neither (both in the folder "missing", which nothing creates): the
        // first failure is kept with both reasons, the per-user one the
        // folder's that could not be made.
        SettingsFiles files;
        const std::string refused = files.folder + "\\missing\\control.ini";
        const std::string userRefused = files.folder + "\\missing\\deeper\\Ondelis\\control.ini";
        Win32SettingsStore store(refused.c_str(), userRefused.c_str());
        EXPECT_EQ(store.writeString("S", "Number", "4"), false);
        EXPECT_EQ(store.writeString("S", "Text", "x"), false);
        const Win32SettingsStore::WriteFailure& failure = store.writeFailure();
        EXPECT_EQ(failure.failed, true);
        EXPECT_EQ(failure.sharedRefused, true);
        EXPECT_EQ(failure.sharedError, ERROR_PATH_NOT_FOUND);
        EXPECT_EQ(failure.userRefused, true);
        EXPECT_EQ(failure.userError, ERROR_PATH_NOT_FOUND);
        EXPECT_TEXT(failure.userPath, files.folder + "\\missing\\deeper");
        Win32SettingsStore sharedOnly(refused.c_str(), "");
        EXPECT_EQ(sharedOnly.writeString("S", "Number", "4"), false);
        EXPECT_EQ(sharedOnly.writeFailure().userRefused, false);
    }
}

void settingsNamesComeFromTheResources() {
    hostState.hostInstance = GetModuleHandleA(nullptr);
    loadSettingsNames();
    EXPECT_TEXT(settingsSection, "ScreenSaver.Ondelis");
    EXPECT_TEXT(settingsFile, "control.ini");
    char description[32] = "";
    LoadStringA(hostState.hostInstance, IDS_DESCRIPTION, description, sizeof description);
    EXPECT_TEXT(description, "Ondelis");
    // The per-user file lies in the user's application data.
    char appData[MAX_PATH] = "";
    GetEnvironmentVariableA("APPDATA", appData, MAX_PATH);
    EXPECT_EQ(appData[0] != '\0', true);
    EXPECT_TEXT(userSettingsFile, std::string(appData) + "\\Ondelis\\control.ini");
}

}  // namespace host_tests
}  // namespace ondelis
