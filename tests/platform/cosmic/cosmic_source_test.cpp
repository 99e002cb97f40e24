// The COSMIC source against our COSMIC test compositor, which sends what
// cosmic-comp sends, in its order.
#include "cosmic_compositor.h"
#include "platform/cosmic/cosmic_toplevels.h"
#include "platform/wayland/wayland_toplevel_source.h"
#include "support/manual_socket_poller.h"
#include "test_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>

#include <functional>
#include <memory>
#include <sstream>

namespace kestrelbay::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

class CosmicSourceTest : public ::testing::Test {
  protected:
    void startCompositor(const CosmicCompositor::Options& options = {}) {
        logDirectory = TestEnvironment::current().makeDirectory("cosmic");
        compositor = std::make_unique<CosmicCompositor>(logDirectory, options);
    }
    void connectSource() {
        std::string error;
        source = WaylandToplevelSource::connect(compositor->waylandSocket().c_str(), cosmicToplevels, poller,
                                                error);
        ASSERT_NE(source, nullptr) << error;
        source->addObserver([this](const ActivationNotification& notification) {
            ASSERT_TRUE(notification.application);
            recorded.push_back(notification.application->bundleIdentifier.value_or("-"));
            titles.push_back(notification.windowTitle.value_or("(none)"));
        });
        source->run([this](const std::string& message) { lostMessage = message; });
    }
    // Hands what the compositor sent to the source until done() holds.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline || !lostMessage.empty())
                return false;
            pollfd readable{source->fileDescriptor(), POLLIN, 0};
            if (poll(&readable, 1, 100) > 0)
                source->dispatch();
        }
        return true;
    }
    // Focuses a window of an application nothing else uses and waits for its
    // record: everything the compositor sent before has been delivered then.
    void settle() {
        compositor->run("open sentinel sentinel.app Sentinel");
        compositor->run("focus sentinel");
        ASSERT_TRUE(pumpUntil([&] { return !recorded.empty() && recorded.back() == "sentinel.app"; }))
            << "the sentinel's activation never came";
        recorded.pop_back();
        titles.pop_back();
    }

    std::string logDirectory;
    std::unique_ptr<CosmicCompositor> compositor;
    ManualSocketPoller poller;
    std::unique_ptr<WaylandToplevelSource> source;
    std::vector<std::string> recorded;
    std::vector<std::string> titles;
    std::string lostMessage;
};

// Steps, ';'-separated, each one line of the compositor's script.
struct SwitchCase {
    const char* label;
    const char* steps;
    std::vector<std::string> ids; // recorded, in order
    friend void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.label; }
};

class CosmicSwitchingTest : public CosmicSourceTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(CosmicSwitchingTest, RecordsEachApplicationSwitch) {
    startCompositor();
    // e1 and e2 are one application; c is in front when the source starts.
    compositor->run("open e1 org.example.Editor Draft");
    compositor->run("open e2 org.example.Editor Notes");
    compositor->run("open v org.example.Viewer Photo");
    compositor->run("open c calcpad Sum");
    compositor->run("focus c");
    connectSource();
    std::istringstream steps(GetParam().steps);
    for (std::string step; std::getline(steps >> std::ws, step, ';');) {
        if (step.rfind("await", 0) != 0) {
            compositor->run(step);
            continue;
        }
        // Answered once the source asks for the window's state, which it does
        // only while the test hands it its events.
        compositor->send(step);
        ASSERT_TRUE(pumpUntil([&] { return compositor->answered(); })) << step;
    }
    settle();
    EXPECT_THAT(recorded, ElementsAreArray(GetParam().ids));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CosmicSwitchingTest,
    ::testing::Values(
        SwitchCase{"StartsFromTheWindowInFront", "", {}},
        SwitchCase{"OneSwitch", "focus v", {"org.example.Viewer"}},
        SwitchCase{"TwoWindowsOfOneApplication",
                   "focus e1; focus e2; focus v",
                   {"org.example.Editor", "org.example.Viewer"}},
        // A steal inside one batch of the compositor's.
        SwitchCase{"StealInsideOneBatch", "focus v c", {"org.example.Viewer", "calcpad"}},
        // A window that loses the focus before the source has asked for its
        // state is never seen active (as with cosmic-comp): each waits for that.
        SwitchCase{"NewWindowTakesTheFocus", "open n no.such.App Fresh; focus n; await n", {"no.such.App"}},
        SwitchCase{"ClosedWhileActive", "close c; focus v", {"org.example.Viewer"}},
        SwitchCase{"MinimisedAndBack",
                   "state c activated minimized; state v activated; done; focus c",
                   {"org.example.Viewer", "calcpad"}},
        // Several windows activated at once, as older versions did per workspace.
        SwitchCase{"SecondActivatedWindow",
                   "state v activated; done; state c; done; state c activated; done",
                   {"org.example.Viewer", "calcpad"}},
        SwitchCase{"AppIdChangedWhileBehind", "appid v calcpad; focus v; focus e1", {"org.example.Editor"}},
        SwitchCase{"InvalidUtf8AppId", "open x bad\\xffid X; focus x; await x", {"bad\xEF\xBF\xBDid"}}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(CosmicSourceTest, CarriesTheWindowTitle) {
    startCompositor();
    compositor->run("open e1 org.example.Editor Draft");
    compositor->run("open v org.example.Viewer Photo");
    compositor->run("focus e1");
    connectSource();
    compositor->run("title v Holiday");
    compositor->run("focus v");
    settle();
    EXPECT_THAT(titles, ElementsAreArray({"Holiday"}));
}

TEST_F(CosmicSourceTest, NamesTheApplicationByItsDesktopEntry) {
    startCompositor();
    connectSource();
    compositor->run("open v ORG.EXAMPLE.VIEWER Photo");
    compositor->run("focus v");
    ASSERT_TRUE(pumpUntil([&] { return !recorded.empty(); }));
    EXPECT_EQ(recorded, std::vector<std::string>{"org.example.Viewer"});
}

TEST_F(CosmicSourceTest, IsLostWhenTheCompositorGoes) {
    startCompositor();
    compositor->run("open e1 org.example.Editor Draft");
    connectSource();
    compositor->kill();
    EXPECT_FALSE(pumpUntil([] { return false; }));
    EXPECT_THAT(lostMessage,
                HasSubstr("lost the connection to the Wayland compositor: the compositor closed"));
}

struct RefusalCase {
    const char* label;
    CosmicCompositor::Options options;
    const char* reason;
    friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.label; }
};

class CosmicRefusalTest : public CosmicSourceTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CosmicRefusalTest, SaysWhyItCannotStart) {
    startCompositor(GetParam().options);
    std::string error;
    EXPECT_EQ(
        WaylandToplevelSource::connect(compositor->waylandSocket().c_str(), cosmicToplevels, poller, error),
        nullptr);
    EXPECT_THAT(error, HasSubstr(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(
    Compositors, CosmicRefusalTest,
    ::testing::Values(RefusalCase{"NoCosmicInfo", {"ext", 3}, "does not offer COSMIC's toplevel info"},
                      RefusalCase{"NoToplevelList", {"cosmic", 3}, "does not offer COSMIC's toplevel info"},
                      RefusalCase{"InfoVersionOne", {"ext,cosmic", 1}, "version 1 only; version 2 or later"}),
    [](const auto& param) { return std::string(param.param.label); });

// Our own window as the application names it, and how the compositor lists
// it: with our app id and this title, or with a placeholder title at first.
const OwnWindow ownWindow{"org.example.Monitor", "Events", 0};
const CosmicCompositor::Options withManager{"ext,cosmic,manager,seat"};

struct RaiseCase {
    const char* label;
    const char* before; // steps before the source starts and is asked
    const char* after;  // steps once asked
    friend void PrintTo(const RaiseCase& c, std::ostream* out) { *out << c.label; }
};

class CosmicRaiseTest : public CosmicSourceTest, public ::testing::WithParamInterface<RaiseCase> {
  protected:
    void runSteps(const char* steps) {
        std::istringstream stream(steps);
        for (std::string step; std::getline(stream >> std::ws, step, ';');)
            compositor->run(step);
    }
};

TEST_P(CosmicRaiseTest, ActivatesOnlyOurOwnWindow) {
    startCompositor(withManager);
    compositor->run("open other org.example.Editor Draft");
    compositor->run("focus other");
    runSteps(GetParam().before);
    connectSource();
    OwnWindowRaiser* raiser = source->ownWindowRaiser();
    ASSERT_NE(raiser, nullptr);
    std::vector<bool> answers;
    raiser->bringForward(ownWindow, [&](bool active) { answers.push_back(active); });
    runSteps(GetParam().after);
    ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); })) << "no answer";
    // Whatever the compositor still sends is no second answer.
    settle();
    EXPECT_THAT(answers, ElementsAreArray({true}));
    EXPECT_THAT(compositor->activations(), ElementsAreArray({"own"}));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, CosmicRaiseTest,
    ::testing::Values(RaiseCase{"ListedBeforeTheAsk", "open own org.example.Monitor Events", ""},
                      RaiseCase{"ListedOnlyAfterTheAsk", "", "open own org.example.Monitor Events"},
                      RaiseCase{"TitledOnlyAfterTheAsk", "open own org.example.Monitor Untitled",
                                "title own Events"},
                      // Any client may claim our app id, or our title: neither alone is our window.
                      RaiseCase{"SomeoneElseWithOurAppId", "open impostor org.example.Monitor Other",
                                "open own org.example.Monitor Events"},
                      RaiseCase{"SomeoneElseWithOurTitle", "open namesake org.example.Viewer Events",
                                "open own org.example.Monitor Events"}),
    [](const auto& param) { return std::string(param.param.label); });

struct NoRaiserCase {
    const char* label;
    CosmicCompositor::Options options;
    friend void PrintTo(const NoRaiserCase& c, std::ostream* out) { *out << c.label; }
};

class CosmicNoRaiserTest : public CosmicSourceTest, public ::testing::WithParamInterface<NoRaiserCase> {};

TEST_P(CosmicNoRaiserTest, OffersNoRaiser) {
    startCompositor(GetParam().options);
    connectSource();
    EXPECT_EQ(source->ownWindowRaiser(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Compositors, CosmicNoRaiserTest,
                         ::testing::Values(NoRaiserCase{"NoManager", {"ext,cosmic,seat"}},
                                           NoRaiserCase{"NoSeat", {"ext,cosmic,manager"}},
                                           NoRaiserCase{"NoActivateCapability",
                                                        {"ext,cosmic,manager,seat", 3, "close"}}),
                         [](const auto& param) { return std::string(param.param.label); });

} // namespace
} // namespace kestrelbay::testing
