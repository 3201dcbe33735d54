/* A window probe for the Wine tests: one subcommand per run, answers on stdout.
 *
 *   probe find CLASS TITLE [TIMEOUT_MS]   wait for a top-level window; print its facts
 *   probe info HWND                       class, title, styles, rectangles, owner, process
 *   probe children HWND                   the facts of every child window of HWND
 *   probe post HWND MSG WPARAM LPARAM     PostMessageA
 *   probe help HWND                       sends WM_HELP with a HELPINFO of known fields
 *                                         (those preview_parent prints); prints the result
 *   probe ping HWND [TIMEOUT_MS]          a WM_NULL round trip: proves every message
 *                                         posted before it has been handled
 *   probe settext HWND TEXT               WM_SETTEXT; prints the result and the title after it
 *   probe screen                          the screen DC's clip box
 *   probe cursor                          cursor visibility and position
 *   probe foreground                      the foreground window
 *   probe window TITLE STOPFILE           a top-level window that takes the foreground and
 *                                         lives until STOPFILE exists
 *   probe textbits HEX HEIGHT             draws the UTF-16 text given as hex code units
 *                                         (so that no code page touches it) with the stock
 *                                         system font, white on black, single line and
 *                                         vertically centred in a box HEIGHT pixels high;
 *                                         prints its width and one line per row, two hex
 *                                         digits of brightness per pixel (the font may be
 *                                         smoothed)
 *   probe run TIMEOUT_MS PROGRAM [ARGS]   starts PROGRAM with exactly the command line
 *                                         "PROGRAM" ARGS (Wine would quote an argument
 *                                         that holds blanks or tabs), prints "started",
 *                                         then "exit=N" when it ends, or ends it after
 *                                         TIMEOUT_MS and prints "exit=timeout"
 *   probe runline TIMEOUT_MS PROGRAM LINE the same with the whole command line given
 *   probe pair TIMEOUT_MS PROGRAM ARGS    starts PROGRAM twice, back to back, prints
 *                                         "started", then "first exit=N windows=K" when
 *                                         one ends, K the saver windows seen until then,
 *                                         and "second exit=N" when the other ends (or
 *                                         ends both after TIMEOUT_MS: "exit=timeout")
 *   probe count CLASS TITLE               how many top-level windows have that class
 *                                         and title
 *
 * Numbers may be decimal or 0x-prefixed hex. "0" answers mean "none".
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "helperkit.h"
#include "resource_ids.h"

static unsigned long number(const char* text) { return strtoul(text, NULL, 0); }

static HWND handle(const char* text) { return (HWND)(UINT_PTR)number(text); }

static void printFacts(const char* tag, HWND w) {
    char cls[128] = "", title[256] = "";
    RECT wr = {0, 0, 0, 0}, cr = {0, 0, 0, 0};
    DWORD pid = 0;
    GetClassNameA(w, cls, sizeof cls);
    /* InternalGetWindowText reads the stored title without sending WM_GETTEXT,
       so a hung or odd window procedure cannot change the answer. */
    WCHAR wtitle[256] = L"";
    InternalGetWindowText(w, wtitle, 256);
    WideCharToMultiByte(CP_ACP, 0, wtitle, -1, title, sizeof title, NULL, NULL);
    GetWindowRect(w, &wr);
    GetClientRect(w, &cr);
    GetWindowThreadProcessId(w, &pid);
    printf(
        "%s hwnd=%lu class=%s style=0x%08lX exstyle=0x%08lX window=%ld,%ld,%ld,%ld "
        "client=%ld,%ld,%ld,%ld parent=%lu owner=%lu pid=%lu visible=%d title=%s\n",
        tag, (unsigned long)(UINT_PTR)w, cls, (unsigned long)GetWindowLongA(w, GWL_STYLE),
        (unsigned long)GetWindowLongA(w, GWL_EXSTYLE), wr.left, wr.top, wr.right, wr.bottom, cr.left, cr.top,
        cr.right, cr.bottom, (unsigned long)(UINT_PTR)GetParent(w),
        (unsigned long)(UINT_PTR)GetWindow(w, GW_OWNER), (unsigned long)pid, IsWindowVisible(w) ? 1 : 0,
        title);
}

static BOOL CALLBACK printChild(HWND w, LPARAM unused) {
    (void)unused;
    printFacts("child", w);
    return TRUE;
}

static const char* countClass;
static const char* countTitle;
static int counted;
static HWND seen[16];
static int seenCount;

static BOOL CALLBACK countWindow(HWND w, LPARAM unused) {
    char cls[128] = "";
    WCHAR wtitle[256] = L"";
    char title[256] = "";
    (void)unused;
    GetClassNameA(w, cls, sizeof cls);
    InternalGetWindowText(w, wtitle, 256);
    WideCharToMultiByte(CP_ACP, 0, wtitle, -1, title, sizeof title, NULL, NULL);
    if (strcmp(cls, countClass) || strcmp(title, countTitle)) return TRUE;
    ++counted;
    for (int i = 0; i < seenCount; ++i)
        if (seen[i] == w) return TRUE;
    if (seenCount < 16) seen[seenCount++] = w;
    return TRUE;
}

static const char* stopFile;

static LRESULT CALLBACK plainWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (stopFileMessage(w, msg, stopFile)) return 0;
    return DefWindowProcA(w, msg, wp, lp);
}

static int runWindow(const char* title) {
    registerWindowClass("OndelisProbeWindow", plainWindowProc, (HBRUSH)GetStockObject(GRAY_BRUSH),
                        LoadCursor(NULL, IDC_ARROW));
    HWND w = CreateWindowExA(0, "OndelisProbeWindow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 120,
                             NULL, NULL, GetModuleHandleA(NULL), NULL);
    if (!w) return 1;
    SetForegroundWindow(w);
    SetTimer(w, 1, 50, NULL);
    printf("window hwnd=%lu\n", (unsigned long)(UINT_PTR)w);
    fflush(stdout);
    runMessageLoop();
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* cmd = argv[1];
    if (!strcmp(cmd, "find") && argc >= 4) {
        DWORD timeout = argc >= 5 ? number(argv[4]) : 0;
        DWORD start = GetTickCount();
        for (;;) {
            HWND w = FindWindowA(argv[2][0] ? argv[2] : NULL, argv[3][0] ? argv[3] : NULL);
            if (w) {
                printFacts("found", w);
                return 0;
            }
            if (GetTickCount() - start >= timeout) break;
            Sleep(50);
        }
        printf("found hwnd=0\n");
        return 1;
    }
    if (!strcmp(cmd, "info") && argc >= 3) {
        HWND w = handle(argv[2]);
        if (!IsWindow(w)) {
            printf("info hwnd=0\n");
            return 1;
        }
        printFacts("info", w);
        return 0;
    }
    if (!strcmp(cmd, "children") && argc >= 3) {
        EnumChildWindows(handle(argv[2]), printChild, 0);
        printf("end\n");
        return 0;
    }
    if (!strcmp(cmd, "post") && argc >= 6) {
        BOOL ok = PostMessageA(handle(argv[2]), number(argv[3]), number(argv[4]), number(argv[5]));
        printf("post ok=%d\n", ok ? 1 : 0);
        return ok ? 0 : 1;
    }
    if (!strcmp(cmd, "help") && argc >= 3) {
        HELPINFO info;
        memset(&info, 0, sizeof info);
        info.cbSize = sizeof info;
        info.iContextType = HELPINFO_WINDOW;
        info.iCtrlId = IDC_ABOUT;
        info.hItemHandle = handle(argv[2]);
        info.dwContextId = 0x12345;
        info.MousePos.x = 16;
        info.MousePos.y = 32;
        DWORD_PTR result = 0;
        LRESULT ok =
            SendMessageTimeoutA(handle(argv[2]), WM_HELP, 0, (LPARAM)&info, SMTO_NORMAL, 10000, &result);
        printf("help ok=%d result=%ld\n", ok ? 1 : 0, (long)result);
        return ok ? 0 : 1;
    }
    if (!strcmp(cmd, "ping") && argc >= 3) {
        DWORD_PTR result = 0;
        UINT timeout = argc >= 4 ? number(argv[3]) : 10000;
        LRESULT ok = SendMessageTimeoutA(handle(argv[2]), WM_NULL, 0, 0, SMTO_NORMAL, timeout, &result);
        printf("ping ok=%d\n", ok ? 1 : 0);
        return ok ? 0 : 1;
    }
    if (!strcmp(cmd, "settext") && argc >= 4) {
        HWND w = handle(argv[2]);
        DWORD_PTR result = 0;
        LRESULT ok = SendMessageTimeoutA(w, WM_SETTEXT, 0, (LPARAM)argv[3], SMTO_NORMAL, 10000, &result);
        WCHAR wtitle[256] = L"";
        char title[256] = "";
        InternalGetWindowText(w, wtitle, 256);
        WideCharToMultiByte(CP_ACP, 0, wtitle, -1, title, sizeof title, NULL, NULL);
        printf("settext ok=%d result=%ld title=%s\n", ok ? 1 : 0, (long)result, title);
        return 0;
    }
    if (!strcmp(cmd, "screen")) {
        HDC dc = GetDC(NULL);
        RECT r = {0, 0, 0, 0};
        GetClipBox(dc, &r);
        ReleaseDC(NULL, dc);
        printf("screen clip=%ld,%ld,%ld,%ld\n", r.left, r.top, r.right, r.bottom);
        return 0;
    }
    if (!strcmp(cmd, "cursor")) {
        CURSORINFO ci;
        memset(&ci, 0, sizeof ci);
        ci.cbSize = sizeof ci;
        BOOL ok = GetCursorInfo(&ci);
        printf("cursor ok=%d flags=%lu handle=%lu x=%ld y=%ld\n", ok ? 1 : 0, (unsigned long)ci.flags,
               (unsigned long)(UINT_PTR)ci.hCursor, ci.ptScreenPos.x, ci.ptScreenPos.y);
        return 0;
    }
    if (!strcmp(cmd, "foreground")) {
        printf("foreground hwnd=%lu\n", (unsigned long)(UINT_PTR)GetForegroundWindow());
        return 0;
    }
    if (!strcmp(cmd, "window") && argc >= 4) {
        stopFile = argv[3];
        return runWindow(argv[2]);
    }
    if (!strcmp(cmd, "textbits") && argc >= 4) {
        WCHAR text[256];
        int length = 0;
        for (const char* p = argv[2]; p[0] && p[1] && p[2] && p[3] && length < 255; p += 4) {
            char unit[5] = {p[0], p[1], p[2], p[3], 0};
            text[length++] = (WCHAR)strtoul(unit, NULL, 16);
        }
        text[length] = 0;
        int height = atoi(argv[3]);
        HDC screen = GetDC(NULL);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 512, height);
        ReleaseDC(NULL, screen);
        SelectObject(dc, bitmap);
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        RECT all = {0, 0, 512, height};
        FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkColor(dc, RGB(0, 0, 0));
        RECT box = {0, 0, 512, height};
        DrawTextExW(dc, text, -1, &box, DT_SINGLELINE | DT_VCENTER, NULL);
        RECT measured = {0, 0, 512, height};
        DrawTextExW(dc, text, -1, &measured, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT, NULL);
        printf("textbits width=%ld height=%d\n", measured.right, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < measured.right; ++x) printf("%02X", (unsigned)GetGValue(GetPixel(dc, x, y)));
            putchar('\n');
        }
        DeleteDC(dc);
        DeleteObject(bitmap);
        return 0;
    }
    if ((!strcmp(cmd, "run") && argc >= 4) || (!strcmp(cmd, "runline") && argc >= 5)) {
        char commandLine[2048];
        if (!strcmp(cmd, "runline"))
            snprintf(commandLine, sizeof commandLine, "%s", argv[4]);
        else
            snprintf(commandLine, sizeof commandLine, argc >= 5 ? "\"%s\" %s" : "\"%s\"", argv[3],
                     argc >= 5 ? argv[4] : "");
        PROCESS_INFORMATION pi;
        /* An empty program name lets the command line's first word find the
           program, as the platform does when it starts a saver by name. */
        if (!startProgram(argv[3][0] ? argv[3] : NULL, commandLine, &pi)) {
            printf("error cannot start (%lu)\n", (unsigned long)GetLastError());
            return 1;
        }
        printf("started pid=%lu\n", (unsigned long)pi.dwProcessId);
        fflush(stdout);
        reportExit(pi.hProcess, number(argv[2]));
        return 0;
    }
    if (!strcmp(cmd, "count") && argc >= 4) {
        countClass = argv[2];
        countTitle = argv[3];
        EnumWindows(countWindow, 0);
        printf("count n=%d\n", counted);
        return 0;
    }
    if (!strcmp(cmd, "pair") && argc >= 5) {
        char commandLine[2048];
        PROCESS_INFORMATION pi[2];
        HANDLE processes[2];
        DWORD deadline = GetTickCount() + number(argv[2]);
        int i;
        snprintf(commandLine, sizeof commandLine, "\"%s\" %s", argv[3], argv[4]);
        /* Nothing between the two starts but the call itself. */
        for (i = 0; i < 2; ++i) {
            if (!startProgram(argv[3], commandLine, &pi[i])) {
                printf("error cannot start (%lu)\n", (unsigned long)GetLastError());
                if (i == 1) TerminateProcess(pi[0].hProcess, 99);
                return 1;
            }
            processes[i] = pi[i].hProcess;
        }
        printf("started pid=%lu pid=%lu\n", (unsigned long)pi[0].dwProcessId,
               (unsigned long)pi[1].dwProcessId);
        fflush(stdout);
        countClass = "WindowsScreenSaverClass";
        countTitle = "Screen Saver";
        for (i = 0; i < 2; ++i) {
            DWORD code = 0;
            DWORD which;
            /* Until the first ends, every saver window is noted as it
               appears: two at once live at least until one loses the
               foreground to the other. */
            for (;;) {
                DWORD left = (LONG)(deadline - GetTickCount()) > 0 ? deadline - GetTickCount() : 0;
                which = WaitForMultipleObjects(2 - i, processes, FALSE, i == 0 && left > 1 ? 1 : left);
                if (which != WAIT_TIMEOUT || left <= 1 || i == 1) break;
                EnumWindows(countWindow, 0);
            }
            if (which >= WAIT_OBJECT_0 + (DWORD)(2 - i) || !GetExitCodeProcess(processes[which], &code)) {
                int k;
                for (k = 0; k < 2 - i; ++k) {
                    TerminateProcess(processes[k], 99);
                    WaitForSingleObject(processes[k], 5000);
                }
                printf("exit=timeout\n");
                fflush(stdout);
                return 0;
            }
            if (i == 0)
                printf("first exit=%ld windows=%d\n", (long)(LONG)code, seenCount);
            else
                printf("second exit=%ld\n", (long)(LONG)code);
            fflush(stdout);
            if (i == 0) processes[0] = processes[1 - which];
        }
        return 0;
    }
    fprintf(stderr, "probe: bad arguments\n");
    return 2;
}
