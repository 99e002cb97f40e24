#include "app/source_choice.h"
#include "platform/cosmic/cosmic_toplevels.h"
#include "platform/gnome/extension_setup.h"
#include "platform/gnome/gnome_shell_source.h"
#include "platform/gnome/gnome_status_panel.h"
#include "platform/kwin/kwin_activation_source.h"
#include "platform/wayland/wayland_toplevel_source.h"
#include "platform/wlroots/wlroots_toplevels.h"
#include "platform/x11/x11_activation_source.h"

#include <QDBusConnection>

#include <array>

namespace kestrelbay {
namespace {

bool isX11Session(const SessionEnvironment& session) {
    return !session.isWayland() && !session.display.empty();
}

std::unique_ptr<ActivationSource> startX11(const SourceContext& context, std::string& error) {
    return X11ActivationSource::connect(context.session.display.c_str(), context.poller, context.warnings,
                                        error);
}

// The Wayland protocols that tell which window is active, in order of
// preference: the first the compositor advertises is the one used.
constexpr std::array<const ToplevelProtocol*, 2> toplevelProtocols{&wlrootsToplevels, &cosmicToplevels};

// One connection and one registry roundtrip tell which protocol the
// compositor offers; the source of that protocol goes on on the same connection.
std::unique_ptr<ActivationSource> startWaylandProtocols(const SourceContext& context, std::string& error) {
    if (context.session.waylandDisplay.empty()) {
        // libwayland would guess "wayland-0", which may be someone else's compositor.
        error = "WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    std::unique_ptr<WaylandConnection> connection =
        WaylandConnection::connect(context.session.waylandDisplay.c_str(), error);
    if (!connection)
        return nullptr;
    for (const ToplevelProtocol* protocol : toplevelProtocols)
        if (protocol->isOffered(*connection))
            return WaylandToplevelSource::start(std::move(connection), *protocol, context.poller, error);
    error = "the compositor offers none of the protocols looked for:";
    for (const ToplevelProtocol* protocol : toplevelProtocols)
        error += std::string(protocol == toplevelProtocols.front() ? " " : "; ") + protocol->name;
    return nullptr;
}

bool isPlasmaWayland(const SessionEnvironment& session) {
    return session.isWayland() && session.desktopIs("KDE");
}

std::unique_ptr<ActivationSource> startKWin(const SourceContext& context, std::string& error) {
    KWinActivationSource::Options options;
    options.besideTray = context.besideTray;
    return KWinActivationSource::start(QDBusConnection::sessionBus(), context.session.runtimeDirectory,
                                       context.warnings, error, std::move(options));
}

bool isGnomeWayland(const SessionEnvironment& session) {
    return session.isWayland() && session.desktopIs("GNOME");
}

// Our Shell extension must be active first; when it is not, the user is
// asked before anything changes in their GNOME, hears what was done and
// what is left for them, and Kestrelbay records nothing.
SourceStart startGnomeShell(const SourceContext& context, std::string& error) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const gnome::AskUser ask = [&context](const gnome::SetupProposal& proposal) {
        return context.ask && context.ask(SourceQuestion{proposal.title, proposal.details, proposal.accept});
    };
    const std::optional<gnome::SetupResult> setup =
        gnome::ensureExtensionActive(bus, gnome::ExtensionFiles::besideExecutable(), ask, error);
    if (!setup)
        return std::unique_ptr<ActivationSource>();
    if (!setup->ready) {
        if (setup->declined)
            return UserNeeded{setup->title, setup->details, sourceDeclinedStatus, true};
        // A watch's status does not tell a Shell that refuses us from one
        // that waits for a login: its standard error says which.
        const bool refused = setup->shellRefuses && !context.besideTray;
        return UserNeeded{setup->title, setup->details,
                          refused ? sourceRefusedStatus : sourceNeedsUserStatus};
    }
    // Window titles and pids are for a watch to print; the tray records applications.
    return gnome::GnomeShellSource::start(bus, context.warnings, context.besideTray, error);
}

} // namespace

std::span<const SourceCandidate> knownSources() {
    // Desktop-specific sources come before the Wayland protocols.
    static const std::array<SourceCandidate, 4> sources{{
        {"KWin script", "KDE Plasma sessions on Wayland (KWin)", isPlasmaWayland, true, startKWin},
        {"GNOME Shell", "GNOME on Wayland, through Kestrelbay's GNOME Shell extension (GNOME 43 and later)",
         isGnomeWayland, true, startGnomeShell,
         [](std::ostream& warnings) -> std::unique_ptr<StatusPanel> {
             return std::make_unique<gnome::GnomeStatusPanel>(QDBusConnection::sessionBus(), warnings);
         }},
        {"X11", "X11 sessions with an EWMH window manager", isX11Session, false, startX11},
        {"Wayland toplevel protocols",
         "Wayland compositors with wlr-foreign-toplevel-management (sway, Hyprland, labwc, river, Wayfire, "
         "niri), and COSMIC",
         [](const SessionEnvironment& session) { return session.isWayland(); }, false, startWaylandProtocols},
    }};
    return sources;
}

} // namespace kestrelbay
