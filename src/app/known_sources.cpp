#include "app/socket_live_source.h"
#include "app/source_choice.h"
#include "platform/gnome/extension_setup.h"
#include "platform/gnome/gnome_shell_source.h"
#include "platform/kwin/kwin_activation_source.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/wlroots/wlroots_activation_source.h"
#include "platform/x11/x11_activation_source.h"

#include <QDBusConnection>

#include <array>
#include <cstdlib>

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

std::unique_ptr<LiveSource> startWlroots(const SessionEnvironment& session, std::ostream& warnings,
                                         std::string& error) {
    if (session.waylandDisplay.empty()) {
        // libwayland would guess "wayland-0", which may be someone else's compositor.
        error = "WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    std::unique_ptr<WlrootsActivationSource> source =
        WlrootsActivationSource::connect(session.waylandDisplay.c_str(), warnings, error);
    if (!source)
        return nullptr;
    return std::make_unique<SocketLiveSource<WlrootsActivationSource>>(std::move(source),
                                                                       "the Wayland compositor");
}

bool isPlasmaWayland(const SessionEnvironment& session) {
    return session.isWayland() && session.desktopIs("KDE");
}

class KWinLiveSource final : public LiveSource {
  public:
    explicit KWinLiveSource(std::unique_ptr<KWinActivationSource> source) : source_(std::move(source)) {}
    ActivationSource& activations() override { return *source_; }
    void run(LostHandler lost) override { source_->run(std::move(lost)); }

  private:
    std::unique_ptr<KWinActivationSource> source_;
};

std::unique_ptr<LiveSource> startKWin(const SessionEnvironment&, std::ostream& warnings, std::string& error) {
    const char* runtimeDirectory = std::getenv("XDG_RUNTIME_DIR");
    std::unique_ptr<KWinActivationSource> source = KWinActivationSource::start(
        QDBusConnection::sessionBus(), runtimeDirectory ? runtimeDirectory : "", warnings, error);
    if (!source)
        return nullptr;
    return std::make_unique<KWinLiveSource>(std::move(source));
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
        dialogs.runAlert(Alert{QString::fromStdString(setup->title),
                               QString::fromStdString(setup->details),
                               AlertStyle::Warning,
                               {}});
        throw SourceNeedsUser(setup->title);
    }
    return gnome::GnomeShellSource::start(bus, warnings, error);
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
