#pragma once

#include "platform/dialogs.h"

#include <cstddef>
#include <string>

namespace kestrelbay {

// An alert as a message box, where task dialogs are missing (common
// controls before version 6): a message box cannot name its buttons, so
// its standard ones stand for the alert's in order, and its text says which
// is which.
enum class StandardButtons { Ok, OkCancel, YesNoCancel };
enum class StandardAnswer { Ok, Cancel, Yes, No };

struct MessageBoxAlert {
    StandardButtons buttons;
    std::string text;
};

// One button: OK. Two: OK and Cancel. Three or more: Yes, No and Cancel,
// with Cancel for the last, as closing the box also answers Cancel; the
// buttons between the second and the last cannot be offered.
MessageBoxAlert messageBoxAlertFor(const Alert& alert);

// The alert's result for the standard button pressed (Dialogs::firstButton
// and up); Cancel, also from Escape or the close box, is the last button.
int alertResultFor(StandardAnswer answer, std::size_t buttonCount);

} // namespace kestrelbay
