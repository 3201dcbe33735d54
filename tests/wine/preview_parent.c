/* The window that a preview runs in, as the display settings would give it.
 *
 *   preview_parent CLIENT_W CLIENT_H STOPFILE
 *
 * Prints "parent hwnd=N" once the window exists, then one line per WM_CONTEXTMENU
 * or WM_HELP it receives ("received msg=N wparam=N lparam=N", and for WM_HELP
 * the HELPINFO that lparam points to: "help=SIZE,TYPE,CONTROL,ITEM,CONTEXT,X,Y",
 * read while the message is being sent). When STOPFILE
 * appears it destroys itself, which takes the preview child with it, prints
 * "destroyed" and ends. All output is flushed at once, for a reader on a pipe.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "helperkit.h"

static const char* stopFile;

static LRESULT CALLBACK parentProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CONTEXTMENU:
            printf("received msg=%u wparam=%lu lparam=%ld\n", msg, (unsigned long)wp, (long)lp);
            fflush(stdout);
            return 0;
        case WM_HELP: {
            const HELPINFO* info = (const HELPINFO*)lp;
            printf("received msg=%u wparam=%lu lparam=pointer", msg, (unsigned long)wp);
            if (info)
                printf(" help=%u,%d,%d,%lu,%lu,%ld,%ld", info->cbSize, info->iContextType, info->iCtrlId,
                       (unsigned long)(UINT_PTR)info->hItemHandle, (unsigned long)info->dwContextId,
                       info->MousePos.x, info->MousePos.y);
            printf("\n");
            fflush(stdout);
            return TRUE;
        }
    }
    if (stopFileMessage(w, msg, stopFile)) return 0;
    return DefWindowProcA(w, msg, wp, lp);
}

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    int width = atoi(argv[1]), height = atoi(argv[2]);
    stopFile = argv[3];

    registerWindowClass("OndelisPreviewParent", parentProc, (HBRUSH)GetStockObject(GRAY_BRUSH),
                        LoadCursor(NULL, IDC_ARROW));

    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE;
    RECT r = {0, 0, width, height};
    AdjustWindowRect(&r, style, FALSE);
    HWND w = CreateWindowExA(0, "OndelisPreviewParent", "Preview parent", style, 40, 40, r.right - r.left,
                             r.bottom - r.top, NULL, NULL, GetModuleHandleA(NULL), NULL);
    if (!w) return 1;
    SetTimer(w, 1, 50, NULL);
    printf("parent hwnd=%lu\n", (unsigned long)(UINT_PTR)w);
    fflush(stdout);

    runMessageLoop();
    printf("destroyed\n");
    fflush(stdout);
    return 0;
}
