// The real binary on every desktop with a recipe here, in the cases that
// are the same everywhere: one table of scenarios, one line per desktop. A
// desktop that cannot run a scenario is left out below with the reason.
#include "desktops.h"
#include "kestrelbay_process.h"
#include "test_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <signal.h>
#include <sys/wait.h>

#include <csignal>
#include <functional>
#include <memory>
#include <thread>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;

// The applications of the scenarios, each named by its desktop entry (or by
// its id, where it has none) on every desktop.
TestApp app(const std::string& appId, const std::string& instance, const std::string& className,
            std::optional<std::string> gtkApplicationId = std::nullopt) {
    TestApp app{appId, {}};
    app.x11.instance = instance;
    app.x11.className = className;
    app.x11.gtkApplicationId = std::move(gtkApplicationId);
    return app;
}
const TestApp start = app("start.app", "start.app", "start.app");
const TestApp editor = app("org.example.Editor", "editor", "Editor", "org.example.Editor");
const TestApp viewer = app("ORG.EXAMPLE.VIEWER", "viewer", "Viewer", "org.example.Viewer");
const TestApp calc = app("calcpad", "calcpad", "CalcPad");
// An X11 client's: its entry matches its WM_CLASS class.
const TestApp mail = app("", "mail-bin", "MailWindow");

struct DesktopLine {
    std::string name; // as ctest selects it: x11, sway, labwc, mir, kwin, cosmic
    std::function<std::unique_ptr<Desktop>(const std::string& logDirectory)> start;
    // Several activations in one turn each count, so a window activated and
    // left again inside one turn is seen (see CompositorRecipe).
    bool keepsEveryActivation = true;
    bool hasX11Windows = false;
    bool endsWhenGone = true;
};

// Every desktop with a recipe here that this machine has.
std::vector<DesktopLine> desktops() {
    std::vector<DesktopLine> lines{
        {.name = "x11",
         .start = [](const std::string& log) { return std::make_unique<X11Desktop>(log); },
         .hasX11Windows = true},
        {.name = "kwin",
         .start = [](const std::string& log) { return std::make_unique<KWinDesktop>(log); },
         .hasX11Windows = true,
         // KWin gone, the binary pauses and waits for it: KWinFixture.KeepsItsRecordWhileKWinIsGone.
         .endsWhenGone = false},
        // Its test compositor runs no Xwayland.
        {.name = "cosmic",
         .start = [](const std::string& log) { return std::make_unique<CosmicDesktop>(log); }},
    };
    // Their recipes run no Xwayland; sway's Xwayland windows are named in
    // WaylandSourceTest (XwaylandByStartupWmClass).
    for (const CompositorRecipe& recipe : compositorRecipes(KESTRELBAY_COMPOSITORS))
        lines.push_back(
            {.name = recipe.name,
             .start =
                 [recipe](const std::string& log) { return std::make_unique<WlrootsDesktop>(recipe, log); },
             .keepsEveryActivation = recipe.keepsEveryActivation});
    return lines;
}

std::vector<DesktopLine> desktopsWhere(bool DesktopLine::*has) {
    std::vector<DesktopLine> lines = desktops();
    std::erase_if(lines, [has](const DesktopLine& line) { return !(line.*has); });
    return lines;
}

void PrintTo(const DesktopLine& line, std::ostream* out) {
    *out << line.name;
}

// A case's name: its desktop's, then its scenario's.
template <typename Scenario>
std::string caseName(const ::testing::TestParamInfo<std::tuple<DesktopLine, Scenario>>& info) {
    return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
}

// The binary on a desktop of the line's, stopped by pid after each case.
class DesktopTest : public ::testing::Test {
  protected:
    void TearDown() override {
        app.stop(SIGTERM);
        desktop.reset();
    }

    void startDesktop(const DesktopLine& line) {
        logDirectory = TestEnvironment::current().makeDirectory(line.name);
        desktop = line.start(logDirectory);
    }
    // The desktop with one window, in front.
    void startWithOneWindow(const DesktopLine& line) {
        startDesktop(line);
        desktop->open("start", start);
        desktop->activate({"start"});
    }
    void startApp(const std::vector<std::string>& arguments = {}) {
        app = startKestrelbay(desktop->appOptions(logFile()), arguments);
    }
    std::string logFile() const { return logDirectory + "/kestrelbay.log"; }
    std::string log() const { return TestEnvironment::readFile(logFile()); }
    // Generous deadlines: a sanitizer build on a loaded machine can take tens
    // of seconds to start, and to run its leak check on the way out.
    ::testing::AssertionResult monitors() {
        const std::optional<std::string> line = app.output().next(60s);
        if (line == "Kestrelbay: Monitoring started")
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "it said " << line.value_or("nothing") << "\n" << log();
    }
    std::string logDirectory;
    std::unique_ptr<Desktop> desktop;
    ChildProcess app;
};

// A case of a scenario on one desktop.
template <typename Scenario>
class ScenarioTest : public DesktopTest,
                     public ::testing::WithParamInterface<std::tuple<DesktopLine, Scenario>> {};

// A step: windows made active in one turn of the desktop, and the lines the
// binary prints for it, without the quick-switch mark (the timing of a loaded
// machine is not tested here; MarksQuickSwitches is). A step that adds
// nothing is checked by the lines of the next.
struct Step {
    std::vector<std::string> activate;
    std::vector<std::string> lines;
    // On a desktop that keeps only the last of several activations in one turn.
    std::optional<std::vector<std::string>> linesOfTheLastOnly = std::nullopt;
};

struct Switches {
    const char* name;
    std::vector<std::pair<std::string, const TestApp*>> windows; // opened in order
    bool x11Window = false;                                      // the last window is an X11 one
    std::vector<Step> steps;
};

const std::vector<Switches> switches{
    {"OneLinePerSwitch",
     {{"start", &start}, {"editor", &editor}, {"viewer", &viewer}, {"calc", &calc}},
     false,
     {{{"editor"}, {"Text Editor"}},
      {{"viewer"}, {"Picture Viewer"}},
      {{"calc"}, {"Calc Pad"}},
      {{"start"}, {"start.app"}}}},
    {"TwoWindowsOfOneApp",
     {{"start", &start}, {"e1", &editor}, {"e2", &editor}, {"viewer", &viewer}},
     false,
     {{{"e1"}, {"Text Editor"}},
      {{"e2"}, {}},
      {{"viewer"}, {"Picture Viewer"}},
      {{"e2"}, {"Text Editor"}},
      {{"e1"}, {}},
      {{"start"}, {"start.app"}}}},
    {"StealInOneTurn",
     {{"start", &start}, {"editor", &editor}, {"viewer", &viewer}, {"calc", &calc}},
     false,
     {{{"viewer"}, {"Picture Viewer"}},
      {{"calc", "editor"}, {"Calc Pad", "Text Editor"}, std::vector<std::string>{"Text Editor"}},
      {{"start"}, {"start.app"}}}},
    {"AnX11Window",
     {{"start", &start}, {"mailx", &mail}},
     true,
     {{{"mailx"}, {"Mail Reader"}}, {{"start"}, {"start.app"}}}},
};

void PrintTo(const Switches& scenario, std::ostream* out) {
    *out << scenario.name;
}

std::string withoutMark(std::string line) {
    if (line.ends_with(" *"))
        line.resize(line.size() - 2);
    return line;
}

using SwitchTest = ScenarioTest<Switches>;

TEST_P(SwitchTest, PrintsOneLinePerApplicationSwitch) {
    const auto& [line, scenario] = GetParam();
    startDesktop(line);
    for (std::size_t i = 0; i < scenario.windows.size(); ++i) {
        const auto& [name, testApp] = scenario.windows[i];
        if (scenario.x11Window && i + 1 == scenario.windows.size())
            desktop->openX11(name, *testApp);
        else
            desktop->open(name, *testApp);
    }
    desktop->activate({"start"});
    startApp();
    ASSERT_TRUE(monitors());
    // Said once it runs in the desktop.
    EXPECT_NE(desktop->appStateLoaded(), std::optional<bool>(false));

    std::vector<std::string> lines;
    std::vector<std::string> expected;
    for (const Step& step : scenario.steps) {
        desktop->activate(step.activate);
        const std::vector<std::string>& added =
            line.keepsEveryActivation ? step.lines : step.linesOfTheLastOnly.value_or(step.lines);
        expected.insert(expected.end(), added.begin(), added.end());
        while (lines.size() < expected.size()) {
            const std::optional<std::string> next = app.output().next(30s);
            ASSERT_TRUE(next) << "no line after activating " << step.activate.back() << "\n" << log();
            lines.push_back("Kestrelbay: " == next->substr(0, 12) ? withoutMark(next->substr(12)) : *next);
        }
    }
    ASSERT_EQ(app.stop(SIGTERM, 20s), 0) << log();
    // Its pipe is closed now: anything left is a line too many.
    while (const std::optional<std::string> next = app.output().next(20s))
        lines.push_back(*next);
    EXPECT_THAT(lines, ElementsAreArray(expected)) << log();
    EXPECT_NE(desktop->appStateLoaded(), std::optional<bool>(true)) << "it left its script in KWin";
}

std::vector<std::tuple<DesktopLine, Switches>> switchCases() {
    std::vector<std::tuple<DesktopLine, Switches>> cases;
    for (const DesktopLine& line : desktops())
        for (const Switches& scenario : switches)
            // Left out where the desktop has no X11 windows (see desktops()).
            if (!scenario.x11Window || line.hasX11Windows)
                cases.emplace_back(line, scenario);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SwitchTest, ::testing::ValuesIn(switchCases()), caseName<Switches>);

class MarksQuickSwitchesTest : public DesktopTest, public ::testing::WithParamInterface<DesktopLine> {};

// A switch within two seconds of the one before is marked " *"; the first
// after the start and one after a calm spell are not.
TEST_P(MarksQuickSwitchesTest, MarksASwitchSoonAfterTheOneBefore) {
    startDesktop(GetParam());
    desktop->open("start", start);
    desktop->open("editor", editor);
    desktop->open("viewer", viewer);
    desktop->activate({"start"});
    startApp();
    ASSERT_TRUE(monitors());
    desktop->activate({"editor"});
    EXPECT_EQ(app.output().next(30s), "Kestrelbay: Text Editor") << log();
    // Part of the scenario, not a wait for a result: the next switch comes
    // after the quick-switch window has passed.
    std::this_thread::sleep_for(2200ms);
    desktop->activate({"viewer"});
    EXPECT_EQ(app.output().next(30s), "Kestrelbay: Picture Viewer") << log();
    desktop->activate({"editor"});
    EXPECT_EQ(app.output().next(30s), "Kestrelbay: Text Editor *") << log();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, MarksQuickSwitchesTest, ::testing::ValuesIn(desktops()),
                         [](const auto& param) { return param.param.name; });

struct EndCase {
    std::string name;
    int signal;
    friend void PrintTo(const EndCase& end, std::ostream* out) { *out << end.name; }
};

using EndOnSignalTest = ScenarioTest<EndCase>;

// Told to end the moment it monitors, again and again: each time it ends as
// asked (status 0, through the usual tidying up) and gives back its instance
// lock and whatever it put into the desktop, or the next start would hand
// over to it and not monitor.
TEST_P(EndOnSignalTest, EndsAsAskedAndTheNextStartMonitors) {
    const auto& [line, end] = GetParam();
    startWithOneWindow(line);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        startApp();
        ASSERT_TRUE(monitors());
        ASSERT_EQ(app.stop(end.signal, 20s), 0) << log();
        EXPECT_NE(desktop->appStateLoaded(), std::optional<bool>(true)) << "it left its script in KWin";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EndOnSignalTest,
                         ::testing::Combine(::testing::ValuesIn(desktops()),
                                            ::testing::Values(EndCase{"Terminated", SIGTERM},
                                                              EndCase{"Interrupted", SIGINT})),
                         caseName<EndCase>);

struct Mode {
    std::string name;
    std::vector<std::string> arguments;
    friend void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }
};

using DesktopGoneTest = ScenarioTest<Mode>;

// The desktop gone for good, under the tray instance and the watch: the
// binary ends with a failure and says why, once. Only KWin's source can go
// while the display stays, so export after such a loss is KWin's alone
// (KWinFixture.KeepsItsRecordWhileKWinIsGone).
TEST_P(DesktopGoneTest, EndsWithAMessageWhenTheDesktopGoes) {
    const auto& [line, mode] = GetParam();
    startWithOneWindow(line);
    startApp(mode.arguments);
    const bool watch = !mode.arguments.empty();
    if (watch) {
        // Said on standard error once it watches.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (log().find("watching application switches (") == std::string::npos) {
            ASSERT_TRUE(app.running()) << log();
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << log();
            std::this_thread::sleep_for(20ms);
        }
    } else {
        ASSERT_TRUE(monitors());
    }
    const LossMessage loss = desktop->lossMessage();
    desktop->end();
    const int status = app.waitExit(60s);
    ASSERT_NE(status, -1) << "still running without its desktop";
    ASSERT_TRUE(WIFEXITED(status));
    // The watch has no display connection of Qt's to lose.
    if (loss.status == -1 && !watch)
        EXPECT_NE(WEXITSTATUS(status), 0);
    else
        EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(occurrences(log(), loss.told), 1u) << log();
    if (!loss.notTold.empty()) {
        EXPECT_THAT(log(), ::testing::Not(::testing::HasSubstr(loss.notTold)));
    }
}

std::vector<std::tuple<DesktopLine, Mode>> goneCases() {
    std::vector<std::tuple<DesktopLine, Mode>> cases;
    for (const DesktopLine& line : desktopsWhere(&DesktopLine::endsWhenGone))
        for (const Mode& mode : {Mode{"Tray", {}}, Mode{"Watch", {"--watch"}}})
            cases.emplace_back(line, mode);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, DesktopGoneTest, ::testing::ValuesIn(goneCases()), caseName<Mode>);

} // namespace
} // namespace kestrelbay::testing

int main(int argc, char** argv) {
    // A client that died must show as a failed write, not end the tests.
    std::signal(SIGPIPE, SIG_IGN);
    // Before anything reads the environment: GLib caches the XDG directories on first use.
    kestrelbay::testing::TestEnvironment environment;
    // KWin is driven over the test's own bus connection, on this event loop.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
