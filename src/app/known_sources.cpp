#include "app/socket_live_source.h"
#include "app/source_choice.h"
#include "platform/gnome/extension_setup.h"
#include "platform/gnome/gnome_shell_source.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/x11/x11_activation_source.h"

#include <array>

namespace kestrelbay {
namespace {

bool isX11Session(const SessionEnvironment& session) {
    return !session.isWayland() && !session.display.empty();
}

std::unique_ptr<LiveSource> startX11(const SessionEnvironment& session, std::ostream& warnings,
                                     std::string& error) {
    std::string reason;
    std::unique_ptr<X11ActivationSource> source =
        X11ActivationSource::connect(session.display.c_str(), warnings, reason);
    if (!source) {
        error = reason;
        return nullptr;
    }
    return std::make_unique<SocketLiveSource<X11ActivationSource>>(std::move(source), "the X display");
}

bool isGnomeWayland(const SessionEnvironment& session) {
    return session.isWayland() && session.desktopIs("GNOME");
}

// Our Shell extension must be active first; when it is not, the user hears
// what was done and what is left for them, and Kestrelbay records nothing.
std::unique_ptr<LiveSource> startGnomeShell(const SessionEnvironment&, std::ostream& warnings,
                                            std::string& error) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const std::optional<gnome::SetupResult> setup =
        gnome::ensureExtensionActive(bus, gnome::ExtensionFiles::besideExecutable(), error);
    if (!setup)
        return nullptr;
    if (!setup->ready) {
        warnings << "Kestrelbay: " << setup->title << '\n' << setup->details << '\n' << std::flush;
        QtDialogs dialogs;
        dialogs.runAlert(Alert{QString::fromStdString(setup->title), QString::fromStdString(setup->details),
                               AlertStyle::Warning, {}});
        throw SourceNeedsUser(setup->title);
    }
    return gnome::GnomeShellSource::start(bus, warnings, error);
}

} // namespace

std::span<const SourceCandidate> knownSources() {
    // Desktop-specific sources come before the generic Wayland protocol.
    static const std::array<SourceCandidate, 2> sources{{
        {"GNOME Shell", "GNOME on Wayland, through Kestrelbay's GNOME Shell extension (GNOME 43 and later)",
         isGnomeWayland, true, startGnomeShell},
        {"X11", "X11 sessions with an EWMH window manager", isX11Session, false, startX11},
    }};
    return sources;
}

} // namespace kestrelbay
