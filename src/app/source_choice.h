#pragma once

#include "platform/activation_source.h"
#include "platform/linux/session_environment.h"
#include "platform/linux/socket_poller.h"
#include "platform/status_panel.h"

#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kestrelbay {

// A change a source would make in the desktop, put to the user before anything changes.
struct SourceQuestion {
    std::string title;   // the question
    std::string details; // what will change, and what follows
    std::string accept;  // the name of the button that goes ahead: "Install", "Turn On"
};

// What a source may use while it starts.
struct SourceContext {
    const SessionEnvironment& session;
    std::ostream& warnings;
    SocketPoller& poller; // drives the sources that own a connection
    // The tray instance, one per session, owns what we leave in the desktop
    // under fixed names. A watch runs beside it: it takes names of its own
    // and says everything on warnings.
    bool besideTray = false;
    // Asks the user, in the way of the instance that starts; true to go ahead.
    // Without it nobody can be asked, and nothing changes.
    std::function<bool(const SourceQuestion&)> ask = nullptr;
};

// The exit status when no source fits or starts.
inline constexpr int sourceUnsupportedStatus = 2;
// The exit status when a source waits for the user.
inline constexpr int sourceNeedsUserStatus = 3;
// The exit status when the desktop refuses the source for good (GNOME keeps
// our extension off), so nothing the user can do in Kestrelbay helps.
inline constexpr int sourceRefusedStatus = 4;
// The exit status when the source needs a change in the desktop that the
// user did not agree to (or could not be asked about): nothing was changed.
inline constexpr int sourceDeclinedStatus = 5;

// A source that fits the session but can run only after the user has done
// something (logged in again, turned it on). No other source is tried: none
// would be right.
struct UserNeeded {
    std::string title;   // what happened, in a line
    std::string details; // and what is left for the user to do
    int exitStatus = sourceNeedsUserStatus;
    // The user has just answered a question about it: telling them again
    // would only repeat their answer.
    bool justAnswered = false;
};

// What starting one candidate came to: its source, or the user is needed. A
// null source means it did not start, with the reason in the start's error.
using SourceStart = std::variant<std::unique_ptr<ActivationSource>, UserNeeded>;

// One way of learning which application is active, and the sessions it serves.
struct SourceCandidate {
    std::string name;     // for messages: "X11", "Wayland toplevel protocols", ...
    std::string supports; // the sessions it serves, for the user
    std::function<bool(const SessionEnvironment&)> fits;
    // Whether start needs the QApplication (D-Bus, Qt objects) to exist first.
    bool needsApplication = false;
    std::function<SourceStart(const SourceContext& context, std::string& error)> start;
    // Where this desktop can show our item when no tray hosts it; none where it cannot.
    std::function<std::unique_ptr<StatusPanel>(std::ostream& warnings)> statusPanel{};
};

// The candidates that fit the session, in the order they are tried.
std::vector<const SourceCandidate*> candidatesFor(const SessionEnvironment& session,
                                                  std::span<const SourceCandidate> candidates);

struct StartedSource {
    std::unique_ptr<ActivationSource> source;
    std::string name; // the candidate's, for messages
    // The source's desktop panel, made by the tray instance only.
    std::function<std::unique_ptr<StatusPanel>(std::ostream& warnings)> statusPanel{};
};

// Nothing fits the session, or nothing that fits started.
struct SourceUnsupported {
    std::string message; // what was tried and what is supported, for the user
    int exitStatus = sourceUnsupportedStatus;
};

using SourceChoice = std::variant<StartedSource, UserNeeded, SourceUnsupported>;

// Starts the first candidate that fits and starts; a source counts only once
// it has started, and the first that needs the user ends the choice.
// prepareApplication runs once, before the first candidate that needs the
// application.
SourceChoice chooseSource(const SourceContext& context, std::span<const SourceCandidate> candidates,
                          const std::function<void()>& prepareApplication);

// The one place that knows every source this build has, in order of preference.
std::span<const SourceCandidate> knownSources();

} // namespace kestrelbay
