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

}  // namespace

LRESULT saverMessageHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            loadSettingsNames();
            Win32ProfileStore store(settingsFile);
            loadSettings(saverSettings, store, settingsSection);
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
            ReleaseDC(window, windowSurface.dc());
            animationDestroy(animation);
            KillTimer(window, animationState.timerId);
            return 0;
        default:
            return defaultSaverHandling(window, message, wParam, lParam);
    }
}

}  // namespace ondelis
