#include "app/single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

#include <unistd.h>

#include <utility>

namespace kestrelbay {
namespace {

constexpr const char* instanceInterface = applicationId;
// Long enough for an instance busy in a dialog's own event loop to answer.
constexpr int handOverTimeoutMs = 10000;

bool ownerIsGone(const QDBusMessage& answer) {
    const QDBusError::ErrorType type = QDBusError(answer).type();
    return type == QDBusError::ServiceUnknown || type == QDBusError::UnknownObject;
}

} // namespace

void InstanceService::ShowEventsWindow() {
    if (calledFromDBus()) {
        // The session bus admits only our own user; the check does not rely on its configuration.
        const QDBusReply<uint> caller = connection().interface()->serviceUid(message().service());
        if (!caller.isValid() || caller.value() != getuid()) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the same user may ask for the window."));
            return;
        }
    }
    if (showEventsWindow)
        showEventsWindow();
}

SingleInstance::SingleInstance(SingleInstance&&) noexcept = default;
SingleInstance& SingleInstance::operator=(SingleInstance&&) noexcept = default;
SingleInstance::~SingleInstance() {
    if (service_)
        QDBusConnection::sessionBus().unregisterObject(QString::fromLatin1(instanceObjectPath));
}

void SingleInstance::onShowRequested(std::function<void()> show) {
    if (service_)
        service_->showEventsWindow = std::move(show);
}

// On the session bus: owns the name, or asks its owner for the window.
// False when the bus cannot decide and the lock file has to.
bool SingleInstance::claimOnBus(std::ostream& out, std::ostream& errors) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        errors << "Kestrelbay: cannot reach the session bus (" << bus.lastError().message().toStdString()
               << "); using a lock file instead.\n";
        return false;
    }
    const QString name = QString::fromLatin1(instanceBusName);
    const QString path = QString::fromLatin1(instanceObjectPath);
    auto service = std::make_unique<InstanceService>();
    // Exported before the name is taken, so a caller never finds the name without the object.
    if (!bus.registerObject(path, service.get(), QDBusConnection::ExportScriptableSlots)) {
        errors << "Kestrelbay: cannot export " << instanceObjectPath
               << " on the session bus; using a lock file instead.\n";
        return false;
    }
    // Twice at most: an owner that quits between our two requests leaves the name free.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> owned =
            bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (!owned.isValid()) {
            errors << "Kestrelbay: cannot own " << instanceBusName << " on the session bus ("
                   << owned.error().message().toStdString() << "); using a lock file instead.\n";
            break;
        }
        if (owned.value() == QDBusConnectionInterface::ServiceRegistered) {
            service_ = std::move(service);
            return true;
        }
        // The bus delivers this to the name's owner and no one else.
        const QDBusMessage answer =
            bus.call(QDBusMessage::createMethodCall(name, path, QString::fromLatin1(instanceInterface),
                                                    QStringLiteral("ShowEventsWindow")),
                     QDBus::Block, handOverTimeoutMs);
        if (answer.type() == QDBusMessage::ReplyMessage) {
            bus.unregisterObject(path);
            out << "Kestrelbay is already running; its events window was brought to the front.\n" << std::flush;
            exitStatus_ = 0;
            return true;
        }
        if (!ownerIsGone(answer)) {
            bus.unregisterObject(path);
            errors << "Kestrelbay is already running but did not answer: " << answer.errorMessage().toStdString()
                   << '\n';
            exitStatus_ = 1;
            return true;
        }
    }
    bus.unregisterObject(path);
    return false;
}

SingleInstance SingleInstance::claim(const SessionEnvironment& session, const std::function<void()>& makeApplication,
                                     std::ostream& out, std::ostream& errors) {
    SingleInstance result;
    if (session.sessionBusExpected()) {
        makeApplication();
        if (result.claimOnBus(out, errors))
            return result;
    }

    const std::optional<std::string> directory = InstanceLock::defaultDirectory(session.runtimeDirectory);
    if (!directory) {
        errors << "Kestrelbay: no private runtime folder for a lock file; starting without checking for "
                  "another instance.\n";
        return result;
    }
    InstanceLock lock = InstanceLock::acquire(*directory);
    switch (lock.state()) {
    case InstanceLock::State::Held:
        result.lock_ = std::move(lock);
        break;
    case InstanceLock::State::HeldElsewhere:
        out << "Kestrelbay is already running in this session (" << lock.path()
            << " is locked); without a session bus it cannot be asked to show its window.\n"
            << std::flush;
        result.exitStatus_ = 0;
        break;
    case InstanceLock::State::Unavailable:
        errors << "Kestrelbay: cannot lock " << lock.error()
               << "; starting without checking for another instance.\n";
        break;
    }
    return result;
}

} // namespace kestrelbay
