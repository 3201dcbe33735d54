/* What the Windows helper programs of the Wine tests share: serving messages
 * while they wait, windows of their own, finding the saver's windows, and
 * starting a program and telling how it ended. Every wait is bounded. */
#ifndef ONDELIS_TESTS_WINE_HELPERKIT_H
#define ONDELIS_TESTS_WINE_HELPERKIT_H

#include <windows.h>

/* The title of the saver's configuration dialog. */
extern const char saverDialogTitle[];

/* How long a helper waits for anything the saver does. */
extern const DWORD waitLimitMs;

/* Dispatches every message waiting for this thread. */
void pumpMessages(void);

/* Waits up to `ms` for `object` (none: just the time) while serving this
   thread's messages: a window of the saver may send messages to one of the
   helper's, and an owner that does not answer would stall it. TRUE when the
   object was signalled. */
BOOL waitServing(HANDLE object, DWORD ms);

/* Registers a window class of this program; `background` and `cursor` may be
   NULL. */
void registerWindowClass(const char* name, WNDPROC proc, HBRUSH background, HCURSOR cursor);

/* For a window that lives until a file appears: its procedure passes every
   message here first, and the window checks for the file on each WM_TIMER of a
   timer it has set. TRUE when the message was handled here (the answer is 0). */
BOOL stopFileMessage(HWND w, UINT msg, const char* stopFile);

/* Serves this thread's messages until WM_QUIT. */
void runMessageLoop(void);

/* A visible top-level window of the process with that class and title (NULL:
   any) other than `except`, or NULL. */
HWND findProcessWindow(DWORD pid, const char* cls, const char* title, HWND except);

/* The same, waited for up to `ms` while serving messages; NULL when the time
   runs out or the process ends first. */
HWND waitForProcessWindow(const PROCESS_INFORMATION* process, const char* cls, const char* title, HWND except,
                          DWORD ms);

/* CreateProcessA with exactly `commandLine` (a NULL program lets its first
   word find the program). */
BOOL startProgram(const char* program, char* commandLine, PROCESS_INFORMATION* process);

/* Waits up to `ms` for the process to end, serving messages, and prints
   "exit=N"; after that it ends the process and prints "exit=timeout". */
void reportExit(HANDLE process, DWORD ms);

#endif
