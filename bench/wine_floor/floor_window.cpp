// The floor under the saver's share of a core under Wine: a bare full-screen
// window with the saver's 10 ms timer and its yield before each step, and,
// built with ONDELIS_FLOOR_DRAWS_LINE=1, one 678-pixel column drawn a tick
// through a DIB section kept for the window's life, as the saver draws its
// lines. Run beside the saver by bench/saver_cpu_share.py, which passes /s;
// the arguments are not read.

#include <windows.h>

#include <cstdint>

namespace {

constexpr bool drawsLine = ONDELIS_FLOOR_DRAWS_LINE != 0;
constexpr int columnLength = 678;
HDC windowDc = nullptr;
HDC columnDc = nullptr;
std::uint32_t* columnBits = nullptr;
int tick = 0;

void keepColumnBitmap(HWND window) {
    windowDc = GetDC(window);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = -columnLength;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    columnBits = static_cast<std::uint32_t*>(bits);
    columnDc = CreateCompatibleDC(windowDc);
    SelectObject(columnDc, bitmap);
}

void drawColumn() {
    if (!columnBits) return;
    GdiFlush();
    for (int k = 0; k < columnLength; ++k)
        columnBits[k] = static_cast<std::uint32_t>(tick * 7 + k) & 0xFFFFFFu;
    BitBlt(windowDc, tick % 1000, 40, 1, columnLength, columnDc, 0, 0, SRCCOPY);
}

LRESULT CALLBACK floorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            if (drawsLine) keepColumnBitmap(window);
            SetTimer(window, 0, 10, nullptr);
            return 0;
        case WM_TIMER:
            Sleep(0);
            if (drawsLine) drawColumn();
            ++tick;
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = floorWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "OndelisFloor";
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassA(&windowClass);
    CreateWindowExA(WS_EX_TOPMOST, "OndelisFloor", "Floor", WS_POPUP | WS_VISIBLE, 0, 0,
                    GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance,
                    nullptr);
    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
