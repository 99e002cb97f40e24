#include "gnome_shell_source.h"

#include "shell_extension.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>

namespace kestrelbay::gnome {
namespace {

constexpr int callTimeoutMs = 10000;
// A restarted Shell takes its name before it has loaded its extensions.
constexpr int resubscribeIntervalMs = 500;
constexpr int resubscribeTries = 60;

} // namespace

std::optional<FocusReport> focusReportFrom(const QList<QVariant>& arguments, std::string& error) {
    const auto isText = [&](int index) {
        return arguments.at(index).metaType() == QMetaType::fromType<QString>();
    };
    if (arguments.size() != 6 || !isText(0) || !isText(1) || !isText(2) || !isText(3) || !isText(4) ||
        arguments.at(5).metaType() != QMetaType::fromType<uint>()) {
        error = "expected five texts and a pid (sssssu), got " + std::to_string(arguments.size()) +
                " values of other types";
        return std::nullopt;
    }
    FocusReport report;
    report.appId = arguments.at(0).toString().toStdString();
    report.appName = arguments.at(1).toString().toStdString();
    report.wmClass = arguments.at(2).toString().toStdString();
    report.sandboxedAppId = arguments.at(3).toString().toStdString();
    report.title = arguments.at(4).toString().toStdString();
    report.pid = arguments.at(5).toUInt();
    return report;
}

std::unique_ptr<GnomeShellSource> GnomeShellSource::start(QDBusConnection bus, std::ostream& warnings,
                                                          bool windowDetails, std::string& error) {
    std::unique_ptr<GnomeShellSource> source(new GnomeShellSource(std::move(bus), warnings, windowDetails));
    if (!source->listen(error))
        return nullptr;
    // Listening first, so that no change is lost between this answer and the
    // first signal; a signal that repeats what this answer says is no change.
    const std::optional<FocusReport> current = source->subscribe(error);
    if (!current)
        return nullptr;
    source->setBaseline(identityForFocus(source->entries_, *current));
    return source;
}

QDBusMessage GnomeShellSource::subscribeCall() const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(shellService, focusWatchPath, focusWatchInterface, "Subscribe");
    call << windowDetails_;
    return call;
}

std::optional<FocusReport> GnomeShellSource::subscribe(std::string& error) {
    const QDBusMessage reply = bus_.call(subscribeCall(), QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        error = "Kestrelbay's GNOME Shell extension did not answer: " + reply.errorMessage().toStdString();
        // A copy from before subscriptions still runs until the next login.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            error += ". GNOME Shell still runs the extension of an older Kestrelbay; log out and log in once "
                     "so that it loads the new one";
        return std::nullopt;
    }
    std::string malformed;
    std::optional<FocusReport> current = focusReportFrom(reply.arguments(), malformed);
    if (!current)
        error = "Kestrelbay's GNOME Shell extension answered in an unknown form: " + malformed;
    return current;
}

GnomeShellSource::GnomeShellSource(QDBusConnection bus, std::ostream& warnings, bool windowDetails)
    : bus_(std::move(bus)), warnings_(warnings),
      shellWatcher_(shellService, bus_, QDBusServiceWatcher::WatchForOwnerChange),
      windowDetails_(windowDetails) {
    resubscribeTimer_.setInterval(resubscribeIntervalMs);
    connect(&resubscribeTimer_, &QTimer::timeout, this, &GnomeShellSource::resubscribe);
}

GnomeShellSource::~GnomeShellSource() {
    bus_.disconnect(shellService, focusWatchPath, focusWatchInterface, "FocusChanged", this,
                    SLOT(onFocusChanged(QDBusMessage)));
    bus_.disconnect(shellService, shellPath, extensionsInterface, "ExtensionStateChanged", this,
                    SLOT(onExtensionStateChanged(QDBusMessage)));
    // Leaving the bus would do it too, but a watch may end long before its process.
    bus_.send(
        QDBusMessage::createMethodCall(shellService, focusWatchPath, focusWatchInterface, "Unsubscribe"));
}

bool GnomeShellSource::listen(std::string& error) {
    connect(&shellWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &GnomeShellSource::onShellOwnerChanged);
    shellOwner_ = bus_.interface()->serviceOwner(shellService).value();
    if (shellOwner_.isEmpty()) {
        error = "GNOME Shell is not on the session bus (no owner of org.gnome.Shell)";
        return false;
    }
    // The reports are addressed to us; naming the Shell's well-known name
    // makes the bus and Qt pass on only what its owner sends, and fromShell
    // checks again, against the owner we know.
    if (!bus_.connect(shellService, focusWatchPath, focusWatchInterface, "FocusChanged", this,
                      SLOT(onFocusChanged(QDBusMessage))) ||
        !bus_.connect(shellService, shellPath, extensionsInterface, "ExtensionStateChanged", this,
                      SLOT(onExtensionStateChanged(QDBusMessage)))) {
        error =
            "cannot listen to GNOME Shell on the session bus: " + bus_.lastError().message().toStdString();
        return false;
    }
    return true;
}

void GnomeShellSource::resubscribeSoon() {
    resubscribeTries_ = 0;
    if (!resubscribeTimer_.isActive())
        resubscribeTimer_.start();
    resubscribe();
}

void GnomeShellSource::resubscribe() {
    if (resubscribing_)
        return;
    if (++resubscribeTries_ > resubscribeTries) {
        resubscribeTimer_.stop();
        warnings_
            << "Kestrelbay: GNOME Shell came back without Kestrelbay's extension answering; no application "
               "switch is seen until it does. Check it with\n  gnome-extensions info "
            << extensionUuid << '\n'
            << std::flush;
        return;
    }
    resubscribing_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(subscribeCall(), callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        resubscribing_ = false;
        if (answer->isError())
            return; // not loaded yet: the timer tries again
        resubscribeTimer_.stop();
        std::string malformed;
        if (const std::optional<FocusReport> report = focusReportFrom(answer->reply().arguments(), malformed))
            activate(*report); // what came to the front while the Shell was away, if anything
        else
            warnings_ << "Kestrelbay: ignored a focus report from GNOME Shell in an unknown form: "
                      << malformed << '\n'
                      << std::flush;
    });
}

bool GnomeShellSource::fromShell(const QDBusMessage& message) {
    if (!shellOwner_.isEmpty() && message.service() == shellOwner_)
        return true;
    // The owner may have changed before we were told: ask the bus, which knows.
    const QString owner = bus_.interface()->serviceOwner(shellService).value();
    if (owner.isEmpty() || message.service() != owner)
        return false;
    shellOwner_ = owner;
    return true;
}

void GnomeShellSource::onFocusChanged(const QDBusMessage& message) {
    if (!fromShell(message))
        return;
    std::string malformed;
    if (const std::optional<FocusReport> report = focusReportFrom(message.arguments(), malformed))
        activate(*report);
    else
        warnings_ << "Kestrelbay: ignored a focus report from GNOME Shell in an unknown form: " << malformed
                  << '\n'
                  << std::flush;
}

void GnomeShellSource::activate(const FocusReport& report) {
    // No window in front (the overview, a closed window) changes nothing: the
    // next window of the same application is no new activation.
    if (const std::optional<RunningApplication> identity = identityForFocus(entries_, report))
        publish(*identity, titleOfFocus(report));
}

void GnomeShellSource::bringForward(const OwnWindow& window, Done done) {
    QDBusMessage call = QDBusMessage::createMethodCall(shellService, focusWatchPath, focusWatchInterface,
                                                       "ActivateOwnWindow");
    call << QString::fromStdString(window.title);
    // Answered once the window is found, which for a window just shown may take a moment.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, done = std::move(done)](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                const QDBusMessage reply = answer->reply();
                if (answer->isError())
                    warnings_ << "Kestrelbay: GNOME Shell could not bring our window to the front: "
                              << answer->error().message().toStdString() << '\n'
                              << std::flush;
                if (done)
                    done(!answer->isError() && reply.arguments().value(0).toBool());
            });
}

void GnomeShellSource::onExtensionStateChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (!fromShell(message) || arguments.size() != 2 || arguments.at(0).toString() != extensionUuid)
        return;
    // The Shell passes through intermediate states while it loads an
    // extension, all inside one call: its answer now is the settled state.
    const QDBusMessage info = bus_.call(
        QDBusMessage::createMethodCall(shellService, shellPath, extensionsInterface, "GetExtensionInfo")
            << QString(extensionUuid),
        QDBus::Block, callTimeoutMs);
    if (info.type() != QDBusMessage::ReplyMessage || info.arguments().isEmpty())
        return; // a Shell on its way out; its successor is followed by owner
    const QVariantMap details = qdbus_cast<QVariantMap>(info.arguments().first());
    if (details.value("state").toInt() != static_cast<int>(ExtensionState::Enabled)) {
        pause("Kestrelbay: Kestrelbay's GNOME Shell extension (" + std::string(extensionUuid) +
              ") was turned off, so Kestrelbay cannot see which application is active. Recording is paused, "
              "and "
              "the events so far are kept; it goes on as soon as the extension is on again:\n  "
              "gnome-extensions "
              "enable " +
              std::string(extensionUuid));
        return;
    }
    if (!isPaused()) {
        resubscribeSoon(); // a Shell that restarted, loading the extension afresh
        return;
    }
    // An extension turned on again knows no subscriber. Nobody knows when
    // the window in front now got there: it is where recording starts again,
    // not an activation.
    std::string error;
    if (const std::optional<FocusReport> current = subscribe(error)) {
        setBaseline(identityForFocus(entries_, *current));
    } else {
        warnings_ << "Kestrelbay: " << error << '\n' << std::flush;
        return;
    }
    resume("Kestrelbay: Kestrelbay's GNOME Shell extension is on again; recording goes on");
}

void GnomeShellSource::onShellOwnerChanged(const QString&, const QString&, const QString& newOwner) {
    shellOwner_ = newOwner;
    if (newOwner.isEmpty()) {
        resubscribeTimer_.stop();
        warnings_ << "Kestrelbay: GNOME Shell left the session bus; waiting for it to come back\n"
                  << std::flush;
    } else if (!isPaused()) {
        resubscribeSoon(); // while paused, the extension turned on again says when
    }
}

} // namespace kestrelbay::gnome
