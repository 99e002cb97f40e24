#pragma once

#include "app/source_choice.h"
#include "platform/activation_source.h"
#include "platform/dialogs.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace kestrelbay {

// The tray's way to ask: an alert whose last button, the one Escape and
// closing choose, changes nothing.
bool askInAlert(Dialogs& dialogs, const SourceQuestion& question);

// The watch's way to ask: on its terminal, input; with nobody there it says
// so on out, and the answer is no. interrupt, readable, ends the question
// with a no (see askOnTerminal).
bool askInTerminal(int input, std::ostream& out, const SourceQuestion& question, int interrupt = -1);

// Says why the choice started no source: on errors, and in an alert when
// dialogs are given (the tray's) and the user has not just answered. The
// process's exit status.
int tellNoSource(const SourceChoice& choice, std::ostream& errors, Dialogs* dialogs);

// What the tray or the watch adds to the source it runs.
struct SourceFront {
    // The desktop is gone; the event loop ends with 1.
    std::function<void(const std::string& message)> lost;
    // Recording paused or goes on; the message is on errors already.
    std::function<void(const std::string& message)> paused = nullptr;
    std::function<void(const std::string& message)> resumed = nullptr;
    // The source runs and the event loop is about to.
    std::function<void()> running = nullptr;
    // Ends what observes the source, before the source itself ends.
    std::function<void()> stopObserving = nullptr;
};

// Runs the started source under the Qt event loop until the loop ends, or
// until the desktop is lost (at once, too: then the loop never runs). Then
// the observers go first and the source after them, while the application
// still runs: the source may take back over the bus what it left in the
// desktop (a KWin script). The exit status: 1 when the desktop went away,
// the event loop's otherwise.
int runSource(std::unique_ptr<ActivationSource> source, std::ostream& errors, const SourceFront& front);

} // namespace kestrelbay
