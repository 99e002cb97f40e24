#include "app/single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <memory>

#include <utility>

namespace kestrelbay {
namespace {

constexpr const char* instanceInterface = applicationId;
// Long enough for an instance busy in a dialog's own event loop to answer.
constexpr int handOverTimeoutMs = 10000;
constexpr int startingAttempts = 25;
constexpr unsigned long startingPauseMs = 200;

const QString activeAnswer = QStringLiteral("active");
const QString behindAnswer = QStringLiteral("behind");

bool ownerIsGone(const QDBusMessage& answer) {
    const QDBusError::ErrorType type = QDBusError(answer).type();
    return type == QDBusError::ServiceUnknown || type == QDBusError::UnknownObject;
}

} // namespace

bool InstanceService::callerIsOurUser() {
    if (!calledFromDBus())
        return true;
    // The session bus admits only our own user; the check does not rely on its configuration.
    const QDBusReply<uint> caller = connection().interface()->serviceUid(message().service());
    if (caller.isValid() && caller.value() == getuid())
        return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the same user may ask for the window."));
    return false;
}

void InstanceService::ShowEventsWindow() {
    if (!callerIsOurUser())
        return;
    if (!showEventsWindow || !showEventsWindow(LaunchToken{}, nullptr))
        sendErrorReply(QString::fromLatin1(instanceStartingError),
                       QStringLiteral("Kestrelbay is still starting up."));
}

QString InstanceService::BringEventsWindowForward(const QVariantMap& platformData) {
    if (!callerIsOurUser())
        return {};
    // The answer waits, the event loop does not: the desktop brings the window forward meanwhile.
    setDelayedReply(true);
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    const QPointer<QObject> wait = new QObject(this);
    const auto answered = std::make_shared<bool>(false);
    const auto answer = [bus, call, wait, answered](bool active) {
        if (std::exchange(*answered, true))
            return;
        bus.send(call.createReply(active ? activeAnswer : behindAnswer));
        if (wait)
            wait->deleteLater();
    };
    // A desktop that never says is taken for one that kept the window behind.
    QTimer::singleShot(decisionTimeoutMs, wait, [answer] { answer(false); });
    if (!showEventsWindow || !showEventsWindow(LaunchToken::fromPlatformData(platformData),
                                               [answer](bool active) { answer(active); })) {
        *answered = true;
        bus.send(call.createErrorReply(QString::fromLatin1(instanceStartingError),
                                       QStringLiteral("Kestrelbay is still starting up.")));
        wait->deleteLater();
    }
    return {};
}

SingleInstance::SingleInstance(SingleInstance&&) noexcept = default;
SingleInstance& SingleInstance::operator=(SingleInstance&&) noexcept = default;
SingleInstance::~SingleInstance() {
    if (service_)
        QDBusConnection::sessionBus().unregisterObject(QString::fromLatin1(instanceObjectPath));
}

void SingleInstance::onShowRequested(InstanceService::Show show) {
    if (service_)
        service_->showEventsWindow = std::move(show);
}

// Asks the name's owner for its window, waiting a moment for one that is
// still starting up (loading its KWin script takes a second or so).
QDBusMessage SingleInstance::askForTheWindow(QDBusConnection& bus, const QString& method,
                                             const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(instanceBusName),
                                                       QString::fromLatin1(instanceObjectPath),
                                                       QString::fromLatin1(instanceInterface), method);
    call.setArguments(arguments);
    QDBusMessage answer;
    for (int attempt = 0; attempt < startingAttempts; ++attempt) {
        if (attempt > 0)
            QThread::msleep(startingPauseMs);
        // The bus delivers this to the name's owner and no one else.
        answer = bus.call(call, QDBus::Block, handOverTimeoutMs);
        if (answer.errorName() != QLatin1String(instanceStartingError))
            break;
    }
    return answer;
}

// On the session bus: owns the name, or asks its owner for the window.
// False when the bus cannot decide and the lock file has to.
bool SingleInstance::claimOnBus(const LaunchToken& launch, std::ostream& out, std::ostream& errors) {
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
        QDBusMessage answer =
            askForTheWindow(bus, QStringLiteral("BringEventsWindowForward"), {launch.toPlatformData()});
        if (QDBusError(answer).type() == QDBusError::UnknownMethod) {
            // An older Kestrelbay, which does not say what became of its window.
            answer = askForTheWindow(bus, QStringLiteral("ShowEventsWindow"), {});
            if (answer.type() == QDBusMessage::ReplyMessage) {
                bus.unregisterObject(path);
                out << "Kestrelbay is already running and was asked to show its events window.\n"
                    << std::flush;
                exitStatus_ = 0;
                return true;
            }
        }
        if (answer.errorName() == QLatin1String(instanceStartingError)) {
            bus.unregisterObject(path);
            out << "Kestrelbay is already running but is still starting up (it may be waiting for you in a "
                   "dialog); start it again once it is ready to bring its events window to the front.\n"
                << std::flush;
            exitStatus_ = 0;
            return true;
        }
        if (answer.type() == QDBusMessage::ReplyMessage) {
            bus.unregisterObject(path);
            const bool active = answer.arguments().value(0).toString() == activeAnswer;
            out << handOverSentence(active ? ShowOutcome::Active : ShowOutcome::Behind) << std::flush;
            exitStatus_ = 0;
            return true;
        }
        if (!ownerIsGone(answer)) {
            bus.unregisterObject(path);
            errors << "Kestrelbay is already running but did not answer: "
                   << answer.errorMessage().toStdString() << '\n';
            exitStatus_ = 1;
            return true;
        }
    }
    bus.unregisterObject(path);
    return false;
}

SingleInstance SingleInstance::claim(const SessionEnvironment& session, const LaunchToken& launch,
                                     const std::function<void()>& makeApplication, std::ostream& out,
                                     std::ostream& errors) {
    SingleInstance result;
    if (session.sessionBusExpected()) {
        makeApplication();
        if (result.claimOnBus(launch, out, errors))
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
