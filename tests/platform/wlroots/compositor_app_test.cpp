// The real binary on every wlroots-family compositor found at configure
// time, each headless and private to its case, in what only this family is
// tested for: the active window closed. The cases of every desktop are in
// tests/e2e/scenario_test.cpp.
#include "desktops.h"
#include "kestrelbay_process.h"
#include "test_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;

class CompositorAppTest : public ::testing::TestWithParam<CompositorRecipe> {
  protected:
    void SetUp() override {
        logDirectory = TestEnvironment::current().makeDirectory(GetParam().name);
        desktop = std::make_unique<WlrootsDesktop>(GetParam(), logDirectory);
    }
    void TearDown() override {
        app.stop(SIGTERM);
        desktop.reset();
    }

    // The next application the binary prints, without the quick-switch mark:
    // the timing of a loaded machine is not tested here.
    std::string nextPrinted() {
        std::string line = app.output().next(30s).value_or("(nothing)");
        if (line.ends_with(" *"))
            line.resize(line.size() - 2);
        return line;
    }

    std::string logDirectory;
    std::unique_ptr<WlrootsDesktop> desktop;
    ChildProcess app;
};

TEST_P(CompositorAppTest, FollowsTheCompositorWhenTheActiveWindowCloses) {
    desktop->open("start", {"start.app", {}});
    desktop->open("e1", {"org.example.Editor", {}});
    desktop->open("viewer", {"ORG.EXAMPLE.VIEWER", {}});
    desktop->activate({"start"});
    app = startKestrelbay(desktop->appOptions(logDirectory + "/kestrelbay.log"));
    ASSERT_EQ(app.output().next(60s), "Kestrelbay: Monitoring started");
    desktop->activate({"e1"});
    ASSERT_EQ(nextPrinted(), "Kestrelbay: Text Editor");
    desktop->close("e1");
    // Whatever the compositor activates now, if anything, is the next line.
    const std::string now = desktop->activeNow();
    if (now == "viewer")
        ASSERT_EQ(nextPrinted(), "Kestrelbay: Picture Viewer");
    else if (now == "start")
        ASSERT_EQ(nextPrinted(), "Kestrelbay: start.app");
    else
        ASSERT_EQ(now, "") << "an unexpected window is active";
    const std::string next = now == "viewer" ? "start" : "viewer";
    desktop->activate({next});
    EXPECT_EQ(nextPrinted(), next == "viewer" ? "Kestrelbay: Picture Viewer" : "Kestrelbay: start.app");
}

INSTANTIATE_TEST_SUITE_P(Compositors, CompositorAppTest,
                         ::testing::ValuesIn(compositorRecipes(KESTRELBAY_COMPOSITORS)),
                         [](const auto& param) { return param.param.name; });

} // namespace
} // namespace kestrelbay::testing
