// The real binary on each desktop, with another application's window in
// front: when the user asks for one of its windows, through the tray or by
// starting it again, that window comes to the front. The binary's own output
// shows it: its window becoming active is a switch to "Kestrelbay", a name it
// knows itself, as when it runs from its build folder with no desktop entry.
#include "build_info.h"
#include "child_process.h"
#include "cosmic_compositor.h"
#include "desktops.h"
#include "kestrelbay_process.h"
#include "kwin_session.h"
#include "panel_bus.h"
#include "test_client.h"
#include "test_environment.h"
#include "wayland_client.h"
#include "x11_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>
#include <vector>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;

// In the sanitizer build: what Qt's Wayland platform leaves at exit is
// suppressed by a frame only a full unwind reaches (see tests/lsan.supp).
const std::string fullUnwind = "ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0";

// A desktop as these cases drive it: a session bus with a tray host, and
// one window of another application (Text Editor) the test can put in front.
class RaiseDesktop {
  public:
    virtual ~RaiseDesktop() = default;
    // The binary's environment: the desktop, its bus, Qt on its own platform.
    virtual std::vector<std::string> appEnvironment() const = 0;
    virtual PanelBus& panel() = 0;
    // Asks the desktop to activate the other window; the binary tells when it is.
    virtual void otherInFront() = 0;
    // The binary shows its window of this title, for a desktop that cannot
    // see the binary's windows and lists them itself.
    virtual void shows(const std::string& /*title*/) {}
};

// Xvfb and openbox; a D-Bus tray host, which Qt prefers on X11 too.
class X11Raise final : public RaiseDesktop {
  public:
    explicit X11Raise(const std::string& logDirectory)
        : session_(logDirectory), panel_(logDirectory), client_(session_.display()) {
        session_.startWindowManager();
        WindowSpec spec;
        spec.instance = "editor";
        spec.className = "Editor";
        spec.gtkApplicationId = "org.example.Editor";
        other_ = client_.map(spec);
    }
    std::vector<std::string> appEnvironment() const override {
        return {"DISPLAY=" + session_.display(), "QT_QPA_PLATFORM=xcb",
                "DBUS_SESSION_BUS_ADDRESS=" + panel_.address()};
    }
    PanelBus& panel() override { return panel_; }
    void otherInFront() override { client_.activate(other_); }

  private:
    X11Session session_;
    PanelBus panel_;
    TestClient client_;
    xcb_window_t other_ = 0;
};

// A headless wlroots-family compositor (sway with its default
// focus_on_window_activation, urgent: a client's own activation request only
// marks its window; labwc; Mir), the focus moved with the protocol's own
// activate request.
class WlrootsRaise final : public RaiseDesktop {
  public:
    WlrootsRaise(const CompositorRecipe& recipe, const std::string& logDirectory)
        : desktop_(recipe, logDirectory), panel_(logDirectory) {
        desktop_.open("other", {"org.example.Editor", {}});
    }
    std::vector<std::string> appEnvironment() const override {
        std::vector<std::string> environment = desktop_.sessionEnvironment();
        environment.insert(environment.end(), {"QT_QPA_PLATFORM=wayland",
                                               "DBUS_SESSION_BUS_ADDRESS=" + panel_.address(), fullUnwind});
        return environment;
    }
    PanelBus& panel() override { return panel_; }
    // The binary tells when the compositor has made it active.
    void otherInFront() override { desktop_.requestActivation({"other"}); }

  private:
    WlrootsDesktop desktop_;
    PanelBus panel_;
};

// Headless KWin on its private bus, which has Plasma's tray host.
class KWinRaise final : public RaiseDesktop {
  public:
    explicit KWinRaise(const std::string& logDirectory)
        : session_(logDirectory), client_(session_.clientEnvironment(), logDirectory + "/client.log") {
        client_.open("other", "org.example.Editor", "other");
    }
    std::vector<std::string> appEnvironment() const override {
        std::vector<std::string> environment = session_.clientEnvironment();
        environment.insert(environment.end(), {"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=KDE",
                                               "QT_QPA_PLATFORM=wayland"});
        return environment;
    }
    PanelBus& panel() override { return session_.panel(); }
    void otherInFront() override { ASSERT_EQ(session_.activate({"other"}), "other"); }

  private:
    KWinSession session_;
    WaylandClient client_;
};

// COSMIC, with our test compositor in place of cosmic-comp (COSMIC is not in
// Debian). It has no surfaces: Qt draws on a private X server, and the
// compositor lists a window with the binary's app id and the title of the
// window it shows, which the binary's source, watching the compositor, finds
// and activates with the toplevel manager. Its own record of the switch shows
// that the compositor made it active.
class CosmicRaise final : public RaiseDesktop {
  public:
    explicit CosmicRaise(const std::string& logDirectory)
        : x11_(logDirectory), compositor_(logDirectory, {"ext,cosmic,manager,seat"}), panel_(logDirectory) {
        compositor_.run("open other org.example.Editor other");
    }
    std::vector<std::string> appEnvironment() const override {
        return {"WAYLAND_DISPLAY=" + compositor_.waylandSocket(),
                "XDG_SESSION_TYPE=wayland",
                "XDG_CURRENT_DESKTOP=COSMIC",
                "DISPLAY=" + x11_.display(),
                "QT_QPA_PLATFORM=xcb",
                "DBUS_SESSION_BUS_ADDRESS=" + panel_.address()};
    }
    PanelBus& panel() override { return panel_; }
    void otherInFront() override { compositor_.run("focus other"); }
    void shows(const std::string& title) override {
        if (std::find(listed_.begin(), listed_.end(), title) != listed_.end())
            return;
        listed_.push_back(title);
        // The script splits on spaces: they go escaped.
        std::string escaped;
        for (const char c : title)
            escaped += c == ' ' ? std::string("\\x20") : std::string(1, c);
        compositor_.run("open own" + std::to_string(listed_.size()) + " " + applicationId + " " + escaped);
    }

  private:
    X11Session x11_;
    CosmicCompositor compositor_;
    PanelBus panel_;
    std::vector<std::string> listed_;
};

struct DesktopCase {
    std::string name;
    std::function<std::unique_ptr<RaiseDesktop>(const std::string& logDirectory)> start;
};
void PrintTo(const DesktopCase& desktop, std::ostream* out) {
    *out << desktop.name;
}

// How the user asks for the window.
struct Ask {
    const char* name;
    // A tray menu item, or none for a second start of the binary.
    const char* menuItem;
    // The title of the window that comes.
    const char* windowTitle;
};

void PrintTo(const Ask& ask, std::ostream* out) {
    *out << ask.name;
}

constexpr Ask asks[] = {
    {"ShowEventsAndStats", "Show Events & Stats", "Kestrelbay - Focus Monitor"},
    {"About", "About Kestrelbay", "About Kestrelbay"},
    {"SecondStart", nullptr, "Kestrelbay - Focus Monitor"},
};

// Every desktop with a recipe here that this machine has.
std::vector<DesktopCase> desktops() {
    std::vector<DesktopCase> cases{
        {"X11", [](const std::string& log) { return std::make_unique<X11Raise>(log); }},
        {"KWin", [](const std::string& log) { return std::make_unique<KWinRaise>(log); }},
        {"COSMIC", [](const std::string& log) { return std::make_unique<CosmicRaise>(log); }},
    };
    for (const CompositorRecipe& recipe : compositorRecipes(KESTRELBAY_COMPOSITORS))
        cases.push_back({recipe.name, [recipe](const std::string& log) {
                             return std::make_unique<WlrootsRaise>(recipe, log);
                         }});
    return cases;
}

class RaiseTest : public ::testing::TestWithParam<std::tuple<DesktopCase, Ask>> {
  protected:
    void TearDown() override {
        app.stop(SIGTERM);
        desktop.reset();
    }

    // The next line that names an application, with or without the quick-switch mark.
    ::testing::AssertionResult nextSwitchIs(const std::string& name) {
        const std::optional<std::string> line = app.output().next(30s);
        if (line && std::regex_match(*line, std::regex("Kestrelbay: " + name + "( \\*)?")))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "expected a switch to " << name << ", got " << line.value_or("nothing") << "\n"
               << TestEnvironment::readFile(options.logFile);
    }

    // Asks for the window as the case says; for a second start, also what it printed.
    void ask(const Ask& how) {
        if (how.menuItem) {
            ASSERT_EQ(desktop->panel().click(how.menuItem), "");
            desktop->shows(how.windowTitle);
            return;
        }
        ChildProcess::Options second = options;
        second.logFile = options.logFile + ".second";
        // A second start runs none of our desktop code: it asks the bus and
        // ends inside Qt's platform, whose leftovers on KWin's Wayland end in
        // libwayland-client, which no suppression can name without hiding
        // the leaks of our own Wayland connections. The first instance keeps
        // every check.
        std::erase_if(second.environment,
                      [](const std::string& entry) { return entry.rfind("ASAN_OPTIONS=", 0) == 0; });
        second.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
        ChildProcess again = startKestrelbay(second);
        // Shown while the second start waits for the answer.
        desktop->shows(how.windowTitle);
        EXPECT_EQ(again.output().next(30s),
                  "Kestrelbay is already running; its events window was brought to the front.");
        const int status = again.waitExit(30s);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << status << "\n"
            << TestEnvironment::readFile(second.logFile);
    }

    std::unique_ptr<RaiseDesktop> desktop;
    ChildProcess::Options options;
    ChildProcess app;
};

TEST_P(RaiseTest, TheWindowAskedForComesToTheFront) {
    const auto& [desktopCase, how] = GetParam();
    // Else the entry would name the window, whatever the binary knows.
    ASSERT_FALSE(TestEnvironment::desktopEntryInstalled(applicationId));
    const std::string logDirectory = TestEnvironment::current().makeDirectory(desktopCase.name);
    desktop = desktopCase.start(logDirectory);
    desktop->otherInFront();
    options.environment = desktop->appEnvironment();
    options.logFile = logDirectory + "/kestrelbay.log";
    app = startKestrelbay(options);
    ASSERT_EQ(app.output().next(60s), "Kestrelbay: Monitoring started")
        << TestEnvironment::readFile(options.logFile);

    // First a window that is new, then the same window, open behind the other one.
    for (const char* round : {"new", "open behind another"}) {
        SCOPED_TRACE(round);
        ask(how);
        ASSERT_TRUE(nextSwitchIs("Kestrelbay"));
        desktop->otherInFront();
        ASSERT_TRUE(nextSwitchIs("Text Editor"));
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, RaiseTest,
                         ::testing::Combine(::testing::ValuesIn(desktops()), ::testing::ValuesIn(asks)),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) + "_" +
                                    std::get<1>(param.param).name;
                         });

} // namespace
} // namespace kestrelbay::testing

int main(int argc, char** argv) {
    // Before anything reads the environment: GLib caches the XDG directories on first use.
    kestrelbay::testing::TestEnvironment environment;
    // KWin is driven over the test's own bus connection, on this event loop.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
