// The real binary in a COSMIC session, with our COSMIC test compositor in
// place of cosmic-comp, in what only COSMIC's protocols tell: a minimised
// window that stays activated, a window that opens and closes. The cases of
// every desktop are in tests/e2e/scenario_test.cpp.
#include "desktops.h"
#include "kestrelbay_process.h"
#include "test_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;

TEST(CosmicAppTest, AMinimisedWindowIsNotTheActiveOne) {
    const std::string logDirectory = TestEnvironment::current().makeDirectory("cosmic-app");
    CosmicDesktop desktop(logDirectory);
    desktop.run("open start start.app Start");
    desktop.run("open e1 org.example.Editor Draft");
    desktop.run("focus start");
    ChildProcess app = startKestrelbay(desktop.appOptions(logDirectory + "/kestrelbay.log"));
    ASSERT_EQ(app.output().next(60s), "Kestrelbay: Monitoring started");

    // Each step, then the lines it adds; a step that adds none is checked by
    // the lines of the next. Whether a switch came within two seconds depends
    // on the machine's load: the quick-switch mark is left out.
    const std::vector<std::pair<std::string, std::vector<std::string>>> steps{
        {"focus e1", {"Kestrelbay: Text Editor"}},
        {"state e1 activated minimized", {}},
        {"open notes org.example.Notes Field", {}},
        {"focus notes", {"Kestrelbay: org.example.Notes"}},
        {"close notes", {}},
        {"focus start", {"Kestrelbay: start.app"}},
    };
    std::vector<std::string> lines;
    std::vector<std::string> expected;
    for (const auto& [step, added] : steps) {
        desktop.run(step);
        expected.insert(expected.end(), added.begin(), added.end());
        while (lines.size() < expected.size()) {
            std::string line = app.output().next(30s).value_or("");
            ASSERT_FALSE(line.empty()) << "no line after \"" << step << "\"";
            if (line.ends_with(" *"))
                line.resize(line.size() - 2);
            lines.push_back(line);
        }
    }
    EXPECT_THAT(lines, ElementsAreArray(expected));
    app.stop(SIGTERM);
}

} // namespace
} // namespace kestrelbay::testing
