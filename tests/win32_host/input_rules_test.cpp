// The input rules that close the saver, the window procedure's table, the
// preview's help and the password outside the Windows 98 family.

#include <windows.h>

#include "host/win32/host.h"
#include "host_check.h"

namespace ondelis {
namespace host_tests {

// The input rules, on a bare window standing in for the saver window.
struct InputRig {
    HWND window;
    InputRig() {
        // The handlers under test read this global state, so each rig starts from zeroed flags,
        // and the destructor clears whatever the test set.
        hostState = HostState{};
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "OndelisInputTest";
        // From the second rig on this fails because the class already exists; the window is then
        // created from the first registration.
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "OndelisInputTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
    }
    ~InputRig() {
        DestroyWindow(window);
        hostState = HostState{};
    }
    // Takes one WM_CLOSE out of the queue, so the next call reports a new request and not the old
    // one. The message is never dispatched, and the window outlives it.
    bool closeRequested() {
        MSG message;
        return PeekMessageA(&message, window, WM_CLOSE, WM_CLOSE, PM_REMOVE) != 0;
    }
};

void inputRulesPostCloseRequests() {
    struct Case {
        UINT message;
        WPARAM wParam;
        bool closes;
    };
    const Case cases[] = {
        {WM_KEYDOWN, 'A', true},    {WM_SYSKEYDOWN, VK_MENU, true}, {WM_LBUTTONDOWN, 0, true},
        {WM_RBUTTONDOWN, 0, true},  {WM_MBUTTONDOWN, 0, true},      {WM_ACTIVATEAPP, 0, true},
        {WM_ACTIVATEAPP, 1, false}, {WM_POWER, 1, false},           {WM_POWER, 2, false},
        {WM_POWER, 3, true},        {WM_POWERBROADCAST, 7, true},   {WM_KEYUP, 'A', false},
        {WM_LBUTTONUP, 0, false},
    };
    for (const Case& c : cases) {
        InputRig rig;
        defaultSaverHandling(rig.window, c.message, c.wParam, 0);
        // When this fails, the "got" number is the message that was tried, not the answer, so that
        // the row can be found.
        expect(rig.closeRequested() == c.closes, "close request", c.message, c.closes, __LINE__);

        // Neither a preview, nor a saver already closing, nor one whose
        // prompt is open posts anything.
        for (int* flag : {&hostState.previewMode, &hostState.closeAllowed, &hostState.passwordCheckActive}) {
            *flag = 1;
            defaultSaverHandling(rig.window, c.message, c.wParam, 0);
            expect(!rig.closeRequested(), "close request with a flag set", c.message, 0, __LINE__);
            *flag = 0;
        }
    }
    InputRig rig;
    // A nonzero answer to WM_SETCURSOR stops further cursor handling.
    EXPECT_EQ(defaultSaverHandling(rig.window, WM_SETCURSOR, 0, 0), 1);
}

void mouseTravelIsCountedFromTheStart() {
    InputRig rig;
    SetCursorPos(100, 100);
    // Read back instead of assumed, as the system may keep the cursor from reaching the position
    // asked for.
    GetCursorPos(&hostState.startCursorPos);
    const POINT start = hostState.startCursorPos;
    // 3 + 1 = 4, which is not yet more than 4. The start must stay where it was: counted from
    // here, the next move would be just 1 and would not close.
    SetCursorPos(start.x + 3, start.y + 1);
    // The message carries no position, so the travel has to come from the cursor itself.
    defaultSaverHandling(rig.window, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(rig.closeRequested(), false);
    SetCursorPos(start.x + 3, start.y + 2);  // 5 in all: more than 4
    defaultSaverHandling(rig.window, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(rig.closeRequested(), true);
    // The request moves the start to the point where it was made.
    EXPECT_EQ(hostState.startCursorPos.x, start.x + 3);
    EXPECT_EQ(hostState.startCursorPos.y, start.y + 2);
    // Travel now counts from there.
    SetCursorPos(start.x + 1, start.y + 1);  // 2 + 1 back
    defaultSaverHandling(rig.window, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(rig.closeRequested(), false);
}

void windowProcFiltersByItsTable() {
    InputRig rig;
    // The text is swallowed: the call answers 0 and the title stays empty. The "?" below shows
    // that GetWindowTextA did write its result.
    EXPECT_EQ(hostWindowProc(rig.window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("changed")), 0);
    char title[16] = "?";
    GetWindowTextA(rig.window, title, sizeof title);
    EXPECT_TEXT(title, "");

    // Once the close is allowed, input goes straight to the platform.
    hostState.closeAllowed = 1;
    // The same key posts a close request while the flag is 0.
    hostWindowProc(rig.window, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(rig.closeRequested(), false);
    EXPECT_EQ(hostWindowProc(rig.window, WM_TIMER, 0, 0), 0);
}

void previewPassesHelpToItsParent() {
    InputRig parent;
    // Needs the class that the parent's rig registered, so the rig comes first.
    HWND child = CreateWindowExA(0, "OndelisInputTest", "", WS_CHILD, 0, 0, 5, 5, parent.window, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    // Set after the rig is made, because its constructor clears the state.
    hostState.previewMode = 1;
    EXPECT_EQ(hostWindowProc(child, WM_CONTEXTMENU, 0, 0x00050006), 1);
    MSG message = {};
    EXPECT_EQ(PeekMessageA(&message, parent.window, WM_CONTEXTMENU, WM_CONTEXTMENU, PM_REMOVE) != 0, true);
    // The message arrives with the parent's handle in place of the 0 that was passed in, while the
    // position in lParam is unchanged.
    EXPECT_EQ(message.wParam, reinterpret_cast<WPARAM>(parent.window));
    EXPECT_EQ(message.lParam, 0x00050006);
    DestroyWindow(child);
}

void outsideTheNineXFamilyNothingOfThePasswordRuns() {
    InputRig rig;  // onWindows9x stays 0
    loadPasswordLibrary();
    // The rig cleared both pointers, so null here means that the call above loaded nothing.
    EXPECT_EQ(hostState.passwordModule == nullptr, true);
    EXPECT_EQ(hostState.verifyPassword == nullptr, true);
    defaultSaverHandling(rig.window, WM_APP, 0, 0);  // goes to the platform
    EXPECT_EQ(hostState.closeAllowed, 0);
}

}  // namespace host_tests
}  // namespace ondelis
