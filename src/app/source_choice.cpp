/*
 * Picks the source for a session by starting candidates in list order until one settles the
 * matter. chooseSource walks what candidatesFor lets through and stops at the first that yields a
 * source or needs the user. A null source adds a line to the failures and the walk goes on. If it
 * runs out, those lines go into the message that unsupportedMessage builds.
 */
#include "app/source_choice.h"

namespace kestrelbay {
namespace {

std::string orNone(const std::string& value) {
    return value.empty() ? "(unset)" : value;
}

std::string unsupportedMessage(const SessionEnvironment& session, std::span<const SourceCandidate> candidates,
                               const std::string& failures) {
    std::string message =
        "Kestrelbay cannot watch the active application in this session (XDG_SESSION_TYPE=" +
        orNone(session.sessionType) + ", WAYLAND_DISPLAY=" + orNone(session.waylandDisplay) +
        ", DISPLAY=" + orNone(session.display) + ", XDG_CURRENT_DESKTOP=" + orNone(session.currentDesktop) +
        ").\n";
    message += failures;
    message += "Supported:\n";
    // Lists the full set, not just the candidates that fit, so the user sees which sessions would
    // work.
    for (const SourceCandidate& candidate : candidates)
        message += "  - " + candidate.supports + "\n";
    return message;
}

} // namespace

std::vector<const SourceCandidate*> candidatesFor(const SessionEnvironment& session,
                                                  std::span<const SourceCandidate> candidates) {
    // The pointers refer into the caller's span, so its storage must outlive the result.
    std::vector<const SourceCandidate*> fitting;
    for (const SourceCandidate& candidate : candidates)
        if (candidate.fits(session))
            fitting.push_back(&candidate);
    return fitting;
}

SourceChoice chooseSource(const SourceContext& context, std::span<const SourceCandidate> candidates,
                          const std::function<void()>& prepareApplication) {
    std::string failures;
    bool applicationReady = false;
    for (const SourceCandidate* candidate : candidatesFor(context.session, candidates)) {
        if (candidate->needsApplication && !applicationReady) {
            prepareApplication();
            applicationReady = true;
        }
        std::string error;
        SourceStart start = candidate->start(context, error);
        if (UserNeeded* needed = std::get_if<UserNeeded>(&start))
            return std::move(*needed);
        if (std::unique_ptr<ActivationSource>& source = std::get<std::unique_ptr<ActivationSource>>(start))
            return StartedSource{std::move(source), candidate->name, candidate->statusPanel};
        // With the name "X11" and an empty error, the line reads "X11: could not start", indented
        // by two spaces.
        failures += "  " + candidate->name + ": " + (error.empty() ? "could not start" : error) + "\n";
    }
    // Still empty when no candidate fitted, and then the heading stays out too.
    if (!failures.empty())
        failures = "Tried:\n" + failures;
    return SourceUnsupported{unsupportedMessage(context.session, candidates, failures)};
}

} // namespace kestrelbay
