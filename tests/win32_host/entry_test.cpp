// The command line's window handles, the tick clock and the fault guard.

#include <windows.h>

#include <intrin.h>

#include <cstdint>
#include <cstring>

#include "host/win32/host.h"
#include "host_check.h"

namespace ondelis {
namespace host_tests {

std::uintptr_t handleValue(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

void windowHandlesAreLeadingDecimalDigits() {
    struct Case {
        const char* text;
        std::uint32_t handle;
    };
    const Case cases[] = {
        {"1234", 1234},    {"0001234", 1234}, {"12x34", 12}, {"", 0},     {"abc", 0},
        {" 12", 0},        {"-5", 0},         {"+5", 0},     {"0x1F", 0}, {"4294967295", 4294967295u},
        {"4294967296", 0},  // 32-bit arithmetic wraps
        {"4294967297", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(handleValue(parseWindowHandle(c.text)), c.handle);
}

void tickDifferenceSurvivesTheWrap() {
    EXPECT_EQ(tickDifference(1000, 1150), 150u);
    EXPECT_EQ(tickDifference(0xFFFFFF9Cu, 50), 150u);  // 100 before the wrap, 50 after
    EXPECT_EQ(tickDifference(5, 5), 0u);
}

// ---------------------------------------------------------------------------

std::int32_t faultingMode(const char*) {
    volatile int* nowhere = nullptr;
    return *nowhere;
}

std::int32_t answeringMode(const char* text) { return static_cast<std::int32_t>(std::strlen(text)); }

LRESULT CALLBACK faultingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP + 1) faultingMode(nullptr);
    return DefWindowProcA(window, message, wParam, lParam);
}

// A fault in a window procedure reaches the guard through the platform's
// message dispatch.
std::int32_t faultInWindowProcMode(const char*) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = faultingWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "OndelisFaultTest";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "OndelisFaultTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    PostMessageA(window, WM_APP + 1, 0, 0);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 7;
}

// Stands in for the platform's report: counts the faults and hands each
// back to the guard.
int faultsReported = 0;
LONG WINAPI reportFault(EXCEPTION_POINTERS*) {
    ++faultsReported;
    return EXCEPTION_EXECUTE_HANDLER;
}

void faultGuardReturnsTheFaultCode() {
    LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(reportFault);
    const DWORD chainBefore = __readfsdword(0);
    EXPECT_EQ(runGuarded(answeringMode, "abc"), 3);
    EXPECT_EQ(runGuarded(faultingMode, ""), faultExitCode);
    EXPECT_EQ(__readfsdword(0), chainBefore);
    // The guard is whole again after a fault.
    EXPECT_EQ(runGuarded(faultingMode, ""), faultExitCode);
    EXPECT_EQ(runGuarded(answeringMode, "abcde"), 5);
    EXPECT_EQ(runGuarded(faultInWindowProcMode, ""), faultExitCode);
    EXPECT_EQ(__readfsdword(0), chainBefore);
    EXPECT_EQ(faultsReported, 3);
    SetUnhandledExceptionFilter(previous);
}

}  // namespace host_tests
}  // namespace ondelis
