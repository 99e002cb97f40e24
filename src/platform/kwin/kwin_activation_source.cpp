#include "kwin_activation_source.h"

#include "kwin_report.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <cstdio>

namespace kestrelbay {
namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");
constexpr std::chrono::milliseconds retryInterval{200};
constexpr std::chrono::milliseconds pausedRetryInterval{5000};

std::string secondsText(std::chrono::milliseconds duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(duration.count()) / 1000.0);
    return text;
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
    : bus_(std::move(bus)), scripting_(bus_), script_(std::move(script)), warnings_(warnings), options_(std::move(options)),
      receiver_(std::make_unique<Receiver>(*this)), context_(std::make_unique<QObject>()) {
    watcher_ = new QDBusServiceWatcher(kwinService, bus_, QDBusServiceWatcher::WatchForOwnerChange, context_.get());
    QObject::connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, context_.get(),
                     [this](const QString&, const QString&, const QString& owner) { onOwnerChanged(owner); });
    goneTimer_ = new QTimer(context_.get());
    goneTimer_->setSingleShot(true);
    QObject::connect(goneTimer_, &QTimer::timeout, context_.get(), [this] {
        // The record stays and the tray goes on; the script is loaded again
        // whenever a KWin takes the name and will run it.
        if (kwinOwner_.isEmpty())
            pause("Kestrelbay: KWin left the session bus and has not come back within " +
                  secondsText(options_.goneTimeout) +
                  "; recording is paused until it is back, and the events so far are kept");
        else
            pause("Kestrelbay: KWin restarted but would not run our script (" + lastLoadError_ +
                  "); recording is paused while Kestrelbay keeps trying, and the events so far are kept");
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
    scripting_.unload(options_.pluginName);
    if (!scripting_.loadAndRun(QString::fromStdString(script_.path()), options_.pluginName, error))
        return false;
    loaded_ = true;
    return true;
}

void KWinActivationSource::unload() {
    if (!loaded_)
        return;
    loaded_ = false;
    if (scripting_.kwinPresent())
        scripting_.unload(options_.pluginName);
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
    // A quick restart loses nothing, so the window in front of the new KWin
    // counts; after a pause nobody knows when it came to the front, so it is
    // where recording starts again.
    activeIsBaseline_ = isPaused();
    goneTimer_->start(options_.goneTimeout);
    retryLoad();
}

void KWinActivationSource::retryLoad() {
    lastLoadError_.clear();
    if (load(lastLoadError_)) {
        goneTimer_->stop();
        return;
    }
    // Often at first, while a restarting KWin readies its scripting; seldom
    // once the user has been told.
    retryTimer_->start(isPaused() ? pausedRetryInterval : retryInterval);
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
        resume("Kestrelbay: KWin runs our script again; recording goes on");
        return true;
    }
    const std::optional<KWinWindow> window = kwinWindowFrom(message.arguments());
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
    const RunningApplication identity = identityForKWinWindow(entries_, window);
    if (alreadyActive && activeIsBaseline_) {
        activeIsBaseline_ = false;
        setBaseline(identity);
        return;
    }
    publish(identity);
}

} // namespace kestrelbay
