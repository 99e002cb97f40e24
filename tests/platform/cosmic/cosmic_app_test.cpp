// The real binary in a COSMIC session, with our COSMIC test compositor in
// place of cosmic-comp: what it prints, and how it ends when the compositor goes.
#include "child_process.h"
#include "cosmic_compositor.h"
#include "kestrelbay_process.h"
#include "test_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

class CosmicAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        logDirectory = TestEnvironment::current().makeDirectory("cosmic-app");
        compositor = std::make_unique<CosmicCompositor>(logDirectory);
    }
    void TearDown() override {
        app.stop(SIGTERM);
        compositor.reset();
    }

    // As a COSMIC session starts it; Qt draws offscreen, so that its own
    // windows are no toplevels of the compositor's.
    void startApp() {
        ChildProcess::Options options;
        options.environment = {"WAYLAND_DISPLAY=" + compositor->waylandSocket(), "XDG_SESSION_TYPE=wayland",
                               "XDG_CURRENT_DESKTOP=COSMIC", "QT_QPA_PLATFORM=offscreen", "DISPLAY="};
        options.logFile = logDirectory + "/kestrelbay.log";
        app = startKestrelbay(options);
    }

    // The next line the binary prints, without the quick-switch mark (whether
    // a switch came within two seconds depends on the machine's load); empty
    // when none comes in time.
    std::string nextLine() {
        std::string line = app.output().next(30s).value_or("");
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, " *") == 0)
            line.resize(line.size() - 2);
        return line;
    }

    std::string logDirectory;
    std::unique_ptr<CosmicCompositor> compositor;
    ChildProcess app;
};

TEST_F(CosmicAppTest, PrintsOneLinePerApplicationSwitch) {
    compositor->run("open start start.app Start");
    compositor->run("open e1 org.example.Editor Draft");
    compositor->run("open e2 org.example.Editor Notes");
    compositor->run("open viewer ORG.EXAMPLE.VIEWER Photo");
    compositor->run("open calc calcpad Sum");
    compositor->run("focus start");
    startApp();
    ASSERT_EQ(nextLine(), "Kestrelbay: Monitoring started");

    // Each step, then the lines it adds; a step that adds none is checked by
    // the lines of the next.
    const std::vector<std::pair<std::string, std::vector<std::string>>> steps{
        {"focus e1", {"Kestrelbay: Text Editor"}},
        {"focus e2", {}}, // another window of the same application
        {"focus viewer", {"Kestrelbay: Picture Viewer"}},
        {"focus calc e1", {"Kestrelbay: Calc Pad", "Kestrelbay: Text Editor"}}, // a steal inside one batch
        {"state e1 activated minimized", {}},
        {"open notes org.example.Notes Field", {}},
        {"focus notes", {"Kestrelbay: org.example.Notes"}},
        {"close notes", {}},
        {"focus start", {"Kestrelbay: start.app"}},
    };
    std::vector<std::string> lines;
    std::vector<std::string> expected;
    for (const auto& [step, added] : steps) {
        compositor->run(step);
        expected.insert(expected.end(), added.begin(), added.end());
        while (lines.size() < expected.size()) {
            const std::string line = nextLine();
            ASSERT_FALSE(line.empty()) << "no line after \"" << step << "\"";
            lines.push_back(line);
        }
    }
    EXPECT_THAT(lines, ElementsAreArray(expected));
}

TEST_F(CosmicAppTest, EndsWithAMessageWhenTheCompositorGoes) {
    compositor->run("open start start.app Start");
    compositor->run("focus start");
    startApp();
    ASSERT_EQ(nextLine(), "Kestrelbay: Monitoring started");
    compositor->kill();
    const int status = app.waitExit(30s);
    ASSERT_NE(status, -1) << "still running without its compositor";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_THAT(
        TestEnvironment::readFile(logDirectory + "/kestrelbay.log"),
        HasSubstr("Kestrelbay: lost the connection to the Wayland compositor: the compositor closed the "
                  "connection"));
}

} // namespace
} // namespace kestrelbay::testing
