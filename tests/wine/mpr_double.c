/* A stand-in for the platform's MPR.DLL that only records what
 * PwdChangePasswordA was called with, in the file ONDELIS_MPR_LOG:
 * "PwdChangePasswordA PROVIDER HWND ARG3 ARG4 OWNER", OWNER "window" when HWND
 * names a window at the call, "gone" when it does not, "none" for no HWND.
 *
 * With ONDELIS_MPR_HOLD=NAME its loading signals the event NAME "Loaded" and
 * waits (up to 30 s) for the event NAME "Go", so that a test can change the
 * world between the saver's loading the library and its call. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static void holdWhenAsked(void) {
    char base[64], name[80];
    if (!GetEnvironmentVariableA("ONDELIS_MPR_HOLD", base, sizeof base)) return;
    snprintf(name, sizeof name, "%sLoaded", base);
    HANDLE loaded = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
    snprintf(name, sizeof name, "%sGo", base);
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, name);
    if (loaded && go) {
        SetEvent(loaded);
        WaitForSingleObject(go, 30000);
    }
    if (loaded) CloseHandle(loaded);
    if (go) CloseHandle(go);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) holdWhenAsked();
    return TRUE;
}

DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND parent, DWORD reserved, LPVOID data) {
    char path[MAX_PATH];
    if (!GetEnvironmentVariableA("ONDELIS_MPR_LOG", path, sizeof path)) return 0;
    FILE* f = fopen(path, "a");
    if (!f) return 0;
    const char* owner = !parent ? "none" : IsWindow(parent) ? "window" : "gone";
    fprintf(f, "PwdChangePasswordA %s %lu %lu %lu %s\n", provider ? provider : "(null)",
            (unsigned long)(UINT_PTR)parent, (unsigned long)reserved, (unsigned long)(UINT_PTR)data, owner);
    fclose(f);
    return 0;
}
