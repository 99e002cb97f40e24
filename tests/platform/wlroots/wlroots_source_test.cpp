// The wlroots source against a real compositor: headless sway, with our own
// clients posing as applications.
#include "bare_compositor_session.h"
#include "support/manual_socket_poller.h"
#include "test_environment.h"
#include "wayland_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrelbay::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

class WlrootsSourceTest : public SwayTest {
  protected:
    void connectSource() {
        std::string error;
        source =
            WaylandToplevelSource::connect(sway->waylandSocket().c_str(), wlrootsToplevels, poller, error);
        ASSERT_NE(source, nullptr) << error;
        source->addObserver([this](const ActivationNotification& notification) {
            ASSERT_TRUE(notification.application);
            recorded.push_back(*notification.application);
        });
        source->run([this](const std::string&) { lost = true; });
    }
    int extraDescriptor() override { return source && !lost ? source->fileDescriptor() : -1; }
    void onExtraReadable() override { lost = !source->dispatch(); }

    // Opens a window of an application nothing else uses and waits for its
    // record: everything the compositor did before has been delivered then.
    void settle() {
        open("sentinel", "sentinel.app");
        ASSERT_TRUE(pumpUntil([&] {
            return !recorded.empty() && recorded.back().bundleIdentifier == "sentinel.app";
        })) << "the sentinel's activation never came";
        recorded.pop_back();
    }
    std::vector<std::string> recordedNames() const {
        std::vector<std::string> names;
        for (const RunningApplication& application : recorded)
            names.push_back(application.localizedName.value_or("Unknown"));
        return names;
    }

    testing::ManualSocketPoller poller;
    std::unique_ptr<WaylandToplevelSource> source;
    std::vector<RunningApplication> recorded;
    bool lost = false;
};

// --- Names from desktop entries -------------------------------------------

struct NamingCase {
    const char* label;
    const char* appId;  // a Wayland window's, or empty for an X window
    const char* xClass; // an Xwayland window's WM_CLASS class
    const char* name;
    const char* id;
    friend void PrintTo(const NamingCase& c, std::ostream* out) { *out << c.label; }
};

class NamingTest : public WlrootsSourceTest, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(NamingTest, NamesTheNewWindowsApplication) {
    const NamingCase& param = GetParam();
    startSway(*param.xClass != '\0');
    open("start", "start.app");
    connectSource();
    if (*param.xClass)
        openX("subject", "subject-bin", param.xClass);
    else
        open("subject", param.appId);
    // A new window takes the focus on sway; it is recorded with its identity.
    ASSERT_TRUE(pumpUntil([&] { return !recorded.empty(); }));
    settle();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].localizedName, param.name);
    EXPECT_EQ(recorded[0].bundleIdentifier, param.id);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, NamingTest,
    ::testing::Values(
        NamingCase{"ById", "org.example.Editor", "", "Text Editor", "org.example.Editor"},
        NamingCase{"ByIdInAnotherCase", "ORG.EXAMPLE.VIEWER", "", "Picture Viewer", "org.example.Viewer"},
        // Exported by Flatpak into a data folder of its own.
        NamingCase{"FlatpakReverseDnsId", "org.example.Notes", "", "Field Notes", "org.example.Notes"},
        NamingCase{"NoEntry", "no.such.App", "", "no.such.App", "no.such.App"},
        // sway hands out an Xwayland window's WM_CLASS class as its app id.
        NamingCase{"XwaylandByStartupWmClass", "", "MailWindow", "Mail Reader", "org.example.Mail"},
        NamingCase{"InvalidUtf8", "bad\\xffid", "", "bad\xEF\xBF\xBDid", "bad\xEF\xBF\xBDid"}),
    [](const auto& param) { return std::string(param.param.label); });

// --- Switching --------------------------------------------------------------

// Steps, ';'-separated: "focus A B ..." is one sway command focusing each in
// turn (a steal inside one command); "close A" closes a Wayland window.
struct SwitchCase {
    const char* label;
    const char* steps;
    std::vector<std::string> names; // recorded, in order
    friend void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.label; }
};

class SwitchingTest : public WlrootsSourceTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchingTest, RecordsEachApplicationSwitch) {
    startSway();
    // e1 and e2 are one application; c is focused last, so it is in front.
    open("e1", "org.example.Editor");
    open("e2", "org.example.Editor");
    open("v", "org.example.Viewer");
    open("c", "calcpad");
    connectSource();
    std::istringstream steps(GetParam().steps);
    for (std::string step; std::getline(steps, step, ';');) {
        std::istringstream words(step);
        std::string verb;
        words >> verb;
        std::vector<std::string> names;
        for (std::string name; words >> name;)
            names.push_back(name);
        if (verb == "focus")
            focus(names);
        else if (verb == "close")
            close(names.at(0));
        else
            FAIL() << "unknown step " << step;
    }
    settle();
    EXPECT_THAT(recordedNames(), ElementsAreArray(GetParam().names));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SwitchingTest,
    ::testing::Values(SwitchCase{"OneLinePerApplication",
                                 "focus e1; focus v; focus c",
                                 {"Text Editor", "Picture Viewer", "Calc Pad"}},
                      // The window in front at the start is no activation, and neither is a
                      // switch between two windows of one application.
                      SwitchCase{"SameApplicationWindows",
                                 "focus c; focus e1; focus e2; focus e1; focus c; focus e2",
                                 {"Text Editor", "Calc Pad", "Text Editor"}},
                      SwitchCase{"StealInsideOneCommand", "focus v c", {"Picture Viewer", "Calc Pad"}},
                      SwitchCase{
                          "StealToAnotherApplication", "focus e1 v", {"Text Editor", "Picture Viewer"}},
                      // sway gives the focus back to the window that had it before.
                      SwitchCase{"ClosedWhileActive",
                                 "focus e1; focus v; close v",
                                 {"Text Editor", "Picture Viewer", "Text Editor"}}),
    [](const auto& param) { return std::string(param.param.label); });

// --- The compositor goes away ------------------------------------------------

TEST_F(WlrootsSourceTest, ReportsTheLostCompositor) {
    startSway();
    open("start", "start.app");
    connectSource();
    sway->kill();
    ASSERT_TRUE(pumpUntil([&] { return lost; }));
    EXPECT_THAT(source->lastError(), HasSubstr("the compositor closed the connection"));
    EXPECT_FALSE(source->dispatch());
}

TEST(WlrootsSourceWithoutProtocol, SaysTheCompositorLacksIt) {
    BareCompositorSession compositor(TestEnvironment::current().makeDirectory("bare"));

    std::string error;
    testing::ManualSocketPoller poller;
    EXPECT_EQ(
        WaylandToplevelSource::connect(compositor.waylandSocket().c_str(), wlrootsToplevels, poller, error),
        nullptr);
    EXPECT_THAT(error, HasSubstr("zwlr_foreign_toplevel_manager_v1"));
}

TEST(WlrootsSourceWithoutCompositor, SaysWhichDisplayItCouldNotReach) {
    std::string error;
    testing::ManualSocketPoller poller;
    EXPECT_EQ(WaylandToplevelSource::connect("/nonexistent/wayland-9", wlrootsToplevels, poller, error),
              nullptr);
    EXPECT_THAT(error, HasSubstr("/nonexistent/wayland-9"));
}

} // namespace
} // namespace kestrelbay::testing
