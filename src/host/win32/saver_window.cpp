// The saver window: full screen and topmost, or a child inside the preview
// window of the display control panel; its message loop, and the rules that
// close it on input.

#include <cstdlib>

#include "host/win32/host.h"
#include "resource_ids.h"

namespace ondelis {

namespace {

void postCloseRequest(HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); }

// The pointer's travel waits this long for news of a display change.
constexpr UINT travelSettleMs = 250;
bool travelPending = false;  // a later move must not put the judgement off again

void hideCursor() { SetCursor(nullptr); }

// Held by a full-screen start from its look for a running saver until its own
// window exists, so that of two starts at once exactly one makes a window
// and the other finds it. The name has no backslash, which the Windows 98
// family does not take.
constexpr const char* saverStartMutexName = "Ondelis.SaverStart";

// A start that hangs while holding the lock must not keep every later one
// from running.
constexpr DWORD saverStartWaitMs = 10000;

HANDLE lockSaverStart() {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, saverStartMutexName);
    if (!mutex) return nullptr;
    const DWORD waited = WaitForSingleObject(mutex, saverStartWaitMs);
    // An abandoned lock is owned all the same.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return mutex;
    CloseHandle(mutex);
    return nullptr;
}

void unlockSaverStart(HANDLE mutex) {
    if (!mutex) return;
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

}  // namespace

RECT virtualScreen() {
    HDC screen = GetDC(nullptr);
    RECT box = {};
    GetClipBox(screen, &box);
    ReleaseDC(nullptr, screen);
    return box;
}

void coverVirtualScreen(HWND window) {
    const RECT box = virtualScreen();
    SetWindowPos(window, HWND_TOPMOST, box.left, box.top, box.right - box.left, box.bottom - box.top,
                 SWP_NOACTIVATE);
}

std::int32_t runSaverWindow(HWND parent) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = hostWindowProc;
    windowClass.hInstance = hostState.hostInstance;
    windowClass.hIcon = LoadIconA(hostState.hostInstance, MAKEINTRESOURCEA(IDI_SAVER));
    windowClass.hCursor = nullptr;  // the pointer shows only what SetCursor sets
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = saverClassName;

    int x = 0, y = 0, width = 0, height = 0;
    DWORD style = 0, exStyle = 0;
    HANDLE startLock = nullptr;
    const char* title = nullptr;
    if (parent) {
        RECT client = {};
        GetClientRect(parent, &client);
        width = client.right;
        height = client.bottom;
        style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
        hostState.previewMode = 1;
        title = previewTitle;
    } else {
        const RECT box = virtualScreen();
        x = box.left;
        y = box.top;
        width = box.right - box.left;
        height = box.bottom - box.top;
        style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        exStyle = WS_EX_TOPMOST;
        title = saverTitle;

        startLock = lockSaverStart();
        HWND running = FindWindowA(saverClassName, saverTitle);
        if (running && IsWindow(running)) {
            unlockSaverStart(startLock);
            SetForegroundWindow(running);
            return 0;
        }
        loadPasswordLibrary();
    }

    hostState.autoPlayMessage = hostState.onWindows9x ? RegisterWindowMessageA("QueryCancelAutoPlay") : 0;

    if (RegisterClassA(&windowClass))
        hostState.saverWindow = CreateWindowExA(exStyle, saverClassName, title, style, x, y, width, height,
                                                parent, nullptr, hostState.hostInstance, nullptr);
    // From here a second start finds this window.
    unlockSaverStart(startLock);

    // Without a window no loop runs, and the run failed.
    std::int32_t result = -1;
    if (hostState.saverWindow) {
        if (!hostState.previewMode) SetForegroundWindow(hostState.saverWindow);
        MSG message = {};
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        result = static_cast<std::int32_t>(message.wParam);
    }
    unloadPasswordLibrary();
    return result;
}

ONDELIS_PLATFORM_ENTRY LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam,
                                                       LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // Keys must reach the saver as keys, not as input-method
            // composition; the library is used only if already loaded.
            hostState.imeModule = GetModuleHandleA("IMM32.DLL");
            if (hostState.imeModule) {
                hostState.imeAssociate =
                    procAddress<ImmAssociateContextFn>(hostState.imeModule, "ImmAssociateContext");
                if (hostState.imeAssociate)
                    hostState.savedInputContext = hostState.imeAssociate(window, nullptr);
            }
            GetCursorPos(&hostState.startCursorPos);
            if (!hostState.previewMode) hideCursor();
            return saverMessageHandler(window, message, wParam, lParam);

        case WM_DESTROY:
            if (hostState.imeModule && hostState.imeAssociate && hostState.savedInputContext)
                hostState.imeAssociate(window, hostState.savedInputContext);
            PostQuitMessage(0);
            return saverMessageHandler(window, message, wParam, lParam);

        case WM_SETTEXT:  // the title is what the platform looks for; it stays
            return 0;

        case WM_PAINT:
            if (hostState.closeAllowed) return DefWindowProcA(window, message, wParam, lParam);
            if (!hostState.previewMode) hideCursor();
            return saverMessageHandler(window, message, wParam, lParam);

        case WM_HELP:
        case WM_CONTEXTMENU:
            // In the control panel these belong to the preview's parent.
            // WM_HELP's lParam points to a HELPINFO, which only a sent message
            // carries: the platform refuses to post it.
            if (hostState.previewMode) {
                HWND owner = GetParent(window);
                if (owner && IsWindow(owner)) {
                    const WPARAM ownerHandle = reinterpret_cast<WPARAM>(owner);
                    if (message == WM_HELP)
                        SendMessageA(owner, message, ownerHandle, lParam);
                    else
                        PostMessageA(owner, message, ownerHandle, lParam);
                }
                return 1;
            }
            return saverMessageHandler(window, message, wParam, lParam);

        case WM_TIMER:
            if (wParam == pointerTravelTimerId) {
                KillTimer(window, pointerTravelTimerId);
                travelPending = false;
                if (hostState.closeAllowed || followDisplayChange(window)) return 0;
                return saverMessageHandler(window, WM_MOUSEMOVE, 0, 0);
            }
            if (hostState.closeAllowed) return 0;
            Sleep(0);  // let input in before a long step
            return saverMessageHandler(window, message, wParam, lParam);

        case WM_SYSCOMMAND:
            // Task switching and a second screen-saver start must not leave
            // the full-screen saver; the whole wParam is compared.
            if (!hostState.previewMode &&
                (wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW || wParam == SC_SCREENSAVE))
                return 0;
            return saverMessageHandler(window, message, wParam, lParam);

        case WM_MOUSEMOVE:
            // A monitor that goes away takes the pointer with it to another:
            // that travel is no user's, and the new layout starts from it.
            // The system may tell of the new monitors a moment after the
            // pointer moved, so travel that would close the saver is judged
            // once that moment has passed.
            if (!hostState.previewMode && !hostState.closeAllowed) {
                if (followDisplayChange(window)) return 0;
                POINT now = hostState.startCursorPos;
                GetCursorPos(&now);
                if (std::abs(now.x - hostState.startCursorPos.x) + std::abs(now.y - hostState.startCursorPos.y) >
                    mouseMoveThreshold) {
                    if (!travelPending) SetTimer(window, pointerTravelTimerId, travelSettleMs, nullptr);
                    travelPending = true;
                    return 0;
                }
            }
            [[fallthrough]];
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (hostState.closeAllowed) return DefWindowProcA(window, message, wParam, lParam);
            return saverMessageHandler(window, message, wParam, lParam);

        default:
            return saverMessageHandler(window, message, wParam, lParam);
    }
}

LRESULT defaultSaverHandling(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!hostState.previewMode && !hostState.closeAllowed) {
        if (message == WM_CLOSE) {
            if (hostState.onWindows9x && !verifyPasswordOnClose(window)) {
                // Refused: the saver stays, and travel counts from here.
                GetCursorPos(&hostState.startCursorPos);
                return 0;
            }
        } else if (message == WM_APP && hostState.onWindows9x) {
            // Sent by verifyPasswordOnClose: the prompt itself.
            return hostState.verifyPassword ? hostState.verifyPassword(window) : 1;
        } else if (!hostState.passwordCheckActive) {
            switch (message) {
                case WM_SHOWWINDOW:
                    if (wParam) hideCursor();
                    break;
                case WM_ACTIVATEAPP:
                    if (wParam == 0) postCloseRequest(window);
                    break;
                case WM_SETCURSOR:
                    hideCursor();
                    return 1;
                case WM_POWER:
                    if (wParam == PWR_CRITICALRESUME) postCloseRequest(window);
                    break;
                case WM_MOUSEMOVE: {
                    // Screen coordinates from the cursor, not the message's
                    // client coordinates; slow drift adds up.
                    POINT now = hostState.startCursorPos;
                    GetCursorPos(&now);
                    if (std::abs(now.x - hostState.startCursorPos.x) +
                            std::abs(now.y - hostState.startCursorPos.y) >
                        mouseMoveThreshold) {
                        postCloseRequest(window);
                        hostState.startCursorPos = now;
                    }
                    break;
                }
                case WM_KEYDOWN:
                case WM_SYSKEYDOWN:
                case WM_LBUTTONDOWN:
                case WM_RBUTTONDOWN:
                case WM_MBUTTONDOWN:
                case WM_POWERBROADCAST:
                    postCloseRequest(window);
                    break;
                default:
                    break;
            }
        }
    }
    if (hostState.autoPlayMessage != 0 && message == hostState.autoPlayMessage) {
        // Nonzero tells the sender to cancel AutoPlay: a protected saver
        // must not let a disc start programs behind it.
        postCloseRequest(window);
        return hostState.verifyPassword ? 1 : 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace ondelis
