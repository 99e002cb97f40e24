// The real binary in a Plasma Wayland session of headless KWin, in what only
// KWin shows: a watch beside the tray instance, and KWin gone while the
// display lives on. The cases of every desktop are in tests/e2e/scenario_test.cpp.
#include "desktops.h"
#include "kestrelbay_process.h"
#include "kwin_fixture.h"
#include "x11_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <QDBusConnectionInterface>

#include <filesystem>
#include <sstream>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// The bus name a process holds on the session's bus, once it has connected.
QString busNameOf(KWinSession& session, pid_t pid) {
    QString found;
    waitFor([&] {
        for (const QString& name : session.bus().interface()->registeredServiceNames().value())
            if (name.startsWith(QLatin1Char(':')) &&
                session.bus().interface()->servicePid(name).value() == uint(pid))
                found = name;
        return !found.isEmpty();
    });
    return found;
}

// The plugin name a watch's script is loaded under: its bus name, made a file name.
QString watchPluginOf(QString busName) {
    return QStringLiteral("kestrelbay_watch_") +
           busName.replace(QLatin1Char(':'), QLatin1Char('_')).replace(QLatin1Char('.'), QLatin1Char('_'));
}

// A watch beside the tray instance: a KWin script of its own that goes when
// it ends, and the process of each Wayland window as KWin knows it from the
// kernel. An X11 window's pid is only its client's word here: left out.
TEST_F(KWinFixture, WatchBesideTheTrayShowsWhatKWinKnows) {
    openWayland("start", "org.example.Start");
    openWayland("editor-one", "org.example.Editor");
    WindowSpec liar;
    liar.instance = "mailx";
    liar.className = "MailWindow";
    liar.pid = 1;
    x11 = std::make_unique<TestClient>(session->xDisplay());
    x11->map(liar);
    ASSERT_EQ(session->activate({"start"}), "start");

    ChildProcess::Options trayOptions;
    trayOptions.environment = plasmaWaylandEnvironment(session->clientEnvironment());
    trayOptions.logFile = logDirectory + "/kestrelbay.log";
    ChildProcess tray = startKestrelbay(trayOptions);
    ASSERT_EQ(tray.output().next(20s), "Kestrelbay: Monitoring started");

    ChildProcess::Options watchOptions = trayOptions;
    watchOptions.logFile = logDirectory + "/watch.log";
    ChildProcess watch = startKestrelbay(watchOptions, {"--watch"});
    ASSERT_TRUE(waitFor(
        [&] {
            return TestEnvironment::readFile(watchOptions.logFile)
                       .find("watching application switches (KWin script)") != std::string::npos;
        },
        60s))
        << TestEnvironment::readFile(watchOptions.logFile);
    const QString watchPlugin = watchPluginOf(busNameOf(*session, watch.pid()));
    EXPECT_TRUE(session->isScriptLoaded(watchPlugin)) << watchPlugin.toStdString();
    EXPECT_TRUE(session->isScriptLoaded(QStringLiteral("kestrelbay_activations")));

    const std::string clientPid = std::to_string(wayland->pid());
    const std::string clientExecutable =
        std::filesystem::read_symlink("/proc/" + clientPid + "/exe").string();
    ASSERT_EQ(session->activate({"editor-one"}), "editor-one");
    EXPECT_THAT(
        watch.output().next(20s).value_or("(nothing)"),
        ::testing::ContainsRegex("^[0-9:.]{12} \"Text Editor\" id=org\\.example\\.Editor pid=" + clientPid +
                                 " exe=" + clientExecutable + " cmd=.* title=editor-one$"));
    EXPECT_EQ(tray.output().next(20s), "Kestrelbay: Text Editor");
    ASSERT_EQ(session->activate({"mailx"}), "mailx");
    const std::string mail = watch.output().next(20s).value_or("(nothing)");
    EXPECT_THAT(mail, ::testing::ContainsRegex("^[0-9:.]{12} \"Mail Reader\" \\* id=org\\.example\\.Mail"));
    EXPECT_THAT(mail, ::testing::Not(HasSubstr("pid=")));
    EXPECT_EQ(tray.output().next(20s), "Kestrelbay: Mail Reader *");

    EXPECT_EQ(watch.stop(SIGINT, 20s), 0) << TestEnvironment::readFile(watchOptions.logFile);
    EXPECT_FALSE(session->isScriptLoaded(watchPlugin));
    // The tray instance watches on, undisturbed.
    EXPECT_TRUE(session->isScriptLoaded(QStringLiteral("kestrelbay_activations")));
    ASSERT_EQ(session->activate({"start"}), "start");
    // Quick or not, depending on how long the watch took to end.
    EXPECT_THAT(tray.output().next(20s).value_or("(nothing)"),
                ::testing::StartsWith("Kestrelbay: org.example.Start"));
    EXPECT_EQ(tray.stop(SIGTERM, 20s), 0);
}

// KWin off the bus while the user's display lives on (as when KWin is
// replaced under Plasma on X11; Kestrelbay's windows are on an X server of
// their own here, which outlives KWin as its Xwayland would not): recording
// pauses and is told once, every event so far still exports through the
// tray, and recording goes on by itself once KWin is back.
TEST_F(KWinFixture, KeepsItsRecordWhileKWinIsGone) {
    openWayland("start", "org.example.Start");
    openWayland("editor", "org.example.Editor");
    openWayland("viewer", "org.example.Viewer");
    ASSERT_EQ(session->activate({"start"}), "start");
    X11Session display(logDirectory);
    ChildProcess::Options options;
    for (const std::string& variable : plasmaWaylandEnvironment(session->clientEnvironment()))
        if (!variable.starts_with("QT_QPA_PLATFORM=") && !variable.starts_with("DISPLAY="))
            options.environment.push_back(variable);
    options.environment.insert(
        options.environment.end(),
        {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.display(), "QT_QPA_PLATFORMTHEME=xdgdesktopportal"});
    options.logFile = logDirectory + "/kestrelbay.log";
    ChildProcess app = startKestrelbay(options);
    ASSERT_EQ(app.output().next(20s), "Kestrelbay: Monitoring started");
    ASSERT_EQ(session->activate({"editor", "viewer"}), "viewer");
    ASSERT_EQ(app.output().next(20s), "Kestrelbay: Text Editor");
    ASSERT_EQ(app.output().next(20s), "Kestrelbay: Picture Viewer *");

    session->stopKWin();
    const auto log = [&] { return TestEnvironment::readFile(options.logFile); };
    ASSERT_TRUE(waitFor([&] { return log().find("KWin left the session bus") != std::string::npos; }, 60s))
        << log();
    const std::string exported = logDirectory + "/while KWin is gone.csv";
    ASSERT_EQ(session->panel().exportThroughTray(exported), "") << log();
    const std::string csv = TestEnvironment::readFile(exported);
    EXPECT_THAT(csv,
                ::testing::MatchesRegex("Timestamp,App Name,Bundle ID,Quick Switch\n"
                                        "\"[^\"]+\",\"Text Editor\",\"org\\.example\\.Editor\",false\n"
                                        "\"[^\"]+\",\"Picture Viewer\",\"org\\.example\\.Viewer\",true\n"));

    forgetWindows();
    session->startKWin();
    ASSERT_TRUE(
        waitFor([&] { return session->isScriptLoaded(QStringLiteral("kestrelbay_activations")); }, 60s))
        << log();
    // New windows take the focus as they open, and may be recorded.
    openWayland("editor", "org.example.Editor");
    openWayland("viewer", "org.example.Viewer");
    ASSERT_EQ(session->activate({"editor"}), "editor");
    ASSERT_EQ(session->activate({"viewer"}), "viewer");
    std::optional<std::string> line;
    do
        line = app.output().next(20s);
    while (line && !line->starts_with("Kestrelbay: Picture Viewer"));
    EXPECT_TRUE(line) << "nothing recorded after KWin came back; " << log();
    EXPECT_EQ(app.waitExit(0ms), -1) << "it ended";
    EXPECT_EQ(occurrences(log(), "KWin left the session bus"), 1u) << log();
    EXPECT_EQ(app.stop(SIGTERM, 20s), 0) << log();
}

struct StartupEnd {
    std::string name;
    std::vector<std::string> arguments;
    int signal;
    friend void PrintTo(const StartupEnd& end, std::ostream* out) { *out << end.name; }
};

// Whether the process has a handler of its own for the signal (SigCgt in its status).
bool catches(pid_t pid, int signalNumber) {
    std::istringstream status(TestEnvironment::readFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigCgt:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (signalNumber - 1)) & 1;
    return false;
}

class StartupSignalTest : public KWinFixture, public ::testing::WithParamInterface<StartupEnd> {};

// Signalled while it starts, before it monitors: KWin is stopped, so the
// binary gets no further than its first call to KWin (the tray's Wayland
// connection, the watch's script load), and the signal comes once its
// handler is there, made first thing in main. Let go on, it ends as asked:
// status 0 and its script unloaded. That it went on to start the source
// (and the tray to monitor) shows the script was loaded after the signal.
TEST_P(StartupSignalTest, EndsAsAskedWhenSignalledBeforeItMonitors) {
    const StartupEnd& end = GetParam();
    openWayland("start", "org.example.Start");
    ASSERT_EQ(session->activate({"start"}), "start");
    const pid_t kwin = pid_t(session->bus().interface()->servicePid(QStringLiteral("org.kde.KWin")).value());
    ASSERT_GT(kwin, 0);
    // Let go on whatever the case comes to: the session is ended by pid after it.
    struct Held {
        pid_t pid;
        ~Held() { kill(pid, SIGCONT); }
    } const held{kwin};
    ASSERT_EQ(kill(kwin, SIGSTOP), 0);

    ChildProcess::Options options;
    options.environment = plasmaWaylandEnvironment(session->clientEnvironment());
    options.logFile = logDirectory + "/kestrelbay.log";
    ChildProcess app = startKestrelbay(options, end.arguments);
    const auto log = [&] { return TestEnvironment::readFile(options.logFile); };
    ASSERT_TRUE(waitFor([&] { return catches(app.pid(), end.signal); }, 60s)) << log();
    const bool tray = end.arguments.empty();
    // The watch's script is named after its bus name, which it has before it asks KWin anything.
    const QString busName = tray ? QString() : busNameOf(*session, app.pid());
    ASSERT_TRUE(tray || !busName.isEmpty()) << log();
    ASSERT_EQ(kill(app.pid(), end.signal), 0);
    ASSERT_EQ(kill(kwin, SIGCONT), 0);

    EXPECT_EQ(app.waitExit(60s), 0) << log();
    if (tray)
        EXPECT_EQ(app.output().next(20s), "Kestrelbay: Monitoring started");
    else
        EXPECT_THAT(log(), HasSubstr("watching application switches (KWin script)"));
    const QString plugin = tray ? QStringLiteral("kestrelbay_activations") : watchPluginOf(busName);
    EXPECT_FALSE(session->isScriptLoaded(plugin)) << plugin.toStdString() << " is still loaded";
}

INSTANTIATE_TEST_SUITE_P(Startup, StartupSignalTest,
                         ::testing::Values(StartupEnd{"TrayTerminated", {}, SIGTERM},
                                           StartupEnd{"TrayInterrupted", {}, SIGINT},
                                           StartupEnd{"WatchTerminated", {"--watch"}, SIGTERM},
                                           StartupEnd{"WatchInterrupted", {"--watch"}, SIGINT}),
                         [](const auto& param) { return param.param.name; });

TEST(KWinAppWithoutKWin, ExitsWithCodeTwoAndSaysWhy) {
    const std::string directory = TestEnvironment::current().makeDirectory("nokwin");
    ChildProcess::Options options;
    options.logFile = directory + "/stderr.log";
    options.environment = plasmaWaylandEnvironment(
        {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + directory + "/no-bus", "WAYLAND_DISPLAY=wayland-none",
         "XDG_RUNTIME_DIR=" + directory, "QT_QPA_PLATFORM=offscreen"});
    ChildProcess app = startKestrelbay(options);
    const int status = app.waitExit(20s);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_THAT(TestEnvironment::readFile(options.logFile),
                HasSubstr("KWin script: cannot reach the session bus"));
}

} // namespace
} // namespace kestrelbay::testing
