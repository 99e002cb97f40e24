#include "kwin_activation_source.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QMetaType>
#include <QObject>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <limits>

namespace kestrelbay {
namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString scriptInterface = QStringLiteral("org.kde.kwin.Script");
constexpr int callTimeoutMs = 5000;
constexpr std::chrono::milliseconds retryInterval{200};

QDBusMessage callKWin(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                      const QList<QVariant>& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kwinService, path, interface, method);
    call.setArguments(arguments);
    // Block, not BlockWithGui: nothing else runs while KWin answers, so no
    // call of the script can overtake the load.
    return bus.call(call, QDBus::Block, callTimeoutMs);
}

std::string secondsText(std::chrono::milliseconds duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(duration.count()) / 1000.0);
    return text;
}

std::string describe(const QDBusMessage& reply) {
    return (reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString();
}

// KWin passes JavaScript numbers on as whatever D-Bus type they converted
// to; a pid is a whole number that fits in 32 bits or it is not one.
std::optional<std::uint32_t> pidFrom(const QVariant& value) {
    bool ok = false;
    double number = 0;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Double:
        number = value.toDouble(&ok);
        break;
    default:
        return std::nullopt;
    }
    if (!ok || !std::isfinite(number) || number < 0 || number > std::numeric_limits<std::uint32_t>::max() ||
        number != std::floor(number))
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

std::optional<KWinWindow> windowFrom(const QList<QVariant>& arguments) {
    if (arguments.size() != 5)
        return std::nullopt;
    for (int i = 0; i < 4; ++i)
        if (arguments[i].metaType().id() != QMetaType::QString)
            return std::nullopt;
    const std::optional<std::uint32_t> pid = pidFrom(arguments[4]);
    if (!pid)
        return std::nullopt;
    // D-Bus strings are valid UTF-8; the naming still cleans and caps them.
    return KWinWindow{arguments[0].toString().toStdString(), arguments[1].toString().toStdString(),
                      arguments[2].toString().toStdString(), arguments[3].toString().toStdString(), *pid};
}

} // namespace

class KWinActivationSource::Receiver final : public QDBusVirtualObject {
  public:
    explicit Receiver(KWinActivationSource& source) : source_(source) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        return source_.handle(message);
    }

    QString introspect(const QString&) const override {
        const QString arguments = QStringLiteral(
            "<arg name=\"resourceClass\" type=\"s\"/><arg name=\"resourceName\" type=\"s\"/>"
            "<arg name=\"desktopFileName\" type=\"s\"/><arg name=\"caption\" type=\"s\"/>"
            "<arg name=\"pid\" type=\"d\"/>");
        return QStringLiteral("<interface name=\"%1\"><method name=\"Activated\">%2</method>"
                              "<method name=\"Active\">%2</method><method name=\"Ready\"/></interface>")
            .arg(QLatin1String(interfaceName), arguments);
    }

  private:
    KWinActivationSource& source_;
};

std::unique_ptr<KWinActivationSource> KWinActivationSource::start(const QDBusConnection& bus,
                                                                  const std::string& runtimeDirectory,
                                                                  std::ostream& warnings, std::string& error,
                                                                  Options options) {
    if (!bus.isConnected()) {
        error = "cannot reach the session bus: " + bus.lastError().message().toStdString();
        return nullptr;
    }
    const QString owner = bus.interface()->serviceOwner(kwinService);
    if (owner.isEmpty()) {
        error = "KWin is not on the session bus (org.kde.KWin has no owner)";
        return nullptr;
    }
    const std::optional<std::string> text =
        activationScript({bus.baseService().toStdString(), objectPath, interfaceName});
    if (!text) {
        error = "the session bus gave us a name a script cannot hold: " + bus.baseService().toStdString();
        return nullptr;
    }
    std::optional<PrivateFile> file = PrivateFile::create(runtimeDirectory, "kestrelbay-kwin-", *text, error);
    if (!file)
        return nullptr;

    std::unique_ptr<KWinActivationSource> source(
        new KWinActivationSource(bus, std::move(*file), warnings, std::move(options)));
    if (!source->bus_.registerVirtualObject(QLatin1String(objectPath), source->receiver_.get())) {
        error = "cannot export our object on the session bus: " + bus.lastError().message().toStdString();
        return nullptr;
    }
    // Watching before loading: an owner change in between is not missed.
    source->kwinOwner_ = owner;
    if (!source->load(error))
        return nullptr;
    // A script that KWin accepts but cannot run (an API it lacks) would leave
    // us watching nothing while saying otherwise.
    if (!source->waitUntilReady()) {
        error = "KWin loaded our script but it did not start within " + secondsText(source->options_.readyTimeout) +
                " (KWin's log may say why)";
        return nullptr;
    }
    return source;
}

KWinActivationSource::KWinActivationSource(QDBusConnection bus, PrivateFile script, std::ostream& warnings,
                                           Options options)
    : bus_(std::move(bus)), script_(std::move(script)), warnings_(warnings), options_(std::move(options)),
      receiver_(std::make_unique<Receiver>(*this)), context_(std::make_unique<QObject>()) {
    watcher_ = new QDBusServiceWatcher(kwinService, bus_, QDBusServiceWatcher::WatchForOwnerChange, context_.get());
    QObject::connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, context_.get(),
                     [this](const QString&, const QString&, const QString& owner) { onOwnerChanged(owner); });
    goneTimer_ = new QTimer(context_.get());
    goneTimer_->setSingleShot(true);
    QObject::connect(goneTimer_, &QTimer::timeout, context_.get(), [this] {
        if (kwinOwner_.isEmpty())
            giveUp("Kestrelbay: KWin left the session bus and did not come back within " +
                   secondsText(options_.goneTimeout) + "; application switches cannot be recorded any more");
        else
            giveUp("Kestrelbay: KWin restarted but would not run our script: " + lastLoadError_);
    });
    retryTimer_ = new QTimer(context_.get());
    retryTimer_->setSingleShot(true);
    QObject::connect(retryTimer_, &QTimer::timeout, context_.get(), [this] { retryLoad(); });
}

KWinActivationSource::~KWinActivationSource() {
    // No owner change may reload the script while it is being unloaded.
    context_.reset();
    unload();
    bus_.unregisterObject(QLatin1String(objectPath));
}

ActivationSource::Token KWinActivationSource::addObserver(Callback callback) {
    observers_.emplace(++lastToken_, std::move(callback));
    return lastToken_;
}

void KWinActivationSource::removeObserver(Token token) { observers_.erase(token); }

void KWinActivationSource::run(std::function<void(const std::string&)> lost) {
    lost_ = std::move(lost);
    if (lostMessage_)
        giveUp(*lostMessage_);
}

bool KWinActivationSource::waitUntilReady() {
    if (scriptReady_)
        return true;
    // Only until Ready: what the script sends next waits for the main loop,
    // which runs once there are observers.
    QEventLoop wait;
    readyWait_ = &wait;
    QTimer::singleShot(options_.readyTimeout, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    readyWait_ = nullptr;
    return scriptReady_;
}

bool KWinActivationSource::load(std::string& error) {
    scriptReady_ = false;
    // A copy under our name is left from an earlier run that could not unload it.
    callKWin(bus_, scriptingPath, scriptingInterface, QStringLiteral("unloadScript"), {options_.pluginName});
    const QDBusMessage loaded =
        callKWin(bus_, scriptingPath, scriptingInterface, QStringLiteral("loadScript"),
                 {QString::fromStdString(script_.path()), options_.pluginName});
    if (loaded.type() != QDBusMessage::ReplyMessage) {
        error = "KWin did not load our script: " + describe(loaded);
        return false;
    }
    bool ok = false;
    const int id = loaded.arguments().value(0).toInt(&ok);
    if (!ok || id < 0) {
        error = "KWin refused to load our script " + script_.path();
        return false;
    }
    loaded_ = true;
    // Plasma 6 puts the script's object under /Scripting, Plasma 5 at the root.
    QDBusMessage ran;
    for (const QString& path : {QStringLiteral("/Scripting/Script%1").arg(id), QStringLiteral("/%1").arg(id)}) {
        ran = callKWin(bus_, path, scriptInterface, QStringLiteral("run"));
        if (ran.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    error = "KWin loaded our script but did not run it: " + describe(ran);
    unload();
    return false;
}

void KWinActivationSource::unload() {
    if (!loaded_)
        return;
    loaded_ = false;
    if (bus_.isConnected() && bus_.interface()->isServiceRegistered(kwinService))
        callKWin(bus_, scriptingPath, scriptingInterface, QStringLiteral("unloadScript"), {options_.pluginName});
}

void KWinActivationSource::onOwnerChanged(const QString& owner) {
    // Only a new owner is a new KWin; the one we loaded into still runs our script.
    if (owner == kwinOwner_)
        return;
    kwinOwner_ = owner;
    // Whatever the old KWin ran died with it.
    loaded_ = false;
    retryTimer_->stop();
    if (owner.isEmpty()) {
        goneTimer_->start(options_.goneTimeout);
        return;
    }
    warnings_ << "Kestrelbay: KWin restarted; loading our script into it again\n" << std::flush;
    // The restarted KWin may own its name before its scripting is ready.
    activeIsBaseline_ = false;
    goneTimer_->start(options_.goneTimeout);
    retryLoad();
}

void KWinActivationSource::retryLoad() {
    lastLoadError_.clear();
    if (load(lastLoadError_)) {
        goneTimer_->stop();
        return;
    }
    // Until goneTimer_ ends the wait.
    retryTimer_->start(retryInterval);
}

void KWinActivationSource::giveUp(const std::string& message) {
    retryTimer_->stop();
    goneTimer_->stop();
    if (!lost_) {
        lostMessage_ = message;
        return;
    }
    std::exchange(lost_, nullptr)(message);
}

bool KWinActivationSource::handle(const QDBusMessage& message) {
    if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != QLatin1String(interfaceName))
        return false;
    const bool alreadyActive = message.member() == QLatin1String("Active");
    const bool ready = message.member() == QLatin1String("Ready");
    if (!alreadyActive && !ready && message.member() != QLatin1String("Activated"))
        return false;
    // Our object is on the bus for anyone to call; only KWin knows the truth.
    if (kwinOwner_.isEmpty() || message.service() != kwinOwner_) {
        bus_.send(message.createErrorReply(QDBusError::AccessDenied,
                                           QStringLiteral("only KWin reports activations here")));
        return true;
    }
    if (ready) {
        bus_.send(message.createReply());
        scriptReady_ = true;
        if (readyWait_)
            readyWait_->quit();
        return true;
    }
    const std::optional<KWinWindow> window = windowFrom(message.arguments());
    if (!window) {
        if (!std::exchange(malformedReported_, true))
            warnings_ << "Kestrelbay: ignored a malformed activation report from KWin (signature "
                      << message.signature().toStdString() << ")\n"
                      << std::flush;
        bus_.send(message.createErrorReply(QDBusError::InvalidArgs,
                                           QStringLiteral("expected resourceClass, resourceName, "
                                                          "desktopFileName, caption and pid")));
        return true;
    }
    bus_.send(message.createReply());
    report(*window, alreadyActive);
    return true;
}

void KWinActivationSource::report(const KWinWindow& window, bool alreadyActive) {
    const AppIdentity identity = identityForKWinWindow(entries_, window);
    if (alreadyActive && activeIsBaseline_) {
        activeIsBaseline_ = false;
        lastApp_ = identity;
        return;
    }
    if (identity == lastApp_)
        return;
    lastApp_ = identity;
    deliver(identity);
}

void KWinActivationSource::deliver(const AppIdentity& identity) {
    const ActivationNotification notification{RunningApplication{identity.name, identity.id}};
    // An observer may remove itself or others while being called.
    const auto observers = observers_;
    for (const auto& [token, callback] : observers)
        if (observers_.contains(token))
            callback(notification);
}

} // namespace kestrelbay
