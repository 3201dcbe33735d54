// Tests of the Windows host's own code, run under Wine on a private display
// and prefix (see run_under_wine.sh). Each group is a function; a failed
// check prints what it saw and the run ends nonzero.

#include <windows.h>

#include <intrin.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/win32/config_dialog.h"
#include "host/win32/gdi_surface.h"
#include "host/win32/host.h"
#include "host/win32/profile_store.h"
#include "../animation/pixel_line_cases.h"
#include "resource_ids.h"

using namespace ondelis;

namespace {

int failures = 0;

void expect(bool ok, const char* what, long long actual, long long expected, int line) {
    if (ok) return;
    ++failures;
    std::printf("  line %d: %s: got %lld, want %lld\n", line, what, actual, expected);
}

void expectText(const std::string& actual, const std::string& expected, const char* what, int line) {
    if (actual == expected) return;
    ++failures;
    std::printf("  line %d: %s: got \"%s\", want \"%s\"\n", line, what, actual.c_str(), expected.c_str());
}

// Each side is evaluated once: some checks have side effects.
template <typename Actual, typename Expected>
void expectEq(const Actual& actual, const Expected& expected, const char* what, int line) {
    expect((long long)actual == (long long)expected, what, (long long)actual, (long long)expected, line);
}

#define EXPECT_EQ(actual, expected) expectEq((actual), (expected), #actual, __LINE__)
#define EXPECT_TEXT(actual, expected) expectText((actual), (expected), #actual, __LINE__)

std::uintptr_t handleValue(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

// ---------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------

// A 32-bit memory bitmap that a GdiSurface draws on.
struct MemoryCanvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;

    MemoryCanvas(int width, int height) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        previous = SelectObject(dc, bitmap);
        std::memset(bits, 0, static_cast<std::size_t>(width) * height * 4);
    }
    ~MemoryCanvas() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
};

void gdiSurfaceFollowsTheDeviceRules() {
    MemoryCanvas canvas(64, 40);
    GdiSurface surface;
    surface.attach(canvas.dc);

    surface.setPixel(3, 4, 0x00123456);
    EXPECT_EQ(canvas.at(3, 4), 0x00123456u);
    surface.setPixel(-1, 0, colorWhite);  // off the area: nothing, and no fault
    EXPECT_EQ(canvas.at(0, 0), 0u);

    // A line paints its start and not its end.
    const PenHandle cyan = surface.createPen(colorCyan);
    EXPECT_EQ(cyan != 0, true);
    surface.selectPen(cyan);
    surface.moveTo(10, 5);
    surface.lineTo(10, 15);
    int painted = 0;
    for (int y = 0; y < 40; ++y) painted += canvas.at(10, y) == colorCyan;
    EXPECT_EQ(painted, 10);
    EXPECT_EQ(canvas.at(10, 5), colorCyan);
    EXPECT_EQ(canvas.at(10, 15), 0u);
    // The end became the current position.
    surface.lineTo(14, 15);
    EXPECT_EQ(canvas.at(10, 15), colorCyan);
    EXPECT_EQ(canvas.at(14, 15), 0u);

    // Outline by the pen, fill by the brush, over left .. right - 1, top .. bottom - 1.
    surface.selectWhitePen();
    surface.selectBlackBrush();
    surface.rectangle(20, 0, 40, 19);
    EXPECT_EQ(canvas.at(20, 0), colorWhite);
    EXPECT_EQ(canvas.at(39, 18), colorWhite);
    EXPECT_EQ(canvas.at(30, 9), colorBlack);
    EXPECT_EQ(canvas.at(40, 18), 0u);
    EXPECT_EQ(canvas.at(39, 19), 0u);

    surface.selectBlackPen();
    surface.deletePen(cyan);
}

// One call for a line of pixels sets what the raster's table expects, and
// so does a setPixel() per pixel: the colours in their order and the pixels
// off the bitmap left out.
void gdiPixelLineSetsWhatSetPixelSets() {
    using namespace pixel_line_cases;
    for (const PixelLineCase& c : cases) {
        const std::vector<Color> colors = colorsOf(c);
        const std::vector<Color> expected = expectedArea(c);
        MemoryCanvas line(areaWidth, areaHeight), pixels(areaWidth, areaHeight);
        GdiSurface lineSurface, pixelSurface;
        lineSurface.attach(line.dc);
        pixelSurface.attach(pixels.dc);
        lineSurface.setPixelLine(c.x, c.y, c.axis, colors.data(), c.count);
        const bool row = c.axis == LineAxis::row;
        for (int k = 0; k < c.count; ++k) {
            const long long x = static_cast<long long>(c.x) + (row ? k : 0);
            const long long y = static_cast<long long>(c.y) + (row ? 0 : k);
            if (x <= INT_MAX && y <= INT_MAX)
                pixelSurface.setPixel(static_cast<int>(x), static_cast<int>(y), colors[static_cast<std::size_t>(k)]);
        }
        int lineDiffers = 0, pixelsDiffer = 0;
        for (int y = 0; y < areaHeight; ++y)
            for (int x = 0; x < areaWidth; ++x) {
                const Color want = expected[static_cast<std::size_t>(y * areaWidth + x)];
                lineDiffers += line.at(x, y) != want;
                pixelsDiffer += pixels.at(x, y) != want;
            }
        EXPECT_EQ(lineDiffers, 0);
        EXPECT_EQ(pixelsDiffer, 0);
    }
}

// The UTF-8 text shows as the same glyphs as its UTF-16 form, whatever the
// code page; the cells are filled with the background colour.
void gdiSurfaceDrawsGreekText() {
    const char utf8[] = "\xCF\x81 \xCF\x88 \xCE\xA8 \xCE\xBB \xCF\x80";  // ρ ψ Ψ λ π
    wchar_t wide[] = L"\x03C1 \x03C8 \x03A8 \x03BB \x03C0";
    const TextRect rect = {0, 0, 120, 18};

    MemoryCanvas drawn(120, 20), reference(120, 20), questionMarks(120, 20);
    GdiSurface surface;
    surface.attach(drawn.dc);
    surface.selectSystemFont();
    surface.setBackgroundColor(0x00000080);
    surface.setTextColor(colorYellow);
    surface.drawText(utf8, rect);

    for (MemoryCanvas* canvas : {&reference, &questionMarks}) {
        SelectObject(canvas->dc, GetStockObject(SYSTEM_FONT));
        SetBkColor(canvas->dc, 0x00000080);
        SetTextColor(canvas->dc, colorYellow);
    }
    RECT box = {rect.left, rect.top, rect.right, rect.bottom};
    const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    DrawTextExW(reference.dc, wide, -1, &box, flags, nullptr);
    wchar_t asQuestionMarks[] = L"? ? ? ? ?";
    DrawTextExW(questionMarks.dc, asQuestionMarks, -1, &box, flags, nullptr);

    int differing = 0, differingFromQuestionMarks = 0, yellow = 0, background = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 120; ++x) {
            differing += drawn.at(x, y) != reference.at(x, y);
            differingFromQuestionMarks += drawn.at(x, y) != questionMarks.at(x, y);
            yellow += drawn.at(x, y) == colorYellow;
            background += drawn.at(x, y) == 0x00000080;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(differingFromQuestionMarks > 0, true);
    EXPECT_EQ(yellow > 0, true);
    EXPECT_EQ(background > 0, true);
}

void gdiSurfaceLeavesALongTextWhole() {
    MemoryCanvas canvas(40, 20);
    GdiSurface surface;
    surface.attach(canvas.dc);
    char text[] = "a caption far too wide for its narrow rectangle";
    surface.drawText(text, TextRect{0, 0, 30, 18});
    EXPECT_TEXT(text, "a caption far too wide for its narrow rectangle");
    EXPECT_EQ(canvas.at(35, 9), 0u);  // clipped to the rectangle
}

// ---------------------------------------------------------------------------

std::string temporaryFile(const char* name) {
    char directory[MAX_PATH];
    GetTempPathA(MAX_PATH, directory);
    std::string path = std::string(directory) + name;
    DeleteFileA(path.c_str());
    return path;
}

void profileStoreUsesThePrivateProfile() {
    const std::string path = temporaryFile("ondelis-store-test.ini");
    Win32ProfileStore store(path.c_str());
    EXPECT_EQ(store.readInt("S", "Missing", 10), 10);
    char text[16] = "untouched";
    EXPECT_EQ(store.readString("S", "Missing", "5.0", text, sizeof text), 3u);
    EXPECT_TEXT(text, "5.0");

    EXPECT_EQ(store.writeString("S", "Number", "-15"), true);
    EXPECT_EQ(store.writeString("S", "Text", "1.5 waves"), true);
    EXPECT_EQ(store.readInt("S", "Number", 0), -15);
    char cut[5];
    EXPECT_EQ(store.readString("S", "Text", "", cut, sizeof cut), 4u);
    EXPECT_TEXT(cut, "1.5 ");
    EXPECT_EQ(store.readString("S", "Text", "", cut, 0), 0u);
    DeleteFileA(path.c_str());
}

// The two settings files side by side in a fresh folder of the temporary
// directory; "missing" names a folder that is never created.
struct SettingsFiles {
    std::string folder, shared, user;
    SettingsFiles() {
        folder = temporaryFile("ondelis-layers");
        RemoveDirectoryA((folder + "\\user\\Ondelis").c_str());
        RemoveDirectoryA((folder + "\\user").c_str());
        RemoveDirectoryA(folder.c_str());
        CreateDirectoryA(folder.c_str(), nullptr);
        shared = folder + "\\control.ini";
        user = folder + "\\user\\Ondelis\\control.ini";
    }
    ~SettingsFiles() {
        DeleteFileA(shared.c_str());
        DeleteFileA(user.c_str());
        RemoveDirectoryA((folder + "\\user\\Ondelis").c_str());
        RemoveDirectoryA((folder + "\\user").c_str());
        RemoveDirectoryA(folder.c_str());
    }
    static bool exists(const std::string& path) {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    static std::string read(const std::string& path, const char* key) {
        char value[64];
        GetPrivateProfileStringA("S", key, "<none>", value, sizeof value, path.c_str());
        return value;
    }
};

void settingsStoreReadsEachKeyFromTheUserFileFirst() {
    SettingsFiles files;
    Win32SettingsStore store(files.shared.c_str(), files.user.c_str());
    EXPECT_EQ(store.readInt("S", "Number", 10), 10);  // in neither file
    EXPECT_EQ(SettingsFiles::exists(files.user), false);

    // The user file is written by hand: the store would put these in the shared file.
    CreateDirectoryA((files.folder + "\\user").c_str(), nullptr);
    CreateDirectoryA((files.folder + "\\user\\Ondelis").c_str(), nullptr);
    WritePrivateProfileStringA("S", "Number", "7", files.shared.c_str());
    WritePrivateProfileStringA("S", "Text", "shared", files.shared.c_str());
    WritePrivateProfileStringA("S", "Empty", "3", files.shared.c_str());
    WritePrivateProfileStringA("S", "Text", "user", files.user.c_str());
    WritePrivateProfileStringA("S", "Empty", "", files.user.c_str());
    WritePrivateProfileStringA("Other", "Number", "99", files.user.c_str());
    EXPECT_EQ(store.readInt("S", "Number", 10), 7);
    char text[16];
    store.readString("S", "Text", "", text, sizeof text);
    EXPECT_TEXT(text, "user");
    // A key with an empty value is held all the same: it hides the shared one.
    EXPECT_EQ(store.readInt("S", "Empty", 10), 10);
    EXPECT_EQ(profileHoldsKey(files.user.c_str(), "S", "Empty"), true);
    EXPECT_EQ(profileHoldsKey(files.user.c_str(), "S", "Number"), false);
    EXPECT_EQ(profileHoldsKey(files.user.c_str(), "Other", "Text"), false);
    WritePrivateProfileStringA("S", "Odd", "\x01\x02", files.user.c_str());
    EXPECT_EQ(profileHoldsKey(files.user.c_str(), "S", "Odd"), true);

    // Without a per-user file the shared one is all there is.
    Win32SettingsStore sharedOnly(files.shared.c_str(), "");
    sharedOnly.readString("S", "Text", "", text, sizeof text);
    EXPECT_TEXT(text, "shared");
}

void settingsStoreWritesWhereTheNextReaderLooks() {
    {
        // The shared file takes the write and the user file's copy goes;
        // no user file is made where there was none.
        SettingsFiles files;
        Win32SettingsStore store(files.shared.c_str(), files.user.c_str());
        EXPECT_EQ(store.writeString("S", "Number", "1"), true);
        EXPECT_EQ(SettingsFiles::exists(files.user), false);
        CreateDirectoryA((files.folder + "\\user").c_str(), nullptr);
        CreateDirectoryA((files.folder + "\\user\\Ondelis").c_str(), nullptr);
        WritePrivateProfileStringA("S", "Number", "5", files.user.c_str());
        WritePrivateProfileStringA("S", "Kept", "yes", files.user.c_str());
        EXPECT_EQ(store.writeString("S", "Number", "2"), true);
        EXPECT_TEXT(SettingsFiles::read(files.shared, "Number"), "2");
        EXPECT_TEXT(SettingsFiles::read(files.user, "Number"), "<none>");
        EXPECT_TEXT(SettingsFiles::read(files.user, "Kept"), "yes");
        EXPECT_EQ(store.readInt("S", "Number", 10), 2);
        EXPECT_EQ(store.writeFailure().failed, false);
    }
    {
        // A shared file that cannot be written: the user file takes the
        // value, in folders that the write creates.
        SettingsFiles files;
        const std::string refused = files.folder + "\\missing\\control.ini";
        Win32SettingsStore store(refused.c_str(), files.user.c_str());
        EXPECT_EQ(store.writeString("S", "Number", "3"), true);
        EXPECT_TEXT(SettingsFiles::read(files.user, "Number"), "3");
        EXPECT_EQ(store.readInt("S", "Number", 10), 3);
        EXPECT_EQ(store.writeFailure().failed, false);
    }
    {
        // Neither: the first failure is kept with both reasons.
        SettingsFiles files;
        const std::string refused = files.folder + "\\missing\\control.ini";
        const std::string userRefused = files.folder + "\\missing\\deeper\\Ondelis\\control.ini";
        Win32SettingsStore store(refused.c_str(), userRefused.c_str());
        EXPECT_EQ(store.writeString("S", "Number", "4"), false);
        EXPECT_EQ(store.writeString("S", "Text", "x"), false);
        const Win32SettingsStore::WriteFailure& failure = store.writeFailure();
        EXPECT_EQ(failure.failed, true);
        EXPECT_EQ(failure.sharedRefused, true);
        EXPECT_EQ(failure.sharedError, ERROR_PATH_NOT_FOUND);
        EXPECT_EQ(failure.userRefused, true);
        EXPECT_EQ(failure.userError, ERROR_PATH_NOT_FOUND);
        Win32SettingsStore sharedOnly(refused.c_str(), "");
        EXPECT_EQ(sharedOnly.writeString("S", "Number", "4"), false);
        EXPECT_EQ(sharedOnly.writeFailure().userRefused, false);
    }
}

void settingsNamesComeFromTheResources() {
    hostState.hostInstance = GetModuleHandleA(nullptr);
    loadSettingsNames();
    EXPECT_TEXT(settingsSection, "ScreenSaver.Ondelis");
    EXPECT_TEXT(settingsFile, "control.ini");
    char description[32] = "";
    LoadStringA(hostState.hostInstance, IDS_DESCRIPTION, description, sizeof description);
    EXPECT_TEXT(description, "Ondelis");
    // The per-user file lies in the user's application data.
    char appData[MAX_PATH] = "";
    GetEnvironmentVariableA("APPDATA", appData, MAX_PATH);
    EXPECT_EQ(appData[0] != '\0', true);
    EXPECT_TEXT(userSettingsFile, std::string(appData) + "\\Ondelis\\control.ini");
}

// ---------------------------------------------------------------------------

// The dialog, modeless from the same template, against the real control.ini
// of this test's own Wine prefix.
struct ConfigFile {
    std::string path;
    ConfigFile() {
        char directory[MAX_PATH];
        GetWindowsDirectoryA(directory, MAX_PATH);
        path = std::string(directory) + "\\control.ini";
        DeleteFileA(path.c_str());
    }
    ~ConfigFile() { DeleteFileA(path.c_str()); }
    void write(const char* key, const char* value) const {
        WritePrivateProfileStringA("ScreenSaver.Ondelis", key, value, "control.ini");
    }
    std::string read(const char* key) const {
        char value[256];
        GetPrivateProfileStringA("ScreenSaver.Ondelis", key, "<none>", value, sizeof value, "control.ini");
        return value;
    }
};

HWND openDialog() {
    hostState.hostInstance = GetModuleHandleA(nullptr);
    return CreateDialogParamA(hostState.hostInstance, MAKEINTRESOURCEA(IDD_CONFIG), nullptr, configDialogProc,
                              0);
}

void press(HWND dialog, int control) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), 0); }

std::string controlText(HWND dialog, int control) {
    char text[256];
    GetDlgItemTextA(dialog, control, text, sizeof text);
    return text;
}

void dialogChecksTheTypedValuesOnOk() {
    struct Case {
        const char* aberration;
        const char* defocus;
        const char* enlarge;
        const char* savedAberration;
        const char* savedDefocus;
        const char* savedEnlarge;
    };
    const Case cases[] = {
        {"2", "20", "1", "2", "20", "1"},
        {"0.05", "0.05", "500", "0.05", "0.05", "500"},
        {"2.01", "20.5", "", "2.0", "5.0", "10"},
        {"0", "0", "0", "2.0", "5.0", "10"},
        {"-1", "-1", "-3", "2.0", "5.0", "10"},
        {"", "", "x", "2.0", "5.0", "10"},
        {"abc", "abc", "3000000000", "2.0", "5.0", "10"},  // above 2147483647: negative as signed
        {"1.5 waves", "7 mm", "25", "1.5 waves", "7 mm", "25"},
    };
    for (const Case& c : cases) {
        ConfigFile file;
        HWND dialog = openDialog();
        EXPECT_EQ(dialog != nullptr, true);
        SetDlgItemTextA(dialog, IDC_ABERRATION, c.aberration);
        SetDlgItemTextA(dialog, IDC_DEFOCUS, c.defocus);
        SetDlgItemTextA(dialog, IDC_ENLARGE, c.enlarge);
        press(dialog, IDOK);
        EXPECT_TEXT(file.read("Aberration"), c.savedAberration);
        EXPECT_TEXT(file.read("Defocus"), c.savedDefocus);
        EXPECT_TEXT(file.read("Enlarge Factor"), c.savedEnlarge);
        DestroyWindow(dialog);
    }
}

void dialogShowsTheFileAndSavesOnlyOnOk() {
    {
        ConfigFile file;
        file.write("Linear", "1");
        file.write("Logarithm", "1");
        file.write("Enlarge Factor", "-5");
        file.write("Display Illustration", "0");
        file.write("Defocus", "3.5");
        HWND dialog = openDialog();
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LINEAR), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LOGARITHM), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_ILLUSTRATION), BST_UNCHECKED);
        EXPECT_TEXT(controlText(dialog, IDC_ENLARGE), "4294967291");
        EXPECT_TEXT(controlText(dialog, IDC_DEFOCUS), "3.5");
        EXPECT_TEXT(controlText(dialog, IDC_ABERRATION), "2.0");

        // Standard fills in the defaults, Cancel writes nothing.
        press(dialog, IDC_STANDARD);
        EXPECT_TEXT(controlText(dialog, IDC_ENLARGE), "10");
        EXPECT_TEXT(controlText(dialog, IDC_DEFOCUS), "5.0");
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LINEAR), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_ILLUSTRATION), BST_CHECKED);
        press(dialog, IDCANCEL);
        EXPECT_TEXT(file.read("Enlarge Factor"), "-5");
        EXPECT_TEXT(file.read("Aberration"), "<none>");
        DestroyWindow(dialog);
    }
    {
        // Standard, then OK: the six defaults.
        ConfigFile file;
        file.write("Linear", "1");
        file.write("Defocus", "9");
        HWND dialog = openDialog();
        press(dialog, IDC_STANDARD);
        press(dialog, IDOK);
        const char* keys[] = {"Linear",  "Logarithm", "Enlarge Factor", "Display Illustration",
                              "Defocus", "Aberration"};
        const char* values[] = {"0", "1", "10", "1", "5.0", "2.0"};
        for (int i = 0; i < 6; ++i) EXPECT_TEXT(file.read(keys[i]), values[i]);
        DestroyWindow(dialog);
    }
}

// The longest texts the file holds, 127 bytes, survive an OK with nothing
// typed, byte for byte.
void dialogKeepsTextsOfFullLength() {
    ConfigFile file;
    const std::string aberration = "1.5 " + std::string(123, 'w');
    const std::string defocus = "7 " + std::string(125, 'm');
    file.write("Aberration", aberration.c_str());
    file.write("Defocus", defocus.c_str());
    HWND dialog = openDialog();
    EXPECT_TEXT(controlText(dialog, IDC_ABERRATION), aberration);
    press(dialog, IDOK);
    EXPECT_EQ(file.read("Aberration").size(), 127u);
    EXPECT_TEXT(file.read("Aberration"), aberration);
    EXPECT_TEXT(file.read("Defocus"), defocus);
    DestroyWindow(dialog);
}

// ---------------------------------------------------------------------------

// The input rules, on a bare window standing in for the saver window.
struct InputRig {
    HWND window;
    InputRig() {
        hostState = HostState{};
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "OndelisInputTest";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "OndelisInputTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
    }
    ~InputRig() {
        DestroyWindow(window);
        hostState = HostState{};
    }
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
    EXPECT_EQ(defaultSaverHandling(rig.window, WM_SETCURSOR, 0, 0), 1);
}

void mouseTravelIsCountedFromTheStart() {
    InputRig rig;
    SetCursorPos(100, 100);
    GetCursorPos(&hostState.startCursorPos);
    const POINT start = hostState.startCursorPos;
    SetCursorPos(start.x + 3, start.y + 1);
    defaultSaverHandling(rig.window, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(rig.closeRequested(), false);
    SetCursorPos(start.x + 3, start.y + 2);  // 5 in all: more than 4
    defaultSaverHandling(rig.window, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(rig.closeRequested(), true);
    EXPECT_EQ(hostState.startCursorPos.x, start.x + 3);
    EXPECT_EQ(hostState.startCursorPos.y, start.y + 2);
    // Travel now counts from there.
    SetCursorPos(start.x + 1, start.y + 1);  // 2 + 1 back
    defaultSaverHandling(rig.window, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(rig.closeRequested(), false);
}

void windowProcFiltersByItsTable() {
    InputRig rig;
    EXPECT_EQ(hostWindowProc(rig.window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("changed")), 0);
    char title[16] = "?";
    GetWindowTextA(rig.window, title, sizeof title);
    EXPECT_TEXT(title, "");

    // Once the close is allowed, input goes straight to the platform.
    hostState.closeAllowed = 1;
    hostWindowProc(rig.window, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(rig.closeRequested(), false);
    EXPECT_EQ(hostWindowProc(rig.window, WM_TIMER, 0, 0), 0);
}

void previewPassesHelpToItsParent() {
    InputRig parent;
    HWND child = CreateWindowExA(0, "OndelisInputTest", "", WS_CHILD, 0, 0, 5, 5, parent.window, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    hostState.previewMode = 1;
    EXPECT_EQ(hostWindowProc(child, WM_CONTEXTMENU, 0, 0x00050006), 1);
    MSG message = {};
    EXPECT_EQ(PeekMessageA(&message, parent.window, WM_CONTEXTMENU, WM_CONTEXTMENU, PM_REMOVE) != 0, true);
    EXPECT_EQ(message.wParam, reinterpret_cast<WPARAM>(parent.window));
    EXPECT_EQ(message.lParam, 0x00050006);
    DestroyWindow(child);
}

void outsideTheNineXFamilyNothingOfThePasswordRuns() {
    InputRig rig;  // onWindows9x stays 0
    loadPasswordLibrary();
    EXPECT_EQ(hostState.passwordModule == nullptr, true);
    EXPECT_EQ(hostState.verifyPassword == nullptr, true);
    defaultSaverHandling(rig.window, WM_APP, 0, 0);  // goes to the platform
    EXPECT_EQ(hostState.closeAllowed, 0);
}

}  // namespace

int main() {
    struct Group {
        const char* name;
        void (*run)();
    };
    const Group groups[] = {
        {"window handles", windowHandlesAreLeadingDecimalDigits},
        {"tick difference", tickDifferenceSurvivesTheWrap},
        {"fault guard", faultGuardReturnsTheFaultCode},
        {"GDI rules", gdiSurfaceFollowsTheDeviceRules},
        {"GDI pixel lines", gdiPixelLineSetsWhatSetPixelSets},
        {"GDI Greek text", gdiSurfaceDrawsGreekText},
        {"GDI long text", gdiSurfaceLeavesALongTextWhole},
        {"profile store", profileStoreUsesThePrivateProfile},
        {"settings layers", settingsStoreReadsEachKeyFromTheUserFileFirst},
        {"settings writes", settingsStoreWritesWhereTheNextReaderLooks},
        {"settings names", settingsNamesComeFromTheResources},
        {"dialog checks", dialogChecksTheTypedValuesOnOk},
        {"dialog file", dialogShowsTheFileAndSavesOnlyOnOk},
        {"dialog full-length texts", dialogKeepsTextsOfFullLength},
        {"input rules", inputRulesPostCloseRequests},
        {"mouse travel", mouseTravelIsCountedFromTheStart},
        {"window proc", windowProcFiltersByItsTable},
        {"preview help", previewPassesHelpToItsParent},
        {"password on NT", outsideTheNineXFamilyNothingOfThePasswordRuns},
    };
    for (const Group& group : groups) {
        const int before = failures;
        group.run();
        std::printf("%s %s\n", failures == before ? "ok  " : "FAIL", group.name);
    }
    std::printf("%d failed checks\n", failures);
    return failures == 0 ? 0 : 1;
}
