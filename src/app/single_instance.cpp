#include "app/single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kestrelbay {
namespace {

constexpr const char* instanceInterface = "com.kestrelbay.Kestrelbay";
constexpr const char* lockFileName = "kestrelbay.lock";
// Long enough for an instance busy in a dialog's own event loop to answer.
constexpr int handOverTimeoutMs = 10000;

std::string errnoText() { return std::strerror(errno); }

// A folder only we can enter, or a reason why it is not one.
std::optional<std::string> privateFolderProblem(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return path + ": " + errnoText();
    if (!S_ISDIR(info.st_mode))
        return path + " is not a folder";
    if (info.st_uid != getuid())
        return path + " belongs to another user";
    if ((info.st_mode & 077) != 0)
        return path + " is open to other users";
    return std::nullopt;
}

// A session bus exists when the session names one or the user's bus socket
// is there. Anything else would make libdbus try to launch a bus of its own.
bool sessionBusExpected() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/')
        return false;
    struct stat info {};
    return stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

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

InstanceLock::InstanceLock(State state, std::string path, int fd, std::string error)
    : state_(state), path_(std::move(path)), fd_(fd), error_(std::move(error)) {}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : state_(other.state_), path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)),
      error_(std::move(other.error_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        state_ = other.state_;
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::move(other.error_);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    // Closing the last descriptor releases the lock; the file stays for the next start.
    if (fd_ >= 0)
        close(fd_);
}

std::optional<std::string> InstanceLock::defaultDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/')
        return std::string(runtime);
    // The session gave no runtime folder: a private one of ours in /tmp, as
    // Qt makes for itself. One that someone else made first is not used.
    const std::string fallback = "/tmp/kestrelbay-" + std::to_string(getuid());
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    if (privateFolderProblem(fallback))
        return std::nullopt;
    return fallback;
}

InstanceLock InstanceLock::acquire(const std::string& directory) {
    const std::string path = directory + "/" + lockFileName;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return InstanceLock(State::Unavailable, path, -1, path + ": " + errnoText());
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
        close(fd);
        return InstanceLock(State::Unavailable, path, -1, path + " is not a file of ours");
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK)
            return InstanceLock(State::HeldElsewhere, path, -1, {});
        return InstanceLock(State::Unavailable, path, -1, path + ": " + std::strerror(error));
    }
    return InstanceLock(State::Held, path, fd, {});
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

SingleInstance SingleInstance::claim(const std::function<void()>& makeApplication, std::ostream& out,
                                     std::ostream& errors) {
    SingleInstance result;
    if (sessionBusExpected()) {
        makeApplication();
        if (result.claimOnBus(out, errors))
            return result;
    }

    const std::optional<std::string> directory = InstanceLock::defaultDirectory();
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
