// The screen-saver password of the Windows 95/98/Me family. The platform's
// libraries show the prompts and keep the password; the saver only decides
// when to ask. On every other platform none of this runs.

#include "host/win32/host.h"

namespace ondelis {

namespace {

using PwdChangePasswordFn = DWORD(WINAPI*)(LPCSTR provider, HWND parent, DWORD, DWORD);

}  // namespace

void setSaverRunning(int state) {
    if (!hostState.onWindows9x) return;
    UINT scratch = static_cast<UINT>(state);
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, static_cast<UINT>(state), &scratch, 0);
}

void loadPasswordLibrary() {
    if (!hostState.onWindows9x) return;
    if (hostState.passwordModule) unloadPasswordLibrary();

    HKEY desktop = nullptr;
    if (RegOpenKeyA(HKEY_CURRENT_USER, "Control Panel\\Desktop", &desktop) != ERROR_SUCCESS) return;
    // A value larger than 4 bytes does not fit, the read fails, and that
    // counts as no password.
    DWORD usePassword = 0;
    DWORD size = sizeof usePassword;
    if (RegQueryValueExA(desktop, "ScreenSaveUsePassword", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(&usePassword), &size) == ERROR_SUCCESS &&
        usePassword != 0) {
        hostState.passwordModule = LoadLibraryA("PASSWORD.CPL");
        if (hostState.passwordModule) {
            hostState.verifyPassword =
                procAddress<VerifyScreenSavePwdFn>(hostState.passwordModule, "VerifyScreenSavePwd");
            if (hostState.verifyPassword)
                setSaverRunning(1);
            else
                unloadPasswordLibrary();
        }
    }
    RegCloseKey(desktop);
}

void unloadPasswordLibrary() {
    if (!hostState.onWindows9x || !hostState.passwordModule) return;
    FreeLibrary(hostState.passwordModule);
    hostState.passwordModule = nullptr;
    if (hostState.verifyPassword) {
        hostState.verifyPassword = nullptr;
        setSaverRunning(0);
    }
}

int verifyPasswordOnClose(HWND window) {
    if (hostState.passwordCheckActive) return 0;
    if (!hostState.verifyPassword) {
        hostState.closeAllowed = 1;
        return 1;
    }
    // A close request right after a prompt closed comes from the same key
    // press or click that answered it.
    const DWORD now = GetTickCount();
    if (hostState.lastPromptTick != noPromptYet &&
        tickDifference(hostState.lastPromptTick, now) < promptDebounceMs)
        return 0;

    hostState.passwordCheckActive = 1;
    MSG pending;
    PeekMessageA(&pending, window, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD);
    PeekMessageA(&pending, window, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD);
    hostState.closeAllowed = static_cast<int>(SendMessageA(window, WM_APP, 0, 0));
    hostState.passwordCheckActive = 0;
    if (!hostState.closeAllowed) SetCursor(nullptr);
    hostState.lastPromptTick = GetTickCount();
    return hostState.closeAllowed;
}

void changePassword(HWND parent) {
    HMODULE mpr = LoadLibraryA("MPR.DLL");
    if (!mpr) return;
    // The owner may have gone while the library loaded.
    if (auto change = procAddress<PwdChangePasswordFn>(mpr, "PwdChangePasswordA"))
        change("SCRSAVE", liveWindow(parent), 0, 0);
    FreeLibrary(mpr);
}

}  // namespace ondelis
