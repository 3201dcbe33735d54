// The animation's message handler: window creation, timer ticks and window
// destruction go to the portable animation; everything else back to the host.

#include "host/win32/gdi_surface.h"
#include "host/win32/host.h"
#include "host/win32/profile_store.h"

namespace ondelis {

SaverSettings saverSettings;
ScreenLayout screenLayout;
AnimationState animationState;

namespace {

GdiSurface windowSurface;
Animation animation{saverSettings, screenLayout, animationState};

// The user's aberration text as the caption draws it. The settings file and
// the dialog hold it in the system's ANSI code page; the caption is UTF-8. A
// byte becomes at most one UTF-16 unit and that at most three UTF-8 bytes.
char aberrationCaptionText[3 * settingsTextSize];

void convertAnsiToUtf8(const char* ansi, char (&utf8)[3 * settingsTextSize]) {
    utf8[0] = '\0';
    wchar_t wide[settingsTextSize];
    if (MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, static_cast<int>(settingsTextSize)) <= 0) return;
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, static_cast<int>(sizeof utf8), nullptr, nullptr) <= 0)
        utf8[0] = '\0';
}

}  // namespace

LRESULT saverMessageHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            loadSettingsNames();
            Win32SettingsStore store(settingsFile, userSettingsFile);
            loadSettings(saverSettings, store, settingsSection);
            convertAnsiToUtf8(saverSettings.aberrationText, aberrationCaptionText);
            animation.aberrationCaptionText = aberrationCaptionText;
            windowSurface.attach(GetDC(window));
            RECT client = {};
            GetClientRect(window, &client);
            animationCreate(animation, windowSurface, client.right - client.left, client.bottom - client.top,
                            pickRandomTerm());
            animationState.timerId = static_cast<std::uint32_t>(SetTimer(window, 0, timerPeriodMs, nullptr));
            return 0;
        }
        case WM_TIMER:
            animationTick(animation);
            return 0;
        case WM_DESTROY:
            windowSurface.detach();
            ReleaseDC(window, windowSurface.dc());
            animationDestroy(animation);
            KillTimer(window, animationState.timerId);
            return 0;
        default:
            return defaultSaverHandling(window, message, wParam, lParam);
    }
}

}  // namespace ondelis
