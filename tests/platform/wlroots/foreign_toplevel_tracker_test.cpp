#include "platform/safe_text.h"
#include "platform/wlroots/foreign_toplevel_tracker.h"
#include "support/script_case.h"
#include "support/toplevel_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

using ::testing::ElementsAreArray;

// A script of compositor events, ';'-separated:
//   new H | app H ID | title H TEXT | on H | off H | min H | done H | closed H | started
// `on`, `off` and `min` are state events: activated, neither, activated and minimised.
// `started` marks the end of the burst the compositor sends on bind; every
// script has one.
// Each case gives the identity ids delivered, in order; "-" for none; "|title" when it has one.
using TrackerCase = testing::ScriptCase;

// The tracker feeds a source, as in the wlroots source; the source drops repeats.
std::vector<std::string> run(const std::string& script) {
    testing::Deliveries deliveries([](const ActivationNotification& notification) {
        return testing::Deliveries::idOf(notification) +
               (notification.windowTitle ? "|" + *notification.windowTitle : "");
    });
    ForeignToplevelTracker tracker(testing::nameIgnoringCase, std::ref(deliveries));
    for (const testing::ScriptStep& step : testing::parseScript(script)) {
        const ForeignToplevelTracker::Handle handle = step.handle;
        if (step.verb == "new")
            tracker.created(handle);
        else if (step.verb == "app")
            tracker.appId(handle, testing::unescapeBytes(step.rest));
        else if (step.verb == "title")
            tracker.title(handle, step.rest);
        else if (step.verb == "on" || step.verb == "off" || step.verb == "min")
            tracker.state(handle, step.verb != "off", step.verb == "min");
        else if (step.verb == "done")
            tracker.done(handle);
        else if (step.verb == "closed")
            tracker.closed(handle);
        else if (step.verb == "started")
            deliveries.source().setBaseline(tracker.startupComplete());
        else
            ADD_FAILURE() << "unknown step: " << step.verb;
    }
    return deliveries.delivered();
}

class TrackerTest : public ::testing::TestWithParam<TrackerCase> {};

TEST_P(TrackerTest, DeliversTheActivationsOfTheScript) {
    EXPECT_THAT(run(GetParam().script), ElementsAreArray(GetParam().expected));
}

// Two described windows, a (1) active and b (2) behind it, as on bind.
#define TWO_WINDOWS "new 1; app 1 a; on 1; done 1; new 2; app 2 b; done 2; started; "

INSTANTIATE_TEST_SUITE_P(
    Sequences, TrackerTest,
    ::testing::Values(
        // The window active at startup is where we start from.
        TrackerCase{"InitialBurstIsNoActivation", TWO_WINDOWS "", {}},
        TrackerCase{"SwitchesAfterTheBurst",
                    TWO_WINDOWS "off 1; on 2; done 1; done 2; off 2; on 1; done 2; done 1",
                    {"b", "a"}},
        // sway's order for a new window: its state comes before its app id.
        TrackerCase{"StateBeforeAppId",
                    TWO_WINDOWS "off 1; done 1; new 3; title 3 Hello; on 3; app 3 c; done 3",
                    {"c|Hello"}},
        // A window's title as it was when it came to the front, or when a new one was first described.
        TrackerCase{"TitleOfTheActivation",
                    TWO_WINDOWS
                    "title 2 First; done 2; off 1; on 2; done 1; title 2 Second; done 2; off 2; on 1",
                    {"b|First", "a"}},
        TrackerCase{"TitleAfterTheStateOfANewWindow",
                    TWO_WINDOWS "new 3; on 3; title 3 Late; app 3 c; done 3",
                    {"c|Late"}},
        // A steal inside one command: every state counts before the dones.
        TrackerCase{"StealBeforeDone", TWO_WINDOWS "off 1; on 2; off 2; on 1; done 2; done 1", {"b", "a"}},
        TrackerCase{"DoneWithoutChanges", TWO_WINDOWS "done 1; done 2; done 1", {}},
        TrackerCase{"RepeatedActivatedState", TWO_WINDOWS "on 1; done 1; on 1; done 1", {}},
        // Several windows claim activated; only false→true counts.
        TrackerCase{
            "TwoActivatedAtOnce", TWO_WINDOWS "on 2; done 2; off 1; done 1; on 1; done 1; on 1", {"b", "a"}},
        TrackerCase{"ClosedWhileActive", TWO_WINDOWS "closed 1; on 2; done 2", {"b"}},
        // Closing the active window and focusing another of its application is no switch.
        TrackerCase{"ClosedThenSameApplication",
                    TWO_WINDOWS "new 3; app 3 a; done 3; closed 1; on 3; done 3; off 3; on 2",
                    {"b"}},
        TrackerCase{"SameApplicationWindows",
                    TWO_WINDOWS "new 3; app 3 A; done 3; off 1; on 3; done 3; off 3; on 1; off 1; on 2",
                    {"b"}},
        // A new window's activation holds back the ones behind it, so order stays.
        TrackerCase{
            "HeldActivationKeepsOrder", TWO_WINDOWS "new 3; on 3; off 3; on 2; app 3 c; done 3", {"c", "b"}},
        TrackerCase{
            "NewWindowClosedBeforeDescribed", TWO_WINDOWS "new 3; on 3; off 3; on 2; closed 3", {"b"}},
        TrackerCase{"AppIdChangedLater", TWO_WINDOWS "app 2 beta; done 2; on 2", {"beta"}},
        TrackerCase{"NoAppIdIsUnknown", TWO_WINDOWS "off 1; new 3; on 3; done 3; off 3; on 1", {"-", "a"}},
        // Cleaned before it names anything: a lone 0xFF byte is U+FFFD.
        TrackerCase{"InvalidUtf8AppId", TWO_WINDOWS "new 3; app 3 x\\xffy; on 3; done 3", {"x\xEF\xBF\xBDy"}},
        TrackerCase{"EventsOfUnknownHandlesIgnored", TWO_WINDOWS "on 9; app 9 z; done 9; closed 9", {}},
        // Before `started` nothing is delivered; the last activated is the start.
        TrackerCase{"BurstWithTwoActive",
                    "new 1; app 1 a; on 1; new 2; app 2 b; on 2; done 1; done 2; started; "
                    "off 2; on 2; off 1; on 1",
                    {"a"}},
        TrackerCase{"NothingActiveAtStartup", "new 1; app 1 a; done 1; started; on 1; done 1", {"a"}},
        // How each compositor's quirks read.
        // Focus on a panel: sway clears the window, labwc and Wayfire leave it
        // marked; back to the same window is no switch either way.
        TrackerCase{"FocusToPanelAndBack", TWO_WINDOWS "off 1; done 1; on 1; done 1", {}},
        // A window marked activated again while another is the front: the
        // last one kept under a panel, or one per workspace.
        TrackerCase{"ActivatedAgainWhileStillMarked", TWO_WINDOWS "on 2; done 2; on 1; done 1", {"b", "a"}},
        // niri's empty workspace: no window active in between.
        TrackerCase{"EmptyWorkspace",
                    TWO_WINDOWS "off 1; done 1; on 2; done 2; off 2; done 2; on 1; done 1",
                    {"b", "a"}},
        // Hyprland re-sends both windows' states at every change.
        TrackerCase{"BothWindowsResent",
                    TWO_WINDOWS "on 2; done 2; off 1; done 1; on 2; done 2; off 1; done 1; "
                                "on 1; done 1; off 2; done 2; off 2; done 2; on 1; done 1",
                    {"b", "a"}},
        // A window activated before it is described: held until its app id is known.
        TrackerCase{"ActivatedBeforeDescribed",
                    TWO_WINDOWS "new 3; on 3; off 1; done 1; title 3 T; app 3 c; done 3; on 1; off 3; done 1",
                    {"c|T", "a"}},
        // A minimised window left marked activated is behind the others, and
        // its restoring counts.
        TrackerCase{"MinimisedStillActivated",
                    TWO_WINDOWS "min 1; done 1; on 2; done 2; off 2; on 1; done 2; done 1",
                    {"b", "a"}},
        TrackerCase{"MinimisedAndRestored", TWO_WINDOWS "min 1; done 1; on 1; done 1", {}},
        TrackerCase{"MinimisedAtStartup",
                    "new 1; app 1 a; on 1; done 1; new 2; app 2 b; min 2; done 2; started; "
                    "on 2; done 2",
                    {"b"}}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(TrackerText, CleansAndCapsTitlesAndAppIds) {
    ForeignToplevelTracker tracker(testing::nameIgnoringCase,
                                   [](const RunningApplication&, const std::optional<std::string>&) {});
    tracker.created(1);
    tracker.title(1, std::string("bad\xC3(title", 10));
    tracker.appId(1, std::string(10000, 'x'));
    EXPECT_EQ(tracker.titleOf(1), "bad\xEF\xBF\xBD(title");
    EXPECT_EQ(tracker.appIdOf(1)->size(), maxTextBytes);
}

} // namespace
} // namespace kestrelbay
