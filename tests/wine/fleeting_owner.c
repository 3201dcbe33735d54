/* A launcher that closes as it opens the saver's dialog.
 *
 *   fleeting_owner SAVER DELAY_MS
 *
 * Makes a top-level window and brings it to the foreground, starts "SAVER" /c
 * and destroys its window DELAY_MS later, so that the saver takes a foreground
 * window that is gone, or about to go. It prints "owner=N gone" once the
 * window is destroyed, then waits for the saver's dialog: "dialog=H owner=N"
 * when it appears, "dialog=0" when it does not (or the saver ends first). It
 * closes the dialog with Cancel and prints "exit=N" (or "exit=timeout").
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "helperkit.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const DWORD delayMs = (DWORD)strtoul(argv[2], NULL, 10);
    registerWindowClass("OndelisFleetingOwner", DefWindowProcA, NULL, NULL);
    HWND owner = CreateWindowExA(0, "OndelisFleetingOwner", "Launcher", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                 150, 100, NULL, NULL, GetModuleHandleA(NULL), NULL);
    SetForegroundWindow(owner);
    pumpMessages();

    char commandLine[1024];
    snprintf(commandLine, sizeof commandLine, "\"%s\" /c", argv[1]);
    PROCESS_INFORMATION pi;
    if (!startProgram(argv[1], commandLine, &pi)) {
        printf("error cannot start saver (%lu)\n", (unsigned long)GetLastError());
        return 1;
    }
    if (delayMs) Sleep(delayMs);
    DestroyWindow(owner);
    printf("owner=%lu gone\n", (unsigned long)(UINT_PTR)owner);
    fflush(stdout);

    HWND dialog = waitForProcessWindow(&pi, NULL, saverDialogTitle, NULL, waitLimitMs);
    printf("dialog=%lu owner=%lu\n", (unsigned long)(UINT_PTR)dialog,
           (unsigned long)(UINT_PTR)(dialog ? GetWindow(dialog, GW_OWNER) : NULL));
    if (dialog) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);

    reportExit(pi.hProcess, waitLimitMs);
    return 0;
}
