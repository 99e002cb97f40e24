#pragma once

#include "platform/activation_source.h"
#include "platform/session_environment.h"
#include "platform/socket_poller.h"
#include "platform/status_panel.h"

#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrelbay {

// What a source may use while it starts.
struct SourceContext {
    const SessionEnvironment& session;
    std::ostream& warnings;
    SocketPoller& poller; // drives the sources that own a connection
    // The tray instance, one per session, owns what we leave in the desktop
    // under fixed names and may show dialogs. A watch runs beside it: it
    // takes names of its own and says everything on warnings.
    bool besideTray = false;
};

// One way of learning which application is active, and the sessions it serves.
struct SourceCandidate {
    std::string name;     // for messages: "X11", "Wayland toplevel protocols", ...
    std::string supports; // the sessions it serves, for the user
    std::function<bool(const SessionEnvironment&)> fits;
    // Whether start needs the QApplication (D-Bus, Qt objects) to exist first.
    bool needsApplication = false;
    // The started source, or nothing and the reason in error.
    std::function<std::unique_ptr<ActivationSource>(const SourceContext& context, std::string& error)> start;
    // Where this desktop can show our item when no tray hosts it; none where it cannot.
    std::function<std::unique_ptr<StatusPanel>(std::ostream& warnings)> statusPanel{};
};

// The candidates that fit the session, in the order they are tried.
std::vector<const SourceCandidate*> candidatesFor(const SessionEnvironment& session,
                                                  std::span<const SourceCandidate> candidates);

// The exit status when a source waits for the user; 2 is "nothing fits".
inline constexpr int sourceNeedsUserStatus = 3;
// The exit status when the desktop refuses the source for good (GNOME keeps
// our extension off), so nothing the user can do in Kestrelbay helps.
inline constexpr int sourceRefusedStatus = 4;
// The exit status when the source needs a change in the desktop that the
// user did not agree to (or could not be asked about): nothing was changed.
inline constexpr int sourceDeclinedStatus = 5;

// Thrown by a start function whose source fits the session but can run only
// after the user has done something (logged in again, turned it on). It has
// told the user already; no other source is tried, none would be right.
class SourceNeedsUser : public std::runtime_error {
  public:
    explicit SourceNeedsUser(const std::string& what, int exitStatus = sourceNeedsUserStatus)
        : std::runtime_error(what), exitStatus_(exitStatus) {}
    int exitStatus() const { return exitStatus_; }

  private:
    int exitStatus_;
};

struct SourceChoice {
    std::unique_ptr<ActivationSource> source;
    std::string message; // why nothing was chosen, for the user
    int exitStatus = 2;  // when nothing was chosen
    std::string name{};  // the chosen source's, for messages
    // The chosen source's desktop panel, made by the tray instance only.
    std::function<std::unique_ptr<StatusPanel>(std::ostream& warnings)> statusPanel{};
};

// Starts the first candidate that fits and starts; a source counts only once
// it has started. prepareApplication runs once, before the first candidate
// that needs the application.
SourceChoice chooseSource(const SourceContext& context, std::span<const SourceCandidate> candidates,
                          const std::function<void()>& prepareApplication);

// The one place that knows every source this build has, in order of preference.
std::span<const SourceCandidate> knownSources();

} // namespace kestrelbay
