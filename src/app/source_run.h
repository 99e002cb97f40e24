#pragma once

#include "app/source_choice.h"
#include "platform/dialogs.h"

#include <ostream>
#include <string>

namespace kestrelbay {

// The tray's way to ask: an alert whose last button, the one Escape and
// closing choose, changes nothing.
bool askInAlert(Dialogs& dialogs, const SourceQuestion& question);

// The watch's way to ask: on its terminal, input; with nobody there it says
// so on out, and the answer is no.
bool askInTerminal(int input, std::ostream& out, const SourceQuestion& question);

// Says why the choice started no source: on errors, and in an alert when
// dialogs are given (the tray's) and the user has not just answered. The
// process's exit status.
int tellNoSource(const SourceChoice& choice, std::ostream& errors, Dialogs* dialogs);

} // namespace kestrelbay
