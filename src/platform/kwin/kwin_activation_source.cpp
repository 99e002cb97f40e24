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

// A plugin name is a file name in KWin, and bus names hold ':' and '.'.
QString withPluginCharacters(QString name) {
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return name;
}

} // namespace

QString KWinActivationSource::pluginName(const Options& options, const QString& uniqueBusName) {
    if (!options.besideTray)
        return QStringLiteral("kestrelbay_activations");
    return withPluginCharacters(QStringLiteral("kestrelbay_watch_") + uniqueBusName);
}

class KWinActivationSource::Receiver final : public QDBusVirtualObject {
  public:
    explicit Receiver(KWinActivationSource& source) : source_(source) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        return source_.handle(message);
    }

    QString introspect(const QString&) const override {
        const QString arguments =
            QStringLiteral("<arg name=\"resourceClass\" type=\"s\"/><arg name=\"resourceName\" type=\"s\"/>"
                           "<arg name=\"desktopFileName\" type=\"s\"/><arg name=\"caption\" type=\"s\"/>"
                           "<arg name=\"pid\" type=\"d\"/><arg name=\"pidClaimedByClient\" type=\"b\"/>");
        return QStringLiteral(
                   "<interface name=\"%1\"><method name=\"Activated\">%2</method>"
                   "<method name=\"Active\">%2</method><method name=\"Ready\"/>"
                   "<method name=\"Raised\"><arg name=\"token\" type=\"s\"/><arg name=\"active\" type=\"b\"/>"
                   "</method></interface>")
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
    source->runtimeDirectory_ = runtimeDirectory;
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
        error = "KWin loaded our script but it did not start within " +
                secondsText(source->options_.readyTimeout) + " (KWin's log may say why)";
        return nullptr;
    }
    return source;
}

KWinActivationSource::KWinActivationSource(QDBusConnection bus, PrivateFile script, std::ostream& warnings,
                                           Options options)
    : bus_(std::move(bus)), scripting_(bus_), script_(std::move(script)), warnings_(warnings),
      options_(std::move(options)), pluginName_(pluginName(options_, bus_.baseService())),
      receiver_(std::make_unique<Receiver>(*this)), context_(std::make_unique<QObject>()) {
    watcher_ =
        new QDBusServiceWatcher(kwinService, bus_, QDBusServiceWatcher::WatchForOwnerChange, context_.get());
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
    while (!raiseScripts_.empty())
        endRaise(raiseScripts_.begin()->first, false);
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
    scripting_.unload(pluginName_);
    if (!scripting_.loadAndRun(QString::fromStdString(script_.path()), pluginName_, error))
        return false;
    loaded_ = true;
    return true;
}

void KWinActivationSource::unload() {
    if (!loaded_)
        return;
    loaded_ = false;
    if (scripting_.kwinPresent())
        scripting_.unload(pluginName_);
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
    if (message.type() != QDBusMessage::MethodCallMessage ||
        message.interface() != QLatin1String(interfaceName))
        return false;
    const bool alreadyActive = message.member() == QLatin1String("Active");
    const bool ready = message.member() == QLatin1String("Ready");
    const bool raised = message.member() == QLatin1String("Raised");
    if (!alreadyActive && !ready && !raised && message.member() != QLatin1String("Activated"))
        return false;
    // Our object is on the bus for anyone to call; only KWin knows the truth.
    if (kwinOwner_.isEmpty() || message.service() != kwinOwner_) {
        bus_.send(message.createErrorReply(QDBusError::AccessDenied,
                                           QStringLiteral("only KWin reports activations here")));
        return true;
    }
    if (raised) {
        bus_.send(message.createReply());
        // Not from inside this call: unloading asks KWin, which must not wait on us.
        const QString pluginName = message.arguments().value(0).toString();
        const bool active = message.arguments().value(1).toBool();
        QTimer::singleShot(0, context_.get(), [this, pluginName, active] { endRaise(pluginName, active); });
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
        bus_.send(message.createErrorReply(
            QDBusError::InvalidArgs, QStringLiteral("expected resourceClass, resourceName, "
                                                    "desktopFileName, caption, pid and pidClaimedByClient")));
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
    publish(identity, titleOfKWinWindow(window));
}

void KWinActivationSource::bringForward(const OwnWindow& window, Done done) {
    // Our unique bus name keeps the names of two instances, and of two runs, apart.
    const QString pluginName =
        withPluginCharacters(pluginName_ + QStringLiteral("_raise_%1_").arg(++raises_) + bus_.baseService());
    std::string error;
    const std::optional<std::string> text =
        raiseScript({bus_.baseService().toStdString(), objectPath, interfaceName}, pluginName.toStdString(),
                    window.pid, window.title);
    std::optional<PrivateFile> file =
        text ? PrivateFile::create(runtimeDirectory_, "kestrelbay-kwin-raise-", *text, error) : std::nullopt;
    if (!file || !scripting_.loadAndRun(QString::fromStdString(file->path()), pluginName, error)) {
        warnings_ << "Kestrelbay: KWin could not bring our window to the front: "
                  << (text ? error : "our bus name cannot go into a script") << '\n'
                  << std::flush;
        if (done)
            done(false);
        return;
    }
    raiseScripts_.insert_or_assign(pluginName, Raise{std::move(*file), std::move(done)});
    QTimer::singleShot(raiseTimeout, context_.get(), [this, pluginName] { endRaise(pluginName, false); });
}

void KWinActivationSource::endRaise(const QString& pluginName, bool active) {
    // Only names we loaded: the argument came over the bus.
    const auto found = raiseScripts_.find(pluginName);
    if (found == raiseScripts_.end())
        return;
    const Done done = std::move(found->second.done);
    raiseScripts_.erase(found);
    if (scripting_.kwinPresent())
        scripting_.unload(pluginName);
    if (done)
        done(active);
}

} // namespace kestrelbay
