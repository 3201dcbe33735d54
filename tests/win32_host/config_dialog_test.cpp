// The configuration dialog against the real control.ini of this test's own
// Wine prefix.

#include <windows.h>

#include <string>

#include "host/win32/config_dialog.h"
#include "host/win32/host.h"
#include "host_check.h"
#include "resource_ids.h"

namespace ondelis {
namespace host_tests {

// The dialog, modeless from the same template, against the real control.ini
// of this test's own Wine prefix.
struct ConfigFile {
    // Used just for the deletions; write() and read() pass the bare name "control.ini", which the
    // profile functions look up in the Windows directory, so both reach the same file.
    std::string path;
    ConfigFile() {
        char directory[MAX_PATH];
        GetWindowsDirectoryA(directory, MAX_PATH);
        path = std::string(directory) + "\\control.ini";
        // A key left by an earlier run would show up in the dialog in place of its default. With
        // no file there the call fails, and the result is ignored.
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

// CreateDialogParamA runs no message loop of its own and returns once WM_INITDIALOG is handled.
// The file must therefore be written before this call, and the caller ends the dialog with
// DestroyWindow.
HWND openDialog() {
    hostState.hostInstance = GetModuleHandleA(nullptr);
    return CreateDialogParamA(hostState.hostInstance, MAKEINTRESOURCEA(IDD_CONFIG), nullptr, configDialogProc,
                              0);
}

// A sent message returns after the dialog procedure has handled it, so the file can be checked on
// the next line.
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
    // The rows sit on both sides of the limits: aberration 2 is saved but 2.01 is not, defocus 20
    // but not 20.5, and 0.05 is taken for both while 0 is refused. A refused text leaves the
    // default in the file. Text after a valid number is saved with it, as in "1.5 waves". The last
    // number, 3000000000, becomes 3000000000 - 4294967296 = -1294967296 as a signed value.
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
        // Made anew on each pass, so a refused value can't fall back on what the case before it
        // saved.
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
        // Stays in the file until the end of this block, where it proves that Cancel saved
        // nothing.
        file.write("Enlarge Factor", "-5");
        file.write("Display Illustration", "0");
        file.write("Defocus", "3.5");
        HWND dialog = openDialog();
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LINEAR), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LOGARITHM), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_ILLUSTRATION), BST_UNCHECKED);
        // The number is shown unsigned: -5 becomes 4294967296 - 5 = 4294967291.
        EXPECT_TEXT(controlText(dialog, IDC_ENLARGE), "4294967291");
        EXPECT_TEXT(controlText(dialog, IDC_DEFOCUS), "3.5");
        // No Aberration was written above, so the control shows the default.
        EXPECT_TEXT(controlText(dialog, IDC_ABERRATION), "2.0");

        // Standard fills in the defaults, Cancel writes nothing.
        press(dialog, IDC_STANDARD);
        EXPECT_TEXT(controlText(dialog, IDC_ENLARGE), "10");
        EXPECT_TEXT(controlText(dialog, IDC_DEFOCUS), "5.0");
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LINEAR), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_ILLUSTRATION), BST_CHECKED);
        press(dialog, IDCANCEL);
        // The control showed 10 when Cancel was pressed, yet the file keeps its old value, and
        // Aberration is still absent although the dialog displayed one.
        EXPECT_TEXT(file.read("Enlarge Factor"), "-5");
        EXPECT_TEXT(file.read("Aberration"), "<none>");
        DestroyWindow(dialog);
    }
    {
        // Standard, then OK: the six defaults.
        ConfigFile file;
        // Values other than the defaults, so the result below can't come from a Standard button
        // that does nothing.
        file.write("Linear", "1");
        file.write("Defocus", "9");
        HWND dialog = openDialog();
        press(dialog, IDC_STANDARD);
        press(dialog, IDOK);
        const char* keys[] = {"Linear",  "Logarithm", "Enlarge Factor", "Display Illustration",
                              "Defocus", "Aberration"};
        const char* values[] = {"0", "1", "10", "1", "5.0", "2.0"};
        // Keys and values pair up by index. OK writes all six, including the four that the file
        // did not hold before.
        for (int i = 0; i < 6; ++i) EXPECT_TEXT(file.read(keys[i]), values[i]);
        DestroyWindow(dialog);
    }
}

// The longest texts the file holds, 127 bytes, survive an OK with nothing
// typed, byte for byte.
void dialogKeepsTextsOfFullLength() {
    ConfigFile file;
    // 4 + 123 = 127 bytes here and 2 + 125 = 127 below. Both start with a number inside the
    // accepted range, so OK keeps the text and does not put the default in its place.
    const std::string aberration = "1.5 " + std::string(123, 'w');
    const std::string defocus = "7 " + std::string(125, 'm');
    file.write("Aberration", aberration.c_str());
    file.write("Defocus", defocus.c_str());
    HWND dialog = openDialog();
    // Checked before OK, so a text cut short on loading is told apart from one cut short on
    // saving.
    EXPECT_TEXT(controlText(dialog, IDC_ABERRATION), aberration);
    press(dialog, IDOK);
    EXPECT_EQ(file.read("Aberration").size(), 127u);
    EXPECT_TEXT(file.read("Aberration"), aberration);
    EXPECT_TEXT(file.read("Defocus"), defocus);
    DestroyWindow(dialog);
}

}  // namespace host_tests
}  // namespace ondelis
