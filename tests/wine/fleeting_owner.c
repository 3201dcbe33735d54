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

static const char dialogTitle[] = "Ondelis  S.S.";
static const DWORD waitLimitMs = 30000;

static void pumpMessages(void) {
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

struct Search {
    DWORD pid;
    HWND found;
};

static BOOL CALLBACK matchDialog(HWND w, LPARAM lp) {
    struct Search* s = (struct Search*)lp;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != s->pid || !IsWindowVisible(w)) return TRUE;
    char title[128] = "";
    GetWindowTextA(w, title, sizeof title);
    if (strcmp(title, dialogTitle) != 0) return TRUE;
    s->found = w;
    return FALSE;
}

static LRESULT CALLBACK plainProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, msg, wp, lp);
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const DWORD delayMs = (DWORD)strtoul(argv[2], NULL, 10);
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = plainProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "OndelisFleetingOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, wc.lpszClassName, "Launcher", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 150,
                                 100, NULL, NULL, wc.hInstance, NULL);
    SetForegroundWindow(owner);
    pumpMessages();

    char commandLine[1024];
    snprintf(commandLine, sizeof commandLine, "\"%s\" /c", argv[1]);
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    if (!CreateProcessA(argv[1], commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
        printf("error cannot start saver (%lu)\n", (unsigned long)GetLastError());
        return 1;
    }
    if (delayMs) Sleep(delayMs);
    DestroyWindow(owner);
    printf("owner=%lu gone\n", (unsigned long)(UINT_PTR)owner);
    fflush(stdout);

    HWND dialog = NULL;
    const DWORD start = GetTickCount();
    while (!dialog && GetTickCount() - start < waitLimitMs) {
        struct Search s = {pi.dwProcessId, NULL};
        EnumWindows(matchDialog, (LPARAM)&s);
        dialog = s.found;
        if (!dialog && WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) break;
        pumpMessages();
    }
    printf("dialog=%lu owner=%lu\n", (unsigned long)(UINT_PTR)dialog,
           (unsigned long)(UINT_PTR)(dialog ? GetWindow(dialog, GW_OWNER) : NULL));
    if (dialog) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);

    DWORD code = 0;
    if (WaitForSingleObject(pi.hProcess, waitLimitMs) == WAIT_OBJECT_0 && GetExitCodeProcess(pi.hProcess, &code)) {
        printf("exit=%ld\n", (long)(LONG)code);
    } else {
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, 5000);
        printf("exit=timeout\n");
    }
    fflush(stdout);
    return 0;
}
