/* A launcher that closes as it opens the saver's dialog.
 *
 *   fleeting_owner SAVER DELAY_MS [MODE]
 *
 * Makes a top-level window and brings it to the foreground, starts "SAVER"
 * /MODE (c, the default, or a), and destroys its window, so that the saver
 * takes a foreground window that is gone, or about to go. For c the window
 * goes DELAY_MS after the start; then the launcher waits for the saver's
 * dialog, prints "dialog=H owner=N" when it appears, "dialog=0" when it does
 * not (or the saver ends first), and closes it with Cancel. For a the window
 * goes once the saver has loaded MPR.DLL, the test double that then waits for
 * the launcher (ONDELIS_MPR_HOLD), and before the saver calls it; DELAY_MS is
 * not used. Either way it prints "owner=N gone" once the window is destroyed
 * and last "exit=N" (or "exit=timeout").
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "helperkit.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const DWORD delayMs = (DWORD)strtoul(argv[2], NULL, 10);
    const char* mode = argc > 3 ? argv[3] : "c";
    registerWindowClass("OndelisFleetingOwner", DefWindowProcA, NULL, NULL);
    HWND owner = CreateWindowExA(0, "OndelisFleetingOwner", "Launcher", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                                 10, 150, 100, NULL, NULL, GetModuleHandleA(NULL), NULL);
    SetForegroundWindow(owner);
    pumpMessages();

    const BOOL changePassword = strcmp(mode, "a") == 0;
    HANDLE loaded = NULL, go = NULL;
    if (changePassword) {
        char base[64], name[80];
        snprintf(base, sizeof base, "OndelisMprHold%lu", (unsigned long)GetCurrentProcessId());
        SetEnvironmentVariableA("ONDELIS_MPR_HOLD", base);
        snprintf(name, sizeof name, "%sLoaded", base);
        loaded = CreateEventA(NULL, TRUE, FALSE, name);
        snprintf(name, sizeof name, "%sGo", base);
        go = CreateEventA(NULL, TRUE, FALSE, name);
    }

    char commandLine[1024];
    snprintf(commandLine, sizeof commandLine, "\"%s\" /%s", argv[1], mode);
    PROCESS_INFORMATION pi;
    if (!startProgram(argv[1], commandLine, &pi)) {
        printf("error cannot start saver (%lu)\n", (unsigned long)GetLastError());
        return 1;
    }
    if (changePassword) {
        if (!waitServing(loaded, waitLimitMs)) printf("error MPR.DLL was not loaded\n");
    } else if (delayMs) {
        Sleep(delayMs);
    }
    DestroyWindow(owner);
    printf("owner=%lu gone\n", (unsigned long)(UINT_PTR)owner);
    fflush(stdout);

    if (changePassword) {
        SetEvent(go);
        reportExit(pi.hProcess, waitLimitMs);
        return 0;
    }
    HWND dialog = waitForProcessWindow(&pi, NULL, saverDialogTitle, NULL, waitLimitMs);
    printf("dialog=%lu owner=%lu\n", (unsigned long)(UINT_PTR)dialog,
           (unsigned long)(UINT_PTR)(dialog ? GetWindow(dialog, GW_OWNER) : NULL));
    if (dialog) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);

    reportExit(pi.hProcess, waitLimitMs);
    return 0;
}
