/* Drives the saver's configuration dialog from another process.
 *
 *   dialog_driver SAVER ARGS OP...
 *
 * Before starting the saver it makes two top-level windows, A and then B, and
 * leaves B in the foreground; "{A}" and "{B}" in ARGS are replaced by their
 * handles. It starts "SAVER" ARGS, waits for the saver's dialog and runs the
 * operations in order, printing one line for each:
 *
 *   read          texts of the aberration, defocus and enlarge fields and check states
 *                 of the linear, logarithm, illustration and exact-optics buttons,
 *                 each after its id
 *   owner         the dialog's handle, owner and parent beside A's and B's handles
 *   set:ID:TEXT   WM_SETTEXT into a control
 *   click:ID      BM_CLICK on a control
 *   cmd:ID        WM_COMMAND with the id, as a button click sends it
 *   about         opens the About box, prints its title and text, closes it with OK
 *   box           waits for a message box over the dialog (one that OK brings up),
 *                 prints its title and text, closes it with OK
 *
 * Then it waits for the saver to end and prints "exit=N" (or "exit=timeout").
 * Every wait is bounded; a failed wait prints "error ..." and ends the saver.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "helperkit.h"
#include "resource_ids.h"

/* The saver's visible dialog window other than `except`; with no `except`, the
   one titled like the configuration dialog. */
static HWND waitForDialog(const PROCESS_INFORMATION* saver, HWND except) {
    return waitForProcessWindow(saver, "#32770", except ? NULL : saverDialogTitle, except, waitLimitMs);
}

static LRESULT sendTo(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(w, msg, wp, lp, SMTO_NORMAL, waitLimitMs, &result);
    return (LRESULT)result;
}

static void controlText(HWND dialog, int id, char* buffer, int size) {
    buffer[0] = 0;
    sendTo(GetDlgItem(dialog, id), WM_GETTEXT, size, (LPARAM)buffer);
}

static void readControls(HWND dialog) {
    char aberration[256], defocus[256], enlarge[256];
    controlText(dialog, IDC_ABERRATION, aberration, sizeof aberration);
    controlText(dialog, IDC_DEFOCUS, defocus, sizeof defocus);
    controlText(dialog, IDC_ENLARGE, enlarge, sizeof enlarge);
    printf("read %d=[%s] %d=[%s] %d=[%s] %d=%ld %d=%ld %d=%ld %d=%ld\n", IDC_ABERRATION, aberration,
           IDC_DEFOCUS, defocus, IDC_ENLARGE, enlarge, IDC_LINEAR,
           (long)sendTo(GetDlgItem(dialog, IDC_LINEAR), BM_GETCHECK, 0, 0), IDC_LOGARITHM,
           (long)sendTo(GetDlgItem(dialog, IDC_LOGARITHM), BM_GETCHECK, 0, 0), IDC_ILLUSTRATION,
           (long)sendTo(GetDlgItem(dialog, IDC_ILLUSTRATION), BM_GETCHECK, 0, 0), IDC_EXACT_OPTICS,
           (long)sendTo(GetDlgItem(dialog, IDC_EXACT_OPTICS), BM_GETCHECK, 0, 0));
}

static HWND makeWindow(const char* title, int x) {
    return CreateWindowExA(0, "OndelisDriverWindow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, 10, 150, 100,
                           NULL, NULL, GetModuleHandleA(NULL), NULL);
}

/* Replaces each "{A}" and "{B}" in `args` by the handle's decimal digits. */
static void expandArgs(const char* args, HWND a, HWND b, char* out, size_t size) {
    size_t used = 0;
    while (*args && used + 16 < size) {
        if ((args[0] == '{') && (args[1] == 'A' || args[1] == 'B') && args[2] == '}') {
            used += (size_t)sprintf(out + used, "%lu", (unsigned long)(UINT_PTR)(args[1] == 'A' ? a : b));
            args += 3;
        } else {
            out[used++] = *args++;
        }
    }
    out[used] = 0;
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    registerWindowClass("OndelisDriverWindow", DefWindowProcA, NULL, NULL);
    HWND a = makeWindow("Driver A", 10);
    HWND b = makeWindow("Driver B", 200);
    SetForegroundWindow(b);
    pumpMessages();

    char args[1024], commandLine[2048];
    expandArgs(argv[2], a, b, args, sizeof args);
    snprintf(commandLine, sizeof commandLine, args[0] ? "\"%s\" %s" : "\"%s\"", argv[1], args);
    PROCESS_INFORMATION pi;
    if (!startProgram(argv[1], commandLine, &pi)) {
        printf("error cannot start saver (%lu)\n", (unsigned long)GetLastError());
        return 1;
    }
    printf("started cmdline=[%s]\n", commandLine);
    fflush(stdout);

    HWND dialog = NULL;
    int failed = 0;
    for (int i = 3; i < argc && !failed; ++i) {
        const char* op = argv[i];
        if (!dialog) {
            dialog = waitForDialog(&pi, NULL);
            if (!dialog) {
                printf("error no dialog\n");
                failed = 1;
                break;
            }
        }
        if (!strcmp(op, "read")) {
            readControls(dialog);
        } else if (!strcmp(op, "owner")) {
            printf("owner dialog=%lu owner=%lu parent=%lu A=%lu B=%lu\n", (unsigned long)(UINT_PTR)dialog,
                   (unsigned long)(UINT_PTR)GetWindow(dialog, GW_OWNER),
                   (unsigned long)(UINT_PTR)GetParent(dialog), (unsigned long)(UINT_PTR)a,
                   (unsigned long)(UINT_PTR)b);
        } else if (!strncmp(op, "set:", 4)) {
            int id = atoi(op + 4);
            const char* text = strchr(op + 4, ':');
            text = text ? text + 1 : "";
            LRESULT r = sendTo(GetDlgItem(dialog, id), WM_SETTEXT, 0, (LPARAM)text);
            printf("set %d=[%s] result=%ld\n", id, text, (long)r);
        } else if (!strncmp(op, "click:", 6)) {
            int id = atoi(op + 6);
            sendTo(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
            printf("click %d\n", id);
        } else if (!strncmp(op, "cmd:", 4)) {
            int id = atoi(op + 4);
            /* OK and Cancel end the dialog, and a sent message would race the
               saver's exit for its answer; other buttons are sent, so that their
               work is done before the next operation. */
            WPARAM wp = MAKEWPARAM(id, BN_CLICKED);
            LPARAM lp = (LPARAM)GetDlgItem(dialog, id);
            if (id == IDOK || id == IDCANCEL)
                PostMessageA(dialog, WM_COMMAND, wp, lp);
            else
                sendTo(dialog, WM_COMMAND, wp, lp);
            printf("cmd %d\n", id);
        } else if (!strcmp(op, "about") || !strcmp(op, "box")) {
            if (!strcmp(op, "about"))
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_ABOUT, BN_CLICKED),
                             (LPARAM)GetDlgItem(dialog, IDC_ABOUT));
            HWND box = waitForDialog(&pi, dialog);
            if (!box) {
                printf("error no %s box\n", op);
                failed = 1;
                break;
            }
            char title[256] = "", text[1024] = "";
            sendTo(box, WM_GETTEXT, sizeof title, (LPARAM)title);
            sendTo(GetDlgItem(box, 0xFFFF), WM_GETTEXT, sizeof text, (LPARAM)text);
            for (char* p = text; *p; ++p)
                if (*p == '\r' || *p == '\n') *p = '|';
            printf("%s owner=%d title=[%s] text=[%s]\n", op, GetWindow(box, GW_OWNER) == dialog, title, text);
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            DWORD start = GetTickCount();
            while (IsWindow(box) && GetTickCount() - start < waitLimitMs) waitServing(NULL, 20);
            printf("%s closed=%d dialog=%d\n", op, !IsWindow(box), IsWindow(dialog) ? 1 : 0);
        } else {
            printf("error unknown op %s\n", op);
            failed = 1;
        }
        fflush(stdout);
    }

    reportExit(pi.hProcess, failed ? 0 : waitLimitMs);
    DestroyWindow(a);
    DestroyWindow(b);
    return 0;
}
