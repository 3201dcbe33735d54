/*
 * Serves a thread's message queue while waiting on other processes. The bounded waits share one
 * primitive, waitServing, which alternates between sleeping and pumping messages. The search for a
 * window polls through it in short slices, and reportExit uses it to collect an exit code. The
 * stop-file handler and the message loop form a pair: destroying the window posts the WM_QUIT that
 * ends the loop.
 */
#include "helperkit.h"

#include <stdio.h>
#include <string.h>

const char saverDialogTitle[] = "Ondelis  S.S.";
const DWORD waitLimitMs = 30000;

void pumpMessages(void) {
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

BOOL waitServing(HANDLE object, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        /* Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32,
           so with ms 100 there are 68 left. */
        DWORD elapsed = GetTickCount() - start;
        DWORD left = elapsed >= ms ? 0 : ms - elapsed;
        DWORD r =
            MsgWaitForMultipleObjects(object ? 1 : 0, object ? &object : NULL, FALSE, left, QS_ALLINPUT);
        /* Without an object the handle count is 0, and WAIT_OBJECT_0 then means that messages
           arrived. */
        if (object && r == WAIT_OBJECT_0) return TRUE;
        pumpMessages();
        if (r == WAIT_TIMEOUT || left == 0) return FALSE;
    }
}

void registerWindowClass(const char* name, WNDPROC proc, HBRUSH background, HCURSOR cursor) {
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hbrBackground = background;
    wc.hCursor = cursor;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

BOOL stopFileMessage(HWND w, UINT msg, const char* stopFile) {
    if (msg == WM_TIMER) {
        /* The tick counts as handled even while the file is absent; the next one checks again. */
        if (GetFileAttributesA(stopFile) != INVALID_FILE_ATTRIBUTES) DestroyWindow(w);
        return TRUE;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return TRUE;
    }
    return FALSE;
}

void runMessageLoop(void) {
    MSG m;
    /* GetMessageA returns -1 on an error, which must end the loop too. */
    while (GetMessageA(&m, NULL, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

struct Search {
    DWORD pid;
    const char* cls;
    const char* title;
    HWND except;
    HWND found;
};

static BOOL CALLBACK matchWindow(HWND w, LPARAM lp) {
    struct Search* s = (struct Search*)lp;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != s->pid || w == s->except || !IsWindowVisible(w)) return TRUE;
    if (s->cls) {
        char cls[64] = "";
        GetClassNameA(w, cls, sizeof cls);
        if (strcmp(cls, s->cls) != 0) return TRUE;
    }
    if (s->title) {
        char title[128] = "";
        GetWindowTextA(w, title, sizeof title);
        if (strcmp(title, s->title) != 0) return TRUE;
    }
    s->found = w;
    /* FALSE stops the enumeration, so the first match wins. */
    return FALSE;
}

HWND findProcessWindow(DWORD pid, const char* cls, const char* title, HWND except) {
    struct Search s = {pid, cls, title, except, NULL};
    EnumWindows(matchWindow, (LPARAM)&s);
    return s.found;
}

HWND waitForProcessWindow(const PROCESS_INFORMATION* process, const char* cls, const char* title, HWND except,
                          DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        HWND found = findProcessWindow(process->dwProcessId, cls, title, except);
        if (found) return found;
        /* Checked after the search, so even an ms of 0 looks once. */
        if (GetTickCount() - start >= ms) return NULL;
        if (waitServing(process->hProcess, 20)) return NULL;
    }
}

BOOL startProgram(const char* program, char* commandLine, PROCESS_INFORMATION* process) {
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    return CreateProcessA(program, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &si, process);
}

void reportExit(HANDLE process, DWORD ms) {
    DWORD code = 0;
    if (waitServing(process, ms) && GetExitCodeProcess(process, &code)) {
        /* Signed, so that 0xFFFFFFFF prints as -1. */
        printf("exit=%ld\n", (long)(LONG)code);
    } else {
        TerminateProcess(process, 99);
        /* TerminateProcess only starts the ending, hence this further wait of up to five seconds. */
        WaitForSingleObject(process, 5000);
        printf("exit=timeout\n");
    }
    fflush(stdout);
}
