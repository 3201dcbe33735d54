#include "host/win32/config_dialog.h"

#include <cstdio>
#include <cstring>

#include "host/win32/host.h"
#include "host/win32/profile_store.h"
#include "resource_ids.h"
#include "settings/settings.h"

namespace ondelis {

namespace {

constexpr char aboutText[] =
    "Ondelis  S.S.\n"
    "Version " ONDELIS_VERSION "\n"
    "\n"
    "Wavefront maps, through-focus sections\n"
    "and focal-plane images of the circle-\n"
    "polynomial aberrations of a round pupil.\n"
    "\n"
    "Vovu Zozi";

bool dialogInitialised = false;

// One line of the failure message: the file and the system's words for why
// it refused.
void appendRefusal(char* text, std::size_t size, const char* file, DWORD error) {
    char reason[256] = "";
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason,
                        sizeof reason, nullptr))
        reason[0] = '\0';
    // The system's text ends in a line break.
    for (std::size_t end = std::strlen(reason);
         end > 0 && (reason[end - 1] == '\r' || reason[end - 1] == '\n');)
        reason[--end] = '\0';
    const std::size_t used = std::strlen(text);
    std::snprintf(text + used, size - used, "\n\n%s\n%s (error %lu)", file,
                  reason[0] ? reason : "Unknown error.", static_cast<unsigned long>(error));
}

// Nothing that OK saved may be lost without a word: the user is told which
// files refused and why, and the dialog stays open with the values.
void reportSaveFailure(HWND dialog, const Win32SettingsStore::WriteFailure& failure) {
    char text[2048] = "The settings could not be saved.";
    if (failure.sharedRefused) {
        // The profile functions put a file named without a directory into the
        // Windows directory.
        char shared[MAX_PATH + settingsFileSize] = "";
        if (!std::strchr(settingsFile, '\\')) {
            const UINT length = GetWindowsDirectoryA(shared, MAX_PATH);
            if (length == 0 || length >= MAX_PATH)
                shared[0] = '\0';
            else if (shared[length - 1] != '\\')
                std::strcat(shared, "\\");
        }
        std::strcat(shared, settingsFile);
        appendRefusal(text, sizeof text, shared, failure.sharedError);
    }
    if (failure.userRefused) appendRefusal(text, sizeof text, failure.userPath, failure.userError);
    MessageBoxA(dialog, text, "Ondelis", MB_OK | MB_ICONEXCLAMATION);
}

// False when the settings could not be saved; the user has been told.
bool acceptSettings(HWND dialog) {
    SaverSettings& settings = saverSettings;
    settings.linear = static_cast<std::int32_t>(IsDlgButtonChecked(dialog, IDC_LINEAR));
    settings.logarithm = static_cast<std::int32_t>(IsDlgButtonChecked(dialog, IDC_LOGARITHM));
    // Read unsigned and taken as signed: above 2147483647 counts as negative.
    settings.enlargeFactor =
        typedEnlargeFactor(static_cast<std::int32_t>(GetDlgItemInt(dialog, IDC_ENLARGE, nullptr, FALSE)));
    settings.displayIllustration = static_cast<std::int32_t>(IsDlgButtonChecked(dialog, IDC_ILLUSTRATION));
    // The whole buffer is offered, so that a 127-byte text read from the file
    // comes back whole; a text outside its range is replaced by its default.
    GetDlgItemTextA(dialog, IDC_DEFOCUS, settings.defocusText, static_cast<int>(settingsTextSize));
    setTypedDefocus(settings, settings.defocusText);
    GetDlgItemTextA(dialog, IDC_ABERRATION, settings.aberrationText, static_cast<int>(settingsTextSize));
    setTypedAberration(settings, settings.aberrationText);
    settings.exactOptics = IsDlgButtonChecked(dialog, IDC_EXACT_OPTICS) == BST_CHECKED ? 1 : 0;

    Win32SettingsStore store(settingsFile, userSettingsFile);
    saveSettings(settings, store, settingsSection);
    if (!store.writeFailure().failed) return true;
    reportSaveFailure(dialog, store.writeFailure());
    return false;
}

}  // namespace

int prepareConfigDialog(HINSTANCE) { return 1; }

std::int32_t runConfigDialog(HWND parent) {
    if (!prepareConfigDialog(hostState.hostInstance)) return 0;
    // The owner, the foreground window of a moment ago, may have gone since
    // it was chosen, and the platform creates no dialog over a dead owner:
    // then it opens with none. Should the owner go between the check and the
    // creation, the creation fails before the dialog's first message, and the
    // dialog is opened again without it.
    parent = liveWindow(parent);
    dialogInitialised = false;
    INT_PTR result =
        DialogBoxParamA(hostState.hostInstance, MAKEINTRESOURCEA(IDD_CONFIG), parent, configDialogProc, 0);
    if (result == -1 && parent && !dialogInitialised)
        result = DialogBoxParamA(hostState.hostInstance, MAKEINTRESOURCEA(IDD_CONFIG), nullptr,
                                 configDialogProc, 0);
    return static_cast<std::int32_t>(result);
}

void fillSettingsControls(HWND dialog) {
    const SaverSettings& settings = saverSettings;
    // The stored values go in as they are, not reduced to 0 or 1.
    SendDlgItemMessageA(dialog, IDC_LINEAR, BM_SETCHECK, static_cast<WPARAM>(settings.linear), 0);
    SendDlgItemMessageA(dialog, IDC_LOGARITHM, BM_SETCHECK, static_cast<WPARAM>(settings.logarithm), 0);
    SetDlgItemInt(dialog, IDC_ENLARGE, static_cast<UINT>(settings.enlargeFactor), FALSE);
    SendDlgItemMessageA(dialog, IDC_ILLUSTRATION, BM_SETCHECK,
                        static_cast<WPARAM>(settings.displayIllustration), 0);
    SetDlgItemTextA(dialog, IDC_DEFOCUS, settings.defocusText);
    SetDlgItemTextA(dialog, IDC_ABERRATION, settings.aberrationText);
    SendDlgItemMessageA(dialog, IDC_EXACT_OPTICS, BM_SETCHECK, settings.exactOptics != 0 ? BST_CHECKED : BST_UNCHECKED,
                        0);
}

ONDELIS_PLATFORM_ENTRY INT_PTR CALLBACK configDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            dialogInitialised = true;
            // Always from what the file holds now.
            loadSettingsNames();
            Win32SettingsStore store(settingsFile, userSettingsFile);
            loadSettings(saverSettings, store, settingsSection);
            fillSettingsControls(dialog);
            return TRUE;  // the platform focuses the first tab stop, OK
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    if (acceptSettings(dialog)) EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dialog, 0);
                    return TRUE;
                case IDC_STANDARD:
                    applyDefaultSettings(saverSettings);
                    fillSettingsControls(dialog);
                    return TRUE;
                case IDC_ABOUT:
                    MessageBoxA(dialog, aboutText, "Ondelis", MB_OK);
                    return FALSE;
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}

}  // namespace ondelis
