/* A stand-in for the platform's PASSWORD.CPL: VerifyScreenSavePwd with scripted
 * verdicts and a log of every call.
 *
 * ONDELIS_PWD_LOG      file that gets one line per event:
 *                        "load TICK" when the library is loaded,
 *                        "begin TICK HWND" when a prompt opens,
 *                        "end TICK VERDICT" when it closes,
 *                        "post TICK" for each scheduled close request sent
 * ONDELIS_PWD_SCRIPT   the verdicts, one per call, separated by ","; a verdict
 *                      may carry close requests to post to the window a number
 *                      of milliseconds after the prompt ends: "0+0+400,1"
 *                      refuses the first prompt, posts WM_CLOSE before it returns
 *                      and again 400 ms after it, then accepts the second prompt.
 *                      Calls beyond the
 *                      script refuse.
 * ONDELIS_PWD_HOLD_MS  how long the prompt stays open, serving messages (100)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static int callCount;

static void logLine(const char* text) {
    char path[MAX_PATH];
    if (!GetEnvironmentVariableA("ONDELIS_PWD_LOG", path, sizeof path)) return;
    HANDLE f = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(f, text, (DWORD)strlen(text), &written, NULL);
    CloseHandle(f);
}

struct Schedule {
    HWND window;
    DWORD endTick;
    int count;
    DWORD delays[8];
};

static DWORD WINAPI postCloses(LPVOID param) {
    struct Schedule* s = (struct Schedule*)param;
    for (int i = 0; i < s->count; ++i) {
        DWORD due = s->endTick + s->delays[i];
        DWORD now = GetTickCount();
        if ((LONG)(due - now) > 0) Sleep(due - now);
        char line[64];
        snprintf(line, sizeof line, "post %lu\n", (unsigned long)GetTickCount());
        logLine(line);
        PostMessageA(s->window, WM_CLOSE, 0, 0);
    }
    free(s);
    return 0;
}

/* The call's entry of the script: its verdict and the delays after it. */
static int scriptEntry(int index, struct Schedule* s) {
    char script[512];
    if (!GetEnvironmentVariableA("ONDELIS_PWD_SCRIPT", script, sizeof script)) return 0;
    char* entry = script;
    for (int i = 0; i < index && entry; ++i) {
        entry = strchr(entry, ',');
        if (entry) ++entry;
    }
    if (!entry) return 0;
    int verdict = atoi(entry);
    char* p = entry;
    while (*p && *p != ',') {
        if (*p == '+' && s->count < 8) s->delays[s->count++] = (DWORD)atoi(p + 1);
        ++p;
    }
    return verdict;
}

BOOL WINAPI VerifyScreenSavePwd(HWND window) {
    char line[128];
    snprintf(line, sizeof line, "begin %lu %lu\n", (unsigned long)GetTickCount(),
             (unsigned long)(UINT_PTR)window);
    logLine(line);

    struct Schedule* s = (struct Schedule*)calloc(1, sizeof *s);
    s->window = window;
    int verdict = scriptEntry(callCount++, s);

    /* A real prompt runs its own message loop; so does this one. */
    char hold[32];
    DWORD holdMs =
        GetEnvironmentVariableA("ONDELIS_PWD_HOLD_MS", hold, sizeof hold) ? (DWORD)atoi(hold) : 100;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < holdMs) {
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
        MSG m;
        while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }

    s->endTick = GetTickCount();
    snprintf(line, sizeof line, "end %lu %d\n", (unsigned long)s->endTick, verdict);
    logLine(line);
    /* A delay of 0 is posted before returning, so the saver finds it first
       in its queue; the others come from a thread at their time. */
    int first = 0;
    while (first < s->count && s->delays[first] == 0) {
        snprintf(line, sizeof line, "post %lu\n", (unsigned long)GetTickCount());
        logLine(line);
        PostMessageA(window, WM_CLOSE, 0, 0);
        ++first;
    }
    memmove(s->delays, s->delays + first, (size_t)(s->count - first) * sizeof s->delays[0]);
    s->count -= first;
    if (s->count > 0) {
        HANDLE t = CreateThread(NULL, 0, postCloses, s, 0, NULL);
        if (t) CloseHandle(t);
    } else {
        free(s);
    }
    return verdict ? TRUE : FALSE;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        char line[64];
        snprintf(line, sizeof line, "load %lu\n", (unsigned long)GetTickCount());
        logLine(line);
    }
    return TRUE;
}
