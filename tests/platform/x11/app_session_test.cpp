// The real binary with no X display to reach. What it prints on a desktop is
// in the scenario table (tests/e2e/scenario_test.cpp).
#include "child_process.h"
#include "kestrelbay_process.h"
#include "test_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;

// One row per run: the label ends up in the test's name, and display becomes the binary's DISPLAY.
struct NoDisplayCase {
    const char* label;
    const char* display;
};

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, ExitsWithCodeTwo) {
    const std::string log = TestEnvironment::current().makeDirectory("nodisplay") + "/stderr.log";
    ChildProcess::Options options;
    options.logFile = log;
    // Pins Qt to its X11 plugin, so the outcome depends on DISPLAY and not on a platform Qt would
    // pick from its surroundings.
    options.environment = {std::string("DISPLAY=") + GetParam().display, "QT_QPA_PLATFORM=xcb"};
    ChildProcess app = startKestrelbay(options);
    const int status = app.waitExit(10s);
    // WEXITSTATUS means something only after a normal exit, so a binary killed by a signal stops
    // the test here, before its status is compared.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_THAT(TestEnvironment::readFile(log), ::testing::HasSubstr("X11 session"));
}

INSTANTIATE_TEST_SUITE_P(Displays, NoDisplayTest,
                         ::testing::Values(NoDisplayCase{"Unset", ""},
                                           NoDisplayCase{"Unreachable", ":65534"}),
                         [](const auto& param) { return std::string(param.param.label); });

} // namespace
} // namespace kestrelbay::testing
