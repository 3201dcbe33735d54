#pragma once

// The Windows host: process entry and modes, the saver window and its input
// rules, and the screen-saver password of the Windows 95/98/Me family.

#include <windows.h>

#include <imm.h>

#include <cstdint>

#include "animation/animation.h"
#include "animation/layout.h"
#include "settings/settings.h"

// For functions that the platform calls. It guarantees only 4-byte stack
// alignment on x86, while the compiler keeps 16 bytes for its SSE2 spills
// and temporaries; the entry realigns so that everything below can rely on it.
#define ONDELIS_PLATFORM_ENTRY __attribute__((force_align_arg_pointer))

namespace ondelis {

using ImmAssociateContextFn = HIMC(WINAPI*)(HWND, HIMC);
using VerifyScreenSavePwdFn = BOOL(WINAPI*)(HWND);

constexpr DWORD noPromptYet = 0xFFFFFFFF;

// The host's process-wide values; one instance, hostState.
struct HostState {
    HINSTANCE hostInstance = nullptr;
    int onWindows9x = 0;  // VER_PLATFORM_WIN32_WINDOWS: password and AutoPlay exist only there
    HWND saverWindow = nullptr;
    int previewMode = 0;
    int closeAllowed = 0;  // set at most once; from then on ticks stop drawing
    int passwordCheckActive = 0;
    POINT startCursorPos = {0, 0};
    UINT autoPlayMessage = 0;
    HMODULE imeModule = nullptr;
    ImmAssociateContextFn imeAssociate = nullptr;
    HIMC savedInputContext = nullptr;
    HMODULE passwordModule = nullptr;
    VerifyScreenSavePwdFn verifyPassword = nullptr;  // set means a password is in use
    DWORD lastPromptTick = noPromptYet;
};

extern HostState hostState;
extern SaverSettings saverSettings;

constexpr const char saverClassName[] = "WindowsScreenSaverClass";
constexpr const char saverTitle[] = "Screen Saver";
constexpr const char previewTitle[] = "Preview";
constexpr int mouseMoveThreshold = 4;
constexpr DWORD promptDebounceMs = 200;

// The saver window's timers. The animation's is SetTimer's id 0, killed by
// the value SetTimer returned, which for a window's timer is only said to be
// nonzero (1 in practice); the host's own ids stay clear of such values so
// that killing the one never kills another.
constexpr UINT_PTR displayCheckTimerId = 0x0D15;   // the display's shape, twice a second
constexpr UINT_PTR pointerTravelTimerId = 0x7A7E;  // the pointer's travel, judged once the display settled

// The exit code of a mode that faulted and was caught by the guard.
constexpr std::int32_t faultExitCode = -1;

// Entry and modes.
[[noreturn]] void hostEntry();
std::int32_t dispatchMode(HINSTANCE instance, const char* text);
HWND parseWindowHandle(const char* text);
std::int32_t runPreview(const char* text);
std::int32_t runChangePassword(const char* text);
// The window itself while it is one; null for a handle that names no window,
// one whose window is gone among them.
HWND liveWindow(HWND window);
// The owner of the dialog that /c or /a opens: the window named on the
// command line while it is one, else the foreground window while it is one,
// else none. The foreground window may belong to a launcher that closes as it
// starts the saver, and the platform opens no dialog over a dead owner; as the
// owner may still go while the dialog is prepared, the code that opens it
// checks again with liveWindow.
HWND dialogOwner(HWND named);

// Runs mode(argument) under a structured-exception guard. A fault that escapes
// it goes to UnhandledExceptionFilter first; when the filter hands it back,
// the screen-saver-running state is switched off and faultExitCode returned.
std::int32_t runGuarded(std::int32_t (*mode)(const char*), const char* argument);

// Saver window.
std::int32_t runSaverWindow(HWND parent);
// The virtual screen, every monitor's area, as the screen's clip box gives it.
RECT virtualScreen();
// Moves and sizes the full-screen window over the whole virtual screen.
void coverVirtualScreen(HWND window);
ONDELIS_PLATFORM_ENTRY LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam,
                                                       LPARAM lParam);
LRESULT defaultSaverHandling(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The animation's handler: creation, ticks and destruction; the rest goes to
// defaultSaverHandling.
LRESULT saverMessageHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// When the screen's size or monitors differ from what the full-screen saver
// last laid out, lays it out afresh as on WM_DISPLAYCHANGE and returns true.
bool followDisplayChange(HWND window);

// Password.
void setSaverRunning(int state);
void loadPasswordLibrary();
void unloadPasswordLibrary();
int verifyPasswordOnClose(HWND window);
void changePassword(HWND parent);
inline std::uint32_t tickDifference(std::uint32_t earlier, std::uint32_t later) { return later - earlier; }

// GetProcAddress's result as the function type it really has.
template <typename Function>
Function procAddress(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace ondelis
