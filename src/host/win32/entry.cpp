// Process entry: the command line names one mode, and its result becomes the
// exit code.

#include "host/win32/config_dialog.h"
#include "host/win32/host.h"

namespace ondelis {

HostState hostState;

namespace {

const char* skipBlanks(const char* text) {
    while (*text == ' ') ++text;
    return text;
}

// Blanks, '-' and '/' in any mix, then one mode letter in either case.
std::int32_t runMode(const char* text) {
    for (;; ++text) {
        switch (static_cast<signed char>(*text)) {
            case ' ':
            case '-':
            case '/':
                continue;
            case '\0':
                return runConfigDialog(nullptr);
            case 's':
            case 'S':
                return runSaverWindow(nullptr);
            case 'p':
            case 'P':
            case 'l':
            case 'L':
                return runPreview(skipBlanks(text + 1));
            case 'c':
            case 'C': {
                ++text;
                return runConfigDialog(dialogOwner(*text == ':' ? parseWindowHandle(text + 1) : nullptr));
            }
            case 'a':
            case 'A':
                if (!hostState.onWindows9x) return -1;
                return runChangePassword(skipBlanks(text + 1));
            default:  // also a tab, and every byte of 0x80 and above
                return -1;
        }
    }
}

}  // namespace

HWND parseWindowHandle(const char* text) {
    std::uint32_t value = 0;  // wraps like the platform's 32-bit handles
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10u + static_cast<std::uint32_t>(*text - '0');
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
}

std::int32_t runPreview(const char* text) {
    HWND parent = parseWindowHandle(text);
    if (!parent || !IsWindow(parent)) return -1;
    return runSaverWindow(parent);
}

HWND liveWindow(HWND window) { return window && IsWindow(window) ? window : nullptr; }

HWND dialogOwner(HWND named) {
    if (liveWindow(named)) return named;
    return liveWindow(GetForegroundWindow());
}

std::int32_t runChangePassword(const char* text) {
    changePassword(dialogOwner(parseWindowHandle(text)));
    return 0;
}

std::int32_t dispatchMode(HINSTANCE instance, const char* text) {
    hostState.hostInstance = instance;
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;  // 148
    hostState.onWindows9x = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    return runGuarded(runMode, text);
}

void hostEntry() {
    const char* text = GetCommandLineA();
    // The program name, quoted or not; CharNextA keeps a double-byte
    // character whole.
    if (*text == '"') {
        text = CharNextA(text);
        while (*text != '\0' && *text != '"') text = CharNextA(text);
        if (*text == '"') text = CharNextA(text);
    } else if (static_cast<unsigned char>(*text) > ' ') {
        while (static_cast<unsigned char>(*text) > ' ') text = CharNextA(text);
    }
    while (*text != '\0' && static_cast<unsigned char>(*text) <= ' ') text = CharNextA(text);
    ExitProcess(static_cast<UINT>(dispatchMode(GetModuleHandleA(nullptr), text)));
}

}  // namespace ondelis
