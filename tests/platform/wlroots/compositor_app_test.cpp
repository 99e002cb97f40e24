// The real binary on every wlroots-family compositor found at configure
// time, each headless and private to its case. The focus moves through the
// protocol's own activate request, the same way on all of them.
#include "child_process.h"
#include "compositor_session.h"
#include "test_environment.h"
#include "wayland_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <functional>
#include <memory>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

class CompositorAppTest : public ::testing::TestWithParam<CompositorRecipe> {
  protected:
    void SetUp() override {
        logDirectory = TestEnvironment::current().makeDirectory(GetParam().name);
        compositor = std::make_unique<CompositorSession>(GetParam(), logDirectory);
        windows =
            std::make_unique<WaylandClient>(compositor->clientEnvironment(), logDirectory + "/client.log");
        ChildProcess::Options options;
        options.environment = compositor->clientEnvironment();
        options.logFile = logDirectory + "/focus.log";
        options.readOutput = true;
        options.writeInput = true;
        focus = std::make_unique<ChildProcess>(std::vector<std::string>{TOPLEVEL_FOCUS}, options);
        ASSERT_TRUE(waitFor(focus->output(), "ready"));
    }
    void TearDown() override {
        if (app)
            app->stop(SIGTERM);
        app.reset();
        focus.reset();
        windows.reset();
        compositor.reset();
    }

    // Opens a toplevel titled `name` and waits until the compositor lists it.
    void open(const std::string& name, const std::string& appId) {
        windows->send("open " + name + " " + appId + " " + name);
        ASSERT_TRUE(waitFor(windows->output(), "mapped " + name)) << "no window " << name;
        send(*focus, "wait-listed " + name);
        ASSERT_TRUE(waitFor(focus->output(), "listed " + name)) << "the compositor never listed " << name;
    }
    void close(const std::string& name) {
        windows->send("close " + name);
        ASSERT_TRUE(waitFor(windows->output(), "closed " + name)) << "cannot close " << name;
    }
    // Activates each window in turn, all in one flush, and waits until the
    // last one is active.
    void activate(const std::vector<std::string>& names) {
        std::string line = "activate";
        for (const std::string& name : names)
            line += " " + name;
        send(*focus, line);
        ASSERT_TRUE(waitFor(focus->output(), "sent"));
        send(*focus, "wait-active " + names.back());
        ASSERT_TRUE(waitFor(focus->output(), "active " + names.back()))
            << names.back() << " never became active";
    }
    // The titles the compositor marks activated now.
    std::string activeNow() {
        send(*focus, "which-active");
        std::string now;
        pumpUntil([&] {
            for (const std::string& line : focus->output().lines())
                if (line.rfind("now", 0) == 0)
                    now = line;
            return !now.empty() && focus->output().take(now);
        });
        return now.size() > 4 ? now.substr(4) : "";
    }

    void startApp() {
        app = std::make_unique<ChildProcess>(
            startPrivateKestrelbay(compositor->clientEnvironment(), logDirectory));
        ASSERT_TRUE(waitFor(app->output(), "Kestrelbay: Monitoring started"));
    }
    // The applications the binary printed since it started, without the
    // quick-switch mark: the timing of a loaded machine is not tested here.
    std::vector<std::string> printed() {
        std::vector<std::string> names;
        for (std::string line : app->output().lines()) {
            if (line.size() > 2 && line.compare(line.size() - 2, 2, " *") == 0)
                line.resize(line.size() - 2);
            names.push_back(line);
        }
        return names;
    }
    bool waitForPrinted(std::size_t count) {
        return pumpUntil([&] { return app->output().lines().size() >= count; });
    }

    bool waitFor(LineReader& reader, const std::string& line) {
        return pumpUntil([&] { return reader.take(line); });
    }
    bool pumpUntil(const std::function<bool()>& done) {
        std::vector<LineReader*> readers;
        if (windows)
            readers.push_back(&windows->output());
        for (ChildProcess* child : {focus.get(), app.get()})
            if (child)
                readers.push_back(&child->output());
        return waitOnReaders(readers, done);
    }
    static void send(ChildProcess& child, const std::string& line) {
        ASSERT_TRUE(child.writeInput(line + "\n")) << "it no longer reads: " << line;
    }

    std::string logDirectory;
    std::unique_ptr<CompositorSession> compositor;
    std::unique_ptr<WaylandClient> windows;
    std::unique_ptr<ChildProcess> focus;
    std::unique_ptr<ChildProcess> app;
};

TEST_P(CompositorAppTest, PrintsOneLinePerApplicationSwitch) {
    open("start", "start.app");
    open("e1", "org.example.Editor");
    open("e2", "org.example.Editor");
    open("viewer", "ORG.EXAMPLE.VIEWER");
    open("notes", "org.example.Notes");
    open("calc", "calcpad");
    activate({"start"});
    startApp();

    // Each step, then the names it adds.
    const bool steals = GetParam().keepsEveryActivation;
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> steps{
        {{"e1"}, {"Kestrelbay: Text Editor"}},
        {{"e2"}, {}}, // another window of the same application
        {{"viewer"}, {"Kestrelbay: Picture Viewer"}},
        {{"notes"}, {"Kestrelbay: Field Notes"}},
        // A steal inside one compositor turn.
        {{"calc", "e1"},
         steals ? std::vector<std::string>{"Kestrelbay: Calc Pad", "Kestrelbay: Text Editor"}
                : std::vector<std::string>{"Kestrelbay: Text Editor"}},
        {{"e2"}, {}},
        {{"start"}, {"Kestrelbay: start.app"}},
    };
    std::vector<std::string> expected;
    for (const auto& [names, added] : steps) {
        activate(names);
        expected.insert(expected.end(), added.begin(), added.end());
        // A step that adds nothing is checked by the next one's lines.
        ASSERT_TRUE(waitForPrinted(expected.size())) << "after activating " << names.back();
    }
    EXPECT_THAT(printed(), ElementsAreArray(expected));
}

TEST_P(CompositorAppTest, FollowsTheCompositorWhenTheActiveWindowCloses) {
    open("start", "start.app");
    open("e1", "org.example.Editor");
    open("viewer", "ORG.EXAMPLE.VIEWER");
    activate({"start"});
    startApp();
    activate({"e1"});
    ASSERT_TRUE(waitForPrinted(1));
    close("e1");
    // Whatever the compositor activates now, if anything, is the next line.
    const std::string now = activeNow();
    std::vector<std::string> expected{"Kestrelbay: Text Editor"};
    if (now == "viewer")
        expected.push_back("Kestrelbay: Picture Viewer");
    else if (now == "start")
        expected.push_back("Kestrelbay: start.app");
    else
        ASSERT_EQ(now, "") << "an unexpected window is active";
    const std::string next = now == "viewer" ? "start" : "viewer";
    activate({next});
    expected.push_back(next == "viewer" ? "Kestrelbay: Picture Viewer" : "Kestrelbay: start.app");
    ASSERT_TRUE(waitForPrinted(expected.size()));
    EXPECT_THAT(printed(), ElementsAreArray(expected));
}

TEST_P(CompositorAppTest, EndsWithAMessageWhenTheCompositorGoes) {
    open("start", "start.app");
    activate({"start"});
    startApp();
    compositor->kill();
    int status = -1;
    ASSERT_TRUE(pumpUntil([&] { return (status = app->waitExit(0ms)) != -1; }))
        << "still running without the compositor";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_THAT(TestEnvironment::readFile(logDirectory + "/kestrelbay.log"),
                HasSubstr("Kestrelbay: lost the connection to the Wayland compositor"));
}

INSTANTIATE_TEST_SUITE_P(Compositors, CompositorAppTest,
                         ::testing::ValuesIn(compositorRecipes(KESTRELBAY_COMPOSITORS)),
                         [](const auto& param) { return param.param.name; });

} // namespace
} // namespace kestrelbay::testing
