#pragma once

// The configuration dialog: views, edits, resets and saves the settings that
// the saver offers in it (all but Span Monitors, which only a file sets).

#include <windows.h>

#include <cstdint>

#include "host/win32/host.h"

namespace ondelis {

// The modal dialog over parent (may be none): 1 after OK, 0 after Cancel, -1
// when it cannot be created.
std::int32_t runConfigDialog(HWND parent);

ONDELIS_PLATFORM_ENTRY INT_PTR CALLBACK configDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                         LPARAM lParam);

// The stored settings into the dialog's controls.
void fillSettingsControls(HWND dialog);

}  // namespace ondelis
