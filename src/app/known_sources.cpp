#include "app/source_choice.h"
#include "platform/gnome/extension_setup.h"
#include "platform/gnome/gnome_shell_source.h"
#include "platform/kwin/kwin_activation_source.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/wlroots/wlroots_activation_source.h"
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

std::unique_ptr<ActivationSource> startWlroots(const SourceContext& context, std::string& error) {
    if (context.session.waylandDisplay.empty()) {
        // libwayland would guess "wayland-0", which may be someone else's compositor.
        error = "WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    return WlrootsActivationSource::connect(context.session.waylandDisplay.c_str(), context.poller,
                                            context.warnings, error);
}

bool isPlasmaWayland(const SessionEnvironment& session) {
    return session.isWayland() && session.desktopIs("KDE");
}

std::unique_ptr<ActivationSource> startKWin(const SourceContext& context, std::string& error) {
    return KWinActivationSource::start(QDBusConnection::sessionBus(), context.session.runtimeDirectory,
                                       context.warnings, error);
}

bool isGnomeWayland(const SessionEnvironment& session) {
    return session.isWayland() && session.desktopIs("GNOME");
}

// Our Shell extension must be active first; when it is not, the user hears
// what was done and what is left for them, and Kestrelbay records nothing.
std::unique_ptr<ActivationSource> startGnomeShell(const SourceContext& context, std::string& error) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const std::optional<gnome::SetupResult> setup =
        gnome::ensureExtensionActive(bus, gnome::ExtensionFiles::besideExecutable(), error);
    if (!setup)
        return nullptr;
    if (!setup->ready) {
        context.warnings << "Kestrelbay: " << setup->title << '\n' << setup->details << '\n' << std::flush;
        QtDialogs dialogs;
        dialogs.runAlert(Alert{QString::fromStdString(setup->title),
                               QString::fromStdString(setup->details),
                               AlertStyle::Warning,
                               {}});
        throw SourceNeedsUser(setup->title, setup->shellRefuses ? sourceRefusedStatus : sourceNeedsUserStatus);
    }
    return gnome::GnomeShellSource::start(bus, context.warnings, error);
}

} // namespace

std::span<const SourceCandidate> knownSources() {
    // Desktop-specific sources come before the generic Wayland protocol.
    static const std::array<SourceCandidate, 4> sources{{
        {"KWin script", "KDE Plasma sessions on Wayland (KWin)", isPlasmaWayland, true, startKWin},
        {"GNOME Shell", "GNOME on Wayland, through Kestrelbay's GNOME Shell extension (GNOME 43 and later)",
         isGnomeWayland, true, startGnomeShell},
        {"X11", "X11 sessions with an EWMH window manager", isX11Session, false, startX11},
        {"wlroots foreign-toplevel",
         "Wayland compositors with wlr-foreign-toplevel-management (sway, Hyprland, labwc, river, Wayfire, "
         "niri)",
         [](const SessionEnvironment& session) { return session.isWayland(); }, false, startWlroots},
    }};
    return sources;
}

} // namespace kestrelbay
