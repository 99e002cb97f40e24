/*
 * Runs KWin on a private session bus and steers it from the test's own thread through KWin's
 * scripting interface on D-Bus. activate turns handles into a script body, and runScript wraps
 * that body, has KWin load and run it, and then waits for the script's closing callDBus to reach
 * the Driver object. Driver files each answer under its run number, which is how the waiting
 * runScript finds its own. Everything shares one thread and its Qt event loop, so longer waits go
 * through waitFor, which keeps handling events. The bus comes up before the Driver and the Driver
 * before KWin.
 */
#include "kwin_session.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QTimer>

#include <fstream>
#include <map>
#include <stdexcept>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;

const QString kwinService = QStringLiteral("org.kde.KWin");
// runScript spells this name out again in the script text; the two must agree, or Driver turns the
// Done call down and the run times out.
const QString driverInterface = QStringLiteral("org.kestrelbay.TestDriver");

// Blocks for at most 10 seconds without running the event loop, so objects on this thread answer
// nothing meanwhile. A failure comes back as an error message, not an exception: callers look at
// type().
QDBusMessage call(QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                  const QList<QVariant>& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(kwinService, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 10000);
}

// Makes a JavaScript string literal: a"b becomes "a\"b". Only quotes and backslashes are escaped,
// so the text has to be a single line.
std::string jsString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The helpers every script of the test's own starts with.
constexpr const char* scriptPrelude = R"js(
var plasma6 = workspace.windowActivated !== undefined;
function windows() { return plasma6 ? workspace.windowList() : workspace.clientList(); }
function activeWindow() { return plasma6 ? workspace.activeWindow : workspace.activeClient; }
function handleOf(w) {
    if (!w)
        return "";
    // KWin tells windows of one caption apart with " <2>" and a mark; the
    // X11 windows of the tests have no caption but that.
    var caption = String(w.caption).replace(/ <[0-9]+>.*$/, "");
    return caption !== "" ? caption : String(w.resourceName);
}
function activate(handle) {
    var list = windows();
    for (var i = 0; i < list.length; ++i) {
        if (handleOf(list[i]) === handle) {
            if (plasma6)
                workspace.activeWindow = list[i];
            else
                workspace.activeClient = list[i];
            return;
        }
    }
    print("kestrelbay test: no window " + handle);
}
)js";

} // namespace

// The condition is tested before the deadline, so one that already holds succeeds even with no
// time left. It runs again after each batch of events and has to bear being called many times.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Wakes the loop now and then, so that the deadline is noticed.
    QTimer tick;
    tick.start(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Sleeps until an event arrives. The tick also gets conditions that no Qt event announces
        // tested again, about every 20 ms.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Receives the Done call that ends every script of the test's own.
class KWinSession::Driver final : public QDBusVirtualObject {
  public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // False leaves the message to Qt, which answers the caller with an error.
        if (message.interface() != driverInterface || message.member() != QLatin1String("Done"))
            return false;
        const QList<QVariant> arguments = message.arguments();
        // A Done of another shape is answered but not recorded, so its run ends in runScript's
        // timeout.
        if (arguments.size() == 2)
            done[arguments[0].toInt()] = arguments[1].toString().toStdString();
        connection.send(message.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    std::map<int, std::string> done; // script run → the active window's handle after it
};

KWinSession::KWinSession(std::string logDirectory) : logDirectory_(std::move(logDirectory)) {
    // Plasma's panel hosts tray items over D-Bus; without a host the app
    // would open its events window, which takes the focus.
    panelBus_ = std::make_unique<PanelBus>(logDirectory_);
    busAddress_ = panelBus_->address();
    // Qt keeps connections in a process-wide table by name and hands back the existing one for a
    // known name; the object's address keeps sessions that live side by side apart.
    connectionName_ = QStringLiteral("kestrelbay-test-%1").arg(reinterpret_cast<quintptr>(this));
    bus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(busAddress_), connectionName_));
    if (!bus_->isConnected())
        throw std::runtime_error("cannot connect to the private bus " + busAddress_);
    driver_ = std::make_unique<Driver>();
    bus_->registerVirtualObject(QStringLiteral("/Driver"), driver_.get());
    startKWin();
}

// KWin goes first, while its bus still runs. Our handle is dropped before the name is released,
// and the bus itself ends last.
KWinSession::~KWinSession() {
    kwin_.reset();
    bus_->unregisterObject(QStringLiteral("/Driver"));
    bus_.reset();
    QDBusConnection::disconnectFromBus(connectionName_);
    panelBus_.reset();
}

std::vector<std::string> KWinSession::clientEnvironment() const {
    return {"DBUS_SESSION_BUS_ADDRESS=" + busAddress_, "XDG_RUNTIME_DIR=" + runtimeDirectory_,
            "WAYLAND_DISPLAY=" + waylandSocket_, "DISPLAY=" + xDisplay_};
}

// The first call creates the holder process; later ones only send it "start", since stopKWin
// leaves kwin_ set. The variables are read again each time because a new KWin may use other
// sockets, so clients need a fresh clientEnvironment() after a restart.
void KWinSession::startKWin() {
    if (kwin_)
        command("start");
    else
        kwin_ = std::make_unique<TestDesktop>(
            std::vector<std::string>{"kwin", "--bus", busAddress_, "--log-dir", logDirectory_},
            logDirectory_ + "/kwin-desktop.log");
    runtimeDirectory_ = kwin_->variable("XDG_RUNTIME_DIR");
    waylandSocket_ = kwin_->variable("WAYLAND_DISPLAY");
    xDisplay_ = kwin_->variable("DISPLAY");
}

void KWinSession::stopKWin() {
    command("stop");
}

void KWinSession::command(const std::string& line) {
    // A source under test lives on this thread's event loop: it sees KWin
    // go and come back while the session waits.
    if (!kwin_->send(line) || !waitFor([&] { return kwin_->answered(); }, 180s))
        throw std::runtime_error("KWin's holder did not answer " + line + "; see kwin-desktop.log");
}

// Throws when KWin does not answer, so that an absent KWin is not mistaken for one without the
// script.
bool KWinSession::isScriptLoaded(const QString& pluginName) {
    const QDBusMessage reply =
        call(*bus_, QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
             QStringLiteral("isScriptLoaded"), {pluginName});
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw std::runtime_error("isScriptLoaded failed: " + reply.errorMessage().toStdString());
    return reply.arguments().value(0).toBool();
}

std::string KWinSession::runScript(const std::string& body) {
    // One number ties a run together: run 3 writes driver-3.js, loads as kestrelbay_test_driver_3
    // and is answered in done[3].
    const int run = ++scriptRuns_;
    const std::string path = logDirectory_ + "/driver-" + std::to_string(run) + ".js";
    // The finally block sends Done even when body throws; a syntax error stops the whole script,
    // and then only the timeout ends the wait. The temporary stream closes at the end of this
    // statement, so the file is complete before KWin reads it.
    std::ofstream(path) << "(function () {\n"
                        << scriptPrelude << "try {\n"
                        << body << "\n} finally {\n"
                        << "    callDBus(" << jsString(bus_->baseService().toStdString())
                        << ", \"/Driver\", \"org.kestrelbay.TestDriver\", \"Done\", " << run
                        << ", handleOf(activeWindow()));\n}\n})();\n";
    const QString plugin = QStringLiteral("kestrelbay_test_driver_%1").arg(run);
    const QDBusMessage loaded =
        call(*bus_, QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
             QStringLiteral("loadScript"), {QString::fromStdString(path), plugin});
    // An error reply would also convert to 0, which is a valid id, so the reply's type is checked
    // along with the sign.
    const int id = loaded.arguments().value(0).toInt();
    if (loaded.type() != QDBusMessage::ReplyMessage || id < 0)
        throw std::runtime_error("KWin did not load " + path);
    // KWin versions differ in where they export a script: /Scripting/Script3 is tried first, then
    // /3.
    QDBusMessage ran = call(*bus_, QStringLiteral("/Scripting/Script%1").arg(id),
                            QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run"));
    if (ran.type() != QDBusMessage::ReplyMessage)
        ran = call(*bus_, QStringLiteral("/%1").arg(id), QStringLiteral("org.kde.kwin.Script"),
                   QStringLiteral("run"));
    if (ran.type() != QDBusMessage::ReplyMessage)
        throw std::runtime_error("KWin did not run " + path);
    if (!waitFor([&] { return driver_->done.contains(run); }))
        throw std::runtime_error("the script " + path + " did not finish");
    call(*bus_, QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
         QStringLiteral("unloadScript"), {plugin});
    return driver_->done[run];
}

// {"a", "b"} becomes two activate lines in one script. With no handles the body is empty, and the
// result is just the window active now.
std::string KWinSession::activate(const std::vector<std::string>& handles) {
    std::string body;
    for (const std::string& handle : handles)
        body += "activate(" + jsString(handle) + ");\n";
    std::string active = runScript(body);
    // An X11 window becomes active when its FocusIn comes back from
    // Xwayland, after the script has run: wait for KWin to see it.
    if (!handles.empty())
        waitFor([&] { return active == handles.back() || (active = runScript("")) == handles.back(); });
    // After a timeout this is the handle last seen, so a test's comparison shows which window was
    // in front instead.
    return active;
}

} // namespace kestrelbay::testing
