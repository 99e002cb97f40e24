#pragma once

#include <windows.h>

namespace kestrelbay {

// Our windows are plain windows, not dialogs, and the message loop is the
// application's: so each control handles the keys a dialog would itself.
// Tab and Shift+Tab move to the next and previous control that takes the
// focus; Enter on a button presses it; Escape sends the parent WM_COMMAND
// with IDCANCEL; Ctrl with a letter sends the parent `shortcutMessage` with
// the upper-case letter in wParam (none when `shortcutMessage` is 0), and
// the control handles the key itself (Ctrl+C copies) when the parent
// answers 0.
void handleDialogKeys(HWND control, UINT shortcutMessage = 0);

} // namespace kestrelbay
