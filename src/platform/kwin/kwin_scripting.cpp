#include "kwin_scripting.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QThread>

namespace kestrelbay {
namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString scriptInterface = QStringLiteral("org.kde.kwin.Script");
constexpr int refusedLoadAttempts = 40;
constexpr unsigned long refusedLoadPauseMs = 50;

std::string describe(const QDBusMessage& reply) {
    return (reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString();
}

} // namespace

KWinScripting::KWinScripting(QDBusConnection bus, int timeoutMs)
    : bus_(std::move(bus)), timeoutMs_(timeoutMs) {}

std::optional<int> KWinScripting::loadAndRun(const QString& path, const QString& pluginName,
                                             std::string& error) {
    QDBusMessage load = QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface,
                                                       QStringLiteral("loadScript"));
    load.setArguments({path, pluginName});
    // Block, not BlockWithGui: nothing else runs while KWin answers.
    const QDBusMessage loaded = bus_.call(load, QDBus::Block, timeoutMs_);
    if (loaded.type() != QDBusMessage::ReplyMessage) {
        error = "KWin did not load the script: " + describe(loaded);
        return std::nullopt;
    }
    bool ok = false;
    const int id = loaded.arguments().value(0).toInt(&ok);
    if (!ok || id < 0) {
        error = "KWin refused to load the script " + path.toStdString();
        return std::nullopt;
    }
    // Plasma 6 puts the script's object under /Scripting, Plasma 5 at the root.
    QDBusMessage ran;
    for (const QString& object :
         {QStringLiteral("/Scripting/Script%1").arg(id), QStringLiteral("/%1").arg(id)}) {
        ran = bus_.call(
            QDBusMessage::createMethodCall(kwinService, object, scriptInterface, QStringLiteral("run")),
            QDBus::Block, timeoutMs_);
        if (ran.type() == QDBusMessage::ReplyMessage)
            return id;
    }
    error = "KWin loaded the script but did not run it: " + describe(ran);
    unload(pluginName);
    return std::nullopt;
}

bool KWinScripting::isLoaded(const QString& pluginName) {
    QDBusMessage call = QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface,
                                                       QStringLiteral("isScriptLoaded"));
    call.setArguments({pluginName});
    const QDBusMessage reply = bus_.call(call, QDBus::Block, timeoutMs_);
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

void KWinScripting::unload(const QString& pluginName) {
    QDBusMessage call = QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface,
                                                       QStringLiteral("unloadScript"));
    call.setArguments({pluginName});
    bus_.call(call, QDBus::Block, timeoutMs_);
}

bool KWinScripting::kwinPresent() const {
    return bus_.isConnected() && bus_.interface()->isServiceRegistered(kwinService);
}

} // namespace kestrelbay
