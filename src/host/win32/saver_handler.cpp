// The animation's message handler: window creation, timer ticks and window
// destruction go to the portable animation; everything else back to the host.
// A full-screen saver runs one animation per monitor, all drawn through the
// window's one DC, each into its monitor's part of the window.

#include <algorithm>

#include "host/common/random_source.h"
#include "host/win32/gdi_surface.h"
#include "host/win32/host.h"
#include "host/win32/profile_store.h"

namespace ondelis {

SaverSettings saverSettings;

namespace {

// Monitors past this many stay black; no desktop comes near it.
constexpr int maxMonitors = 16;

// Sent to a per-monitor aware window when its resolution changes; older
// headers lack it.
constexpr UINT dpiChangedMessage = 0x02E0;

// One monitor's pictures: its own layout, animation, first term and caption
// font, in its own part of the window.
struct MonitorScene {
    ScreenLayout layout;
    AnimationState state;
    GdiSurface surface;
    HFONT captionFont = nullptr;  // null: the stock system font
    Animation animation{saverSettings, layout, state};
};

MonitorScene* scenes[maxMonitors];
int sceneCount = 0;
bool scenesShareDc = false;  // then each tick hands the DC from scene to scene
HDC windowDc = nullptr;
UINT_PTR animationTimer = 0;

// Not every system tells a window when a monitor comes or goes or the screen
// changes size (Wine sends nothing when the X server's outputs change), so
// the full-screen saver also looks twice a second.
constexpr UINT displayCheckMs = 500;
struct DisplayShape {
    RECT screen;
    RECT monitors[maxMonitors];
    int count;
};
DisplayShape displayShape = {};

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

// The functions of several monitors and of per-monitor resolution, found at
// run time: Windows 95 has neither, Windows before 8.1 not the second.
using EnumDisplayMonitorsFn = BOOL(WINAPI*)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
using MonitorFromWindowFn = HMONITOR(WINAPI*)(HWND, DWORD);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
constexpr int effectiveDpi = 0;  // MDT_EFFECTIVE_DPI

struct MonitorArea {
    RECT rect;  // in screen coordinates
    HMONITOR monitor;
};

struct MonitorList {
    MonitorArea areas[maxMonitors];
    int count;
};

ONDELIS_PLATFORM_ENTRY BOOL CALLBACK collectMonitor(HMONITOR monitor, HDC, LPRECT rect, LPARAM data) {
    auto* list = reinterpret_cast<MonitorList*>(data);
    if (list->count < maxMonitors) list->areas[list->count++] = MonitorArea{*rect, monitor};
    return TRUE;
}

// Every monitor's area; none where the system knows one screen only. The
// function is looked up once, as this runs on every pointer move and twice a
// second.
void listMonitors(MonitorList& list) {
    static HMODULE user = GetModuleHandleA("user32.dll");
    static EnumDisplayMonitorsFn enumDisplayMonitors =
        user ? procAddress<EnumDisplayMonitorsFn>(user, "EnumDisplayMonitors") : nullptr;
    list.count = 0;
    if (enumDisplayMonitors)
        enumDisplayMonitors(nullptr, nullptr, collectMonitor, reinterpret_cast<LPARAM>(&list));
}

HMONITOR monitorOf(HWND window) {
    HMODULE user = GetModuleHandleA("user32.dll");
    auto monitorFromWindow = user ? procAddress<MonitorFromWindowFn>(user, "MonitorFromWindow") : nullptr;
    return monitorFromWindow ? monitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY) : nullptr;
}

int monitorDpi(HMONITOR monitor, HDC dc) {
    static HMODULE shcore = LoadLibraryA("shcore.dll");
    static GetDpiForMonitorFn getDpiForMonitor =
        shcore ? procAddress<GetDpiForMonitorFn>(shcore, "GetDpiForMonitor") : nullptr;
    UINT x = 0, y = 0;
    if (monitor && getDpiForMonitor && getDpiForMonitor(monitor, effectiveDpi, &x, &y) == S_OK && y > 0)
        return clampDpi(y);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    return dpi > 0 ? clampDpi(dpi) : referenceDpi;
}

int cellHeight(HDC dc, HGDIOBJ font) {
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics = {};
    const BOOL measured = GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    return measured ? metrics.tmHeight : 0;
}

// The stock system font's average character width at 96 DPI, in its cell of
// captionCellHeight rows. The caption font keeps that shape at every size.
constexpr int referenceAverageCharWidth = 7;

// The caption font for a monitor of dpi: the stock system font at 96 DPI
// where its cell fits the text rectangle, so such a screen shows what it
// always has; otherwise the dialog font's face in the system font's weight,
// its cell the band's share and never taller than the rectangle, and its
// average width as much of its cell as the stock font's is at 96 DPI. The
// stock font is no choice at any other resolution, even the system's own: its
// glyphs may grow taller with it and stay as wide, which squeezes the
// captions sideways.
HFONT captionFontFor(HDC dc, int dpi, int band) {
    const int room = band - 2;
    HGDIOBJ stock = GetStockObject(SYSTEM_FONT);
    if (dpi == referenceDpi && cellHeight(dc, stock) <= room) return nullptr;
    LOGFONTW face = {};
    if (!GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face)) return nullptr;
    LOGFONTW system = {};
    if (GetObjectW(stock, sizeof system, &system)) face.lfWeight = system.lfWeight;
    face.lfCharSet = DEFAULT_CHARSET;
    face.lfQuality = DEFAULT_QUALITY;
    int height = captionCellHeightAt(dpi);
    for (int attempt = 0; attempt < 8 && height > 0; ++attempt) {
        face.lfHeight = height;  // positive: the whole cell
        face.lfWidth = 0;
        HFONT font = CreateFontIndirectW(&face);
        if (!font) return nullptr;
        const int cell = cellHeight(dc, font);
        if (cell > 0 && cell <= room) {
            // The width follows the cell the face really gave, which may
            // be a row short of the one asked for.
            face.lfWidth = std::max(1, cell * referenceAverageCharWidth / captionCellHeight);
            HFONT shaped = CreateFontIndirectW(&face);
            const int shapedCell = shaped ? cellHeight(dc, shaped) : 0;
            if (shapedCell > 0 && shapedCell <= room) {
                DeleteObject(font);
                return shaped;
            }
            if (shaped) DeleteObject(shaped);
            return font;
        }
        DeleteObject(font);
        height -= std::max(1, cell - room);
    }
    return nullptr;
}

// The window's parts that monitors show, in client coordinates; one part,
// the whole client area, for the preview, a spanning saver or a system that
// knows one screen only.
int sceneAreas(HWND window, RECT (&rects)[maxMonitors], HMONITOR (&monitors)[maxMonitors]) {
    RECT client = {};
    GetClientRect(window, &client);
    MonitorList list = {};
    if (!hostState.previewMode && !saverSettings.spanMonitors) listMonitors(list);
    int count = 0;
    for (int i = 0; i < list.count; ++i) {
        RECT rect = list.areas[i].rect;
        MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&rect), 2);
        RECT shown = {};
        if (!IntersectRect(&shown, &rect, &client)) continue;
        // A monitor that the window only partly covers still gets its whole
        // layout; what lies off the window is clipped.
        rects[count] = rect;
        monitors[count] = list.areas[i].monitor;
        ++count;
    }
    if (count == 0) {
        rects[0] = client;
        monitors[0] = monitorOf(window);
        count = 1;
    }
    return count;
}

DisplayShape currentDisplayShape() {
    DisplayShape shape = {};
    shape.screen = virtualScreen();
    MonitorList list = {};
    listMonitors(list);
    shape.count = list.count;
    for (int i = 0; i < list.count; ++i) shape.monitors[i] = list.areas[i].rect;
    return shape;
}

bool sameShape(const DisplayShape& a, const DisplayShape& b) {
    if (!EqualRect(&a.screen, &b.screen) || a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i)
        if (!EqualRect(&a.monitors[i], &b.monitors[i])) return false;
    return true;
}

void startScenes(HWND window) {
    RECT rects[maxMonitors];
    HMONITOR monitors[maxMonitors];
    const int count = sceneAreas(window, rects, monitors);
    RECT client = {};
    GetClientRect(window, &client);
    scenesShareDc = count > 1 || !EqualRect(&rects[0], &client);

    std::uint32_t randoms[maxMonitors];
    std::int32_t terms[maxMonitors];
    for (int i = 0; i < count; ++i) randoms[i] = randomValue();
    pickDistinctTerms(randoms, count, terms);

    for (int i = 0; i < count; ++i) {
        auto* scene = new MonitorScene;
        scenes[sceneCount++] = scene;
        const int width = rects[i].right - rects[i].left;
        const int height = rects[i].bottom - rects[i].top;
        const int dpi = monitorDpi(monitors[i], windowDc);
        scene->captionFont = captionFontFor(windowDc, dpi, captionBandHeightAt(dpi));
        scene->surface.attach(windowDc);
        scene->surface.setCaptionFont(scene->captionFont);
        scene->animation.aberrationCaptionText = aberrationCaptionText;
        if (scenesShareDc) {
            scene->surface.setArea(rects[i].left, rects[i].top, width, height);
            scene->surface.takeOver();
        }
        animationCreate(scene->animation, scene->surface, width, height, terms[i], dpi);
    }
}

void stopScenes() {
    HFONT fonts[maxMonitors];
    for (int i = 0; i < sceneCount; ++i) {
        MonitorScene* scene = scenes[i];
        if (scenesShareDc) scene->surface.takeOver();
        animationDestroy(scene->animation);
        scene->surface.detach();
        fonts[i] = scene->captionFont;
        scenes[i] = nullptr;
        delete scene;
    }
    // The fonts go once none of them is selected.
    SelectObject(windowDc, GetStockObject(SYSTEM_FONT));
    SetViewportOrgEx(windowDc, 0, 0, nullptr);
    SelectClipRgn(windowDc, nullptr);
    for (int i = 0; i < sceneCount; ++i)
        if (fonts[i]) DeleteObject(fonts[i]);
    sceneCount = 0;
}

}  // namespace

bool followDisplayChange(HWND window) {
    if (hostState.previewMode || windowDc == nullptr) return false;
    const DisplayShape now = currentDisplayShape();
    if (sameShape(now, displayShape)) {
        // The screen may have settled after the window was last placed, or a
        // move during the change may not have taken: the window is placed
        // again, and the monitors start afresh only once it covers the
        // screen. A placement the system refuses costs one call a check.
        RECT placed = {};
        GetWindowRect(window, &placed);
        if (EqualRect(&placed, &now.screen)) return false;
        coverVirtualScreen(window);
        GetWindowRect(window, &placed);
        if (!EqualRect(&placed, &now.screen)) return false;
    }
    saverMessageHandler(window, WM_DISPLAYCHANGE, 0, 0);
    return true;
}

LRESULT saverMessageHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            loadSettingsNames();
            Win32SettingsStore store(settingsFile, userSettingsFile);
            loadSettings(saverSettings, store, settingsSection);
            convertAnsiToUtf8(saverSettings.aberrationText, aberrationCaptionText);
            windowDc = GetDC(window);
            startScenes(window);
            animationTimer = SetTimer(window, 0, timerPeriodMs, nullptr);
            if (!hostState.previewMode) {
                displayShape = currentDisplayShape();
                SetTimer(window, displayCheckTimerId, displayCheckMs, nullptr);
            }
            return 0;
        }
        case WM_TIMER:
            if (wParam == displayCheckTimerId) {
                followDisplayChange(window);
                return 0;
            }
            // One line on every monitor.
            for (int i = 0; i < sceneCount; ++i) {
                if (scenesShareDc) scenes[i]->surface.takeOver();
                animationTick(scenes[i]->animation);
            }
            return 0;
        case WM_DISPLAYCHANGE:
        case dpiChangedMessage:
            // A new size or resolution, or a monitor added or removed: the
            // window covers the new screen and every monitor starts afresh.
            if (hostState.previewMode) return defaultSaverHandling(window, message, wParam, lParam);
            stopScenes();
            // The shape is taken before the window is placed, so that a change
            // still settling shows at the next check.
            displayShape = currentDisplayShape();
            coverVirtualScreen(window);
            {
                RECT client = {};
                GetClientRect(window, &client);
                FillRect(windowDc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            }
            startScenes(window);
            // The pointer may have been moved off a monitor that went away.
            GetCursorPos(&hostState.startCursorPos);
            return 0;
        case WM_DESTROY:
            stopScenes();
            ReleaseDC(window, windowDc);
            windowDc = nullptr;
            KillTimer(window, animationTimer);
            if (!hostState.previewMode) KillTimer(window, displayCheckTimerId);
            return 0;
        default:
            return defaultSaverHandling(window, message, wParam, lParam);
    }
}

}  // namespace ondelis
